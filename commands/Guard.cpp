#include "commands/Guard.h"

#include "catalogue/Catalogue.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace commands {

namespace {

const QString kLibraryUsers = QStringLiteral("library-users.tsv");
const QString kItemPackages = QStringLiteral("item-packages.tsv");
constexpr qint64 kMaxTableBytes = 16 * 1024 * 1024;

// The rows of a table: UTF-8 lines, '#' starts a comment line, fields separated by TAB. A row
// with another number of fields is refused, naming the file and the line.
QList<QStringList> readRows(const QString& path, int fields) {
    const QByteArray bytes = platform::readRegularFile(path, kMaxTableBytes);
    const QStringList lines = platform::splitLines(QString::fromUtf8(bytes));
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList row = line.split(QLatin1Char('\t'));
        if (row.size() != fields || row.contains(QString()))
            throw platform::FileError(path, QStringLiteral("line %1 is not a row of %2 fields").arg(i + 1).arg(fields),
                                      QStringLiteral("Cannot read the table"));
        rows.append(std::move(row));
    }
    return rows;
}

// A table changes only with a new installation; the window asks after every Add and tick, so
// the tables are kept while both files stay as they were.
struct CachedTables {
    QString folder;
    QList<std::pair<qint64, QDateTime>> stamps;
    std::shared_ptr<const LibraryUsers> tables;
};

QList<std::pair<qint64, QDateTime>> stampsOf(const QString& folder) {
    QList<std::pair<qint64, QDateTime>> stamps;
    for (const QString& name : {kLibraryUsers, kItemPackages}) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        stamps.append({info.size(), info.lastModified()});
    }
    return stamps;
}

std::shared_ptr<const LibraryUsers> tablesIn(const QString& folder) {
    static QMutex mutex;
    static CachedTables cache;
    const QMutexLocker lock(&mutex);
    const auto stamps = stampsOf(folder);
    if (!cache.tables || cache.folder != folder || cache.stamps != stamps) {
        cache.tables = LibraryUsers::read(folder);
        cache.folder = folder;
        cache.stamps = stamps;
    }
    return cache.tables;
}

// Whether the absolute, folded `folder` is <firmware>/sys/bin, letter case ignored. `firmware`
// is absolute and folded, without a trailing separator.
bool isLibraryFolder(QStringView folder, const QString& firmware) {
    static const QString sysBin = QStringLiteral("sys/bin");
    const qsizetype start = firmware.size() + (firmware.endsWith(u'/') ? 0 : 1);
    return folder.size() == start + sysBin.size() &&
           platform::isWithin(folder.toString(), firmware, Qt::CaseInsensitive) &&
           platform::equalIgnoringCase(folder.sliced(start), sysBin);
}

} // namespace

std::shared_ptr<const LibraryUsers> LibraryUsers::read(const QString& folder) {
    if (folder.isEmpty())
        throw platform::FileError(kLibraryUsers, QStringLiteral("no folder of the guard's tables was given"),
                                  QStringLiteral("Cannot read the table"));
    auto tables = std::make_shared<LibraryUsers>();
    for (const QStringList& row : readRows(folder + QLatin1Char('/') + kLibraryUsers, 3)) {
        QList<Users>& users = tables->m_libraries[row.at(0).toLower()];
        users.append({row.at(1), row.at(2).split(QStringLiteral(", "), Qt::SkipEmptyParts)});
    }
    for (const QStringList& row : readRows(folder + QLatin1Char('/') + kItemPackages, 2))
        tables->m_itemPackages.insert(row.at(0), row.at(1));
    return tables;
}

LibraryUsers::Own LibraryUsers::ownedBy(const ItemSet& items) const {
    Own own;
    for (const std::size_t index : items.indices()) {
        const QString name = platform::toQString(catalogue::kCatalogue[index].englishName);
        own.names.insert(name);
        const QString package = m_itemPackages.value(name);
        if (!package.isEmpty())
            own.packages.insert(package);
    }
    return own;
}

QStringList LibraryUsers::usersOutside(QStringView library, const Own& own) const {
    const auto found = m_libraries.constFind(library.toString().toLower());
    if (found == m_libraries.cend())
        return {};
    QStringList names;
    for (const Users& users : *found) {
        if (own.packages.contains(users.package))
            continue;
        for (const QString& name : users.names)
            if (!own.names.contains(name) && !names.contains(name))
                names.append(name);
    }
    return names;
}

GuardReport findProtected(const Locations& where, const QStringList& lines, const ItemSet& ticked) {
    GuardReport report;
    const QString firmware = platform::absolutePath(where.firmware);
    std::shared_ptr<const LibraryUsers> tables;
    LibraryUsers::Own own;
    QSet<QString> seen;
    platform::PathResolver resolver;
    platform::RowFolders rows(where.firmware);
    bool libraryFolder = false;
    constexpr qsizetype kAhead = 8; // lines fetched ahead of the one looked at
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i + kAhead < lines.size())
            platform::prefetch(lines.at(i + kAhead));
        const QString& line = lines.at(i);
        const platform::RowFolders::Split split = rows.split(line);
        if (!split.sameFolder)
            libraryFolder = isLibraryFolder(split.folder, firmware);
        if (!libraryFolder || split.name.isEmpty() || seen.contains(line))
            continue;
        const QString name = split.name.toString();
        const QString absolute = split.absolute();
        if (!tables) {
            try {
                tables = tablesIn(where.guard);
            } catch (const platform::FileError& error) {
                report.failure = error;
                report.files.clear();
                return report;
            }
            own = tables->ownedBy(ticked);
        }
        const QStringList users = tables->usersOutside(name, own);
        if (users.isEmpty() || !resolver.isFile(absolute))
            continue;
        seen.insert(line);
        report.files.append({line, users});
    }
    return report;
}

QString describeUsers(const QStringList& neededBy, int shown, const QString& more) {
    if (neededBy.size() <= shown + 1)
        return neededBy.join(QStringLiteral(", "));
    return neededBy.first(shown).join(QStringLiteral(", ")) + QLatin1Char(' ') +
           more.arg(neededBy.size() - shown);
}

} // namespace commands
