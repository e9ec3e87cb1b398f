/*
 * Converts, folds, compares and splits paths, turning the program's '\' form into the native '/'
 * form. The character rules come from platform/bytes/PathRules.h, which works on UTF-16 views; the
 * functions here adapt them to QString and add what needs Qt or the system, such as the current
 * folder and link resolution. Where possible an unchanged path is returned as a shared QString.
 * RowFolders builds on nativeRow and cleanNative and keeps state from row to row, so the order of
 * its calls affects how much work it saves.
 */
#include "platform/Paths.h"

#include "platform/bytes/PathRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace platform {

namespace {
// A static inside the function is built on first use, and the reference lets the setter below
// write to it.
QString& executableFolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

namespace {
// QString's UTF-16 for the shared rules, without a copy.
rules::View<char16_t> view(QStringView text) {
    // The view owns nothing, so the text must outlive it.
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}
} // namespace

QString toNative(const QString& path) {
    QString native = path;
    // The non-const data() detaches the shared text, so it is called only when there is something
    // to replace.
    if (native.contains(QLatin1Char('\\'))) {
        char16_t* begin = reinterpret_cast<char16_t*>(native.data());
        rules::toNativeSeparators(begin, begin + native.size());
    }
    return native;
}

QString firmwarePath(const QString& firmwareFolder, QStringView relative) {
    QString path;
    path.reserve(firmwareFolder.size() + relative.size());
    path.append(firmwareFolder);
    // Only the appended part is converted, since '\' may belong to a folder's name: "/fw\1" with
    // "\sys\a.dll" gives "/fw\1/sys/a.dll". No separator is added, so `relative` must bring its
    // own.
    const qsizetype start = path.size();
    path.append(relative);
    for (qsizetype i = start; i < path.size(); ++i)
        if (path.at(i) == QLatin1Char('\\'))
            path[i] = QLatin1Char('/');
    return path;
}

QString executableFolder() {
    if (!executableFolderOverride().isEmpty())
        return executableFolderOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // applicationDirPath needs an application object; without one the link in /proc is resolved
    // and its last component dropped, "/usr/bin/x" giving "/usr/bin".
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

void setExecutableFolderForTesting(const QString& folder) {
    executableFolderOverride() = folder;
}

QString cleanNative(const QString& path) {
    if (!rules::needsCleaning(view(path)))
        return path; // shared, not copied: Delete folds every listed line
    const std::u16string clean = rules::cleanPath(view(path));
    return QString(reinterpret_cast<const QChar*>(clean.data()), qsizetype(clean.size()));
}

QString absoluteNative(const QString& path) {
    return absolutePath(toNative(path));
}

QString absolutePath(const QString& nativePath) {
    return cleanNative(nativePath.startsWith(QLatin1Char('/')) ? nativePath
                                                               : QDir::current().absoluteFilePath(nativePath));
}

QString nativeRow(const QString& firmwareFolder, const QString& row) {
    const qsizetype size = firmwareFolder.size();
    // The size test must come before row.at(size). With the folder "/fw", "/FW\sys\a" becomes
    // "/FW/sys/a", while "/fwx\a" is returned as it is because no separator follows the folder.
    if (size == 0 || row.size() <= size || row.indexOf(QLatin1Char('\\'), size) < 0 ||
        (row.at(size) != QLatin1Char('\\') && row.at(size) != QLatin1Char('/')) ||
        !equalIgnoringCase(QStringView(row).first(size), firmwareFolder))
        return row;
    return firmwarePath(row.left(size), QStringView(row).sliced(size));
}

QString RowFolders::Split::absolute() const {
    QString path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.append(QLatin1Char('/'));
    path.append(name);
    return path;
}

RowFolders::RowFolders(QString firmwareFolder, QString currentFolder)
    : m_firmware(std::move(firmwareFolder)),
      m_current(currentFolder.isEmpty() ? QDir::currentPath() : std::move(currentFolder)) {}

RowFolders::Split RowFolders::split(const QString& row) {
    // The name as the row gives it: after its last separator of either kind. When it is a
    // plain name, the folded path ends in it and the rows of one folder share all before it.
    qsizetype end = row.size();
    while (end > 0 && row.at(end - 1) != QLatin1Char('/') && row.at(end - 1) != QLatin1Char('\\'))
        --end;
    const QStringView name = QStringView(row).sliced(end);
    // "." and ".." are excluded because folding them changes the folder itself.
    const bool plain = end > 0 && !name.isEmpty() && name != u"." && name != u"..";
    // After "/fw/sys/a.dll" the kept prefix is "/fw/sys/", so "/fw/sys/b.dll" returns here. The
    // name is a view into `row`, which must outlive the result.
    if (plain && !m_prefix.isEmpty() && QStringView(row).first(end) == m_prefix)
        return {m_folder, name, true};
    const QString native = nativeRow(m_firmware, row);
    const QString folded =
        cleanNative(native.startsWith(QLatin1Char('/')) ? native : m_current + QLatin1Char('/') + native);
    const qsizetype slash = folded.lastIndexOf(QLatin1Char('/'));
    // Compared before m_folder is overwritten below, otherwise the answer would always be true.
    const bool sameFolder = QStringView(folded).first(slash) == m_folder;
    // A '\\' that is part of a name (a row outside the firmware) leaves the folded name longer.
    if (plain && QStringView(folded).sliced(slash + 1) == name) {
        m_prefix = row.first(end);
        m_folder = folded.first(slash);
        return {m_folder, name, sameFolder};
    }
    // m_folder no longer belongs to the old prefix, so keeping it would give a later row the wrong
    // folder.
    m_prefix.clear();
    m_folder = folded.first(slash);
    // Kept in a member because the returned name is a view that must survive this call.
    m_whole = folded;
    return {m_folder, QStringView(m_whole).sliced(slash + 1), sameFolder};
}

QString joinPath(const QString& folder, const QString& name) {
    switch (rules::joiningOf(view(folder))) {
    case rules::Joining::NameAlone:
        return name;
    case rules::Joining::Adjoined:
        return folder + name;
    case rules::Joining::WithSeparator:
        break;
    }
    return folder + QLatin1Char('/') + name;
}

bool equalIgnoringCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // Beyond ASCII Qt decides on the whole texts, even if only one side is: the Kelvin sign
        // U+212A equals "k" when case is ignored.
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + (u'a' - u'A'));
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + (u'a' - u'A'));
        if (x != y)
            return false;
    }
    return true;
}

bool isWithin(const QString& path, const QString& folder, Qt::CaseSensitivity cs) {
    if (folder.isEmpty())
        return false;
    // The root already ends in '/', so the test below, which expects a separator right after the
    // folder, would reject "/a".
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The separator test keeps "/fwx" from counting as inside "/fw"; equal lengths pass on to the
    // comparison.
    if (path.size() < folder.size() ||
        (path.size() > folder.size() && path.at(folder.size()) != QLatin1Char('/')))
        return false;
    const QStringView head = QStringView(path).first(folder.size());
    return cs == Qt::CaseSensitive ? head == folder : equalIgnoringCase(head, folder);
}

QString realPath(const QString& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it has to be freed here
    // after decoding.
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

QString trimTrailingSeparators(QString path) {
    path.truncate(qsizetype(rules::lengthWithoutTrailingSeparators(view(path))));
    return path;
}

} // namespace platform
