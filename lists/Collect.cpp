#include "lists/Collect.h"

#include "catalogue/Catalogue.h"
#include "platform/FileError.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

#include <stdexcept>

namespace lists {

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// True when one of the path's components is "..": such a line could name a file outside
// the firmware folder.
bool leavesFolder(const QString& line) {
    qsizetype start = 0;
    const qsizetype size = line.size();
    for (qsizetype i = 0; i <= size; ++i) {
        if (i == size || isSeparator(line.at(i))) {
            if (i - start == 2 && line.at(start) == QLatin1Char('.') &&
                line.at(start + 1) == QLatin1Char('.'))
                return true;
            start = i + 1;
        }
    }
    return false;
}

QStringList buildLangCodes() {
    QStringList codes;
    for (int n = 1; n <= 9; ++n)
        codes.append(QStringLiteral("0%1").arg(n));
    for (int n = 10; n <= 103; ++n)
        codes.append(QString::number(n));
    for (int n : {129, 157, 158, 159, 160, 161, 326})
        codes.append(QString::number(n));
    return codes;
}

} // namespace

const std::array<QString, 110>& LangCodes() {
    static const std::array<QString, 110> table = [] {
        const QStringList codes = buildLangCodes();
        std::array<QString, 110> result;
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] = codes.at(qsizetype(i));
        return result;
    }();
    return table;
}

namespace {

// The lines of a list file that carry a path: blank lines skipped, and a line with a ".."
// component stops the command with an error naming the file and the line.
QStringList checkedListLines(const QString& listPath) {
    const QStringList lines = platform::readTextLines(listPath);
    QStringList checked;
    checked.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        if (leavesFolder(line))
            throw platform::FileError(
                platform::absoluteNative(listPath),
                QStringLiteral(
                    "Line %1 (%2) contains \"..\" and could name a file outside the firmware folder.")
                    .arg(i + 1)
                    .arg(line),
                QStringLiteral("Cannot use list file"));
        checked.append(line);
    }
    return checked;
}

// Every line is firmware-relative: one without the leading separator gets it, so it cannot
// name a sibling of the firmware folder.
QString firmwareRelative(const QString& line) {
    return !line.isEmpty() && isSeparator(line.at(0)) ? line : QLatin1Char('\\') + line;
}

// Whether `line` names something below `folder`: the folder's text as given, then a
// separator ('\\' or '/', as the line's firmware-relative part may be written).
bool startsWithFolder(const QString& line, const QString& folder) {
    if (folder.isEmpty() || !line.startsWith(folder, Qt::CaseInsensitive))
        return false;
    return folder.endsWith(QLatin1Char('/')) ||
           (line.size() > folder.size() && isSeparator(line.at(folder.size())));
}

// a + b in one allocation: a walk makes one such text per entry.
QString joined(QStringView a, QStringView b) {
    QString text;
    text.reserve(a.size() + b.size());
    text.append(a);
    text.append(b);
    return text;
}

} // namespace

QStringList readListFile(const QString& listPath) {
    QStringList entries = checkedListLines(listPath);
    for (QString& line : entries)
        line = firmwareRelative(line);
    return entries;
}

QString openedListRow(const QString& firmwareFolder, const QString& line) {
    // The folder's own text, in the line's letter case, then the line's firmware-relative part.
    if (startsWithFolder(line, firmwareFolder))
        return platform::firmwarePath(line.left(firmwareFolder.size()), QStringView(line).sliced(firmwareFolder.size()));
    // A full path saved with '\\' throughout names the folder too, where the folder's own name
    // holds no '\\' that could be read either way.
    if (!firmwareFolder.contains(QLatin1Char('\\'))) {
        const QString native = platform::toNative(line);
        if (startsWithFolder(native, firmwareFolder))
            return native;
    }
    return platform::firmwarePath(firmwareFolder, firmwareRelative(line));
}

Collector::Collector(QString firmwareFolder, CollectTargets targets, QString listsFolder)
    : m_firmwareFolder(std::move(firmwareFolder)), m_listsFolder(platform::toNative(listsFolder)),
      m_nativeFolder(m_firmwareFolder), m_targets(std::move(targets)) {}

QString catalogueListPath(const QString& listsFolder, std::string_view catalogueList) {
    // The catalogue writes its list paths below "SISDel\"; the lists folder takes its place.
    constexpr std::string_view kListsPrefix = "SISDel\\";
    if (catalogueList.starts_with(kListsPrefix))
        catalogueList.remove_prefix(kListsPrefix.size());
    return platform::toNative(listsFolder) + QLatin1Char('/') +
           platform::toNative(platform::toQString(catalogueList));
}

QString languageListPath(const QString& listsFolder, const QString& listName) {
    return platform::toNative(listsFolder) + QStringLiteral("/lang/") + listName + QStringLiteral(".txt");
}

QString Collector::fullPath(const QString& line) const {
    return joined(m_nativeFolder, platform::toNative(line));
}

QStringList& Collector::targetFor(CollectMode mode) {
    QStringList* target = mode == cmList ? m_targets.listBox1 : m_targets.memo3;
    if (!target)
        throw std::logic_error("list collection without a target for its mode");
    return *target;
}

void Collector::AddListFile(const QString& listPath, CollectMode mode) {
    // The whole file is read and checked before its first entry goes in.
    const QStringList lines = readListFile(listPath);
    QStringList& target = targetFor(mode);
    if (mode == cmBackup) {
        target.append(lines);
        return;
    }
    for (const QString& line : lines)
        target.append(fullPath(line));
}

void Collector::AddOpenedList(const QString& listPath) {
    const QStringList lines = checkedListLines(listPath);
    QStringList& target = targetFor(cmList);
    for (const QString& line : lines)
        target.append(openedListRow(m_firmwareFolder, line));
}

const QStringList& Collector::carriedLangCodes() {
    if (!m_carried) {
        QStringList carried;
        const QString probe = platform::firmwarePath(m_firmwareFolder, u"\\resource\\avkon.r");
        for (const QString& code : LangCodes())
            if (m_resolver.isFile(probe + code))
                carried.append(code);
        m_carried = std::move(carried);
    }
    return *m_carried;
}

void Collector::AddLangFiles(const QString& listName, CollectMode mode) {
    const QStringList& codes = carriedLangCodes();
    // The language list is opened only when the firmware carries a code; read once, it
    // serves every code.
    if (!codes.isEmpty()) {
        const QStringList lines = readListFile(languageListPath(m_listsFolder, listName));
        QStringList& target = targetFor(mode);
        const QString prefix = mode == cmBackup ? QString() : m_nativeFolder;
        QStringList stems;
        stems.reserve(lines.size());
        for (const QString& line : lines)
            stems.append(prefix + (mode == cmBackup ? line : platform::toNative(line)) +
                         QStringLiteral(".r"));
        for (const QString& code : codes)
            for (const QString& stem : stems)
                target.append(joined(stem, code));
    }
    if (mode == cmBackup && m_targets.backupItem)
        m_targets.backupItem(listName);
}

void Collector::CollectSelected(const catalogue::Selection& selection, CollectMode mode) {
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue) {
        if (!selection.isTicked(item.checkBox))
            continue;
        AddListFile(catalogueListPath(m_listsFolder, item.fixedList), mode);
        if (catalogue::hasLangList(item))
            AddLangFiles(platform::toQString(item.langList), mode);
        else if (mode == cmBackup && m_targets.backupItem)
            m_targets.backupItem(platform::toQString(item.archiveName));
        if (m_targets.itemCollected)
            m_targets.itemCollected(std::size_t(&item - catalogue::kCatalogue.data()));
    }
}

} // namespace lists
