#include "support/TestKit.h"

#include "catalogue/Catalogue.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace testkit {

void installGuardTables(const QString& programFolder) {
    QFile::link(QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/guard"), programFolder + QStringLiteral("/guard"));
}

const QStringList kFixedOnDisk = {
    QStringLiteral("data/system/quickoffice/licenses/AdobeIvalo"),
    QStringLiteral("data/system/quickoffice/licenses/AdobeTheodore"),
    QStringLiteral("data/system/quickoffice/licenses/AdobeSaga"),
    QStringLiteral("data/system/quickoffice/licenses/Quickoffice62Pro"),
    QStringLiteral("private/200002c3"),
    QStringLiteral("system/data/quickoffice"),
    QStringLiteral("resource/XHTML"),
    QStringLiteral("resource/ApplicationHelps"),
};

void writeFile(const QString& folder, const QString& relative, const QByteArray& bytes) {
    const QString path = folder + QLatin1Char('/') + platform::toNative(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

void addRefusedIniRows() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder"
                            << "folder";
    QTest::newRow("fifo") << "fifo"
                          << "named pipe";
    QTest::newRow("too large") << "too large"
                               << "larger than";
}

bool makeRefusedIniFile(const QString& path, const QString& kind, const QByteArray& text) {
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    QFile big(path);
    return big.open(QIODevice::WriteOnly) && big.write(text) == text.size() &&
           big.resize(platform::kMaxIniFileBytes + 1);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

unsigned fileMode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QStringList filesBelow(const QString& folder) {
    QStringList result;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        result.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order, so sorting is what lets a test compare the result with a
    // fixed list.
    result.sort();
    return result;
}

QStringList archiveNames(const QString& archive) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {QStringLiteral("<unreadable: %1>").arg(archive)};
    QStringList names =
        QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.removeIf([](const QString& n) { return n.endsWith(QLatin1Char('/')); });
    names.sort();
    return names;
}

QStringList ProcessResult::lines() const {
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

ProcessResult runProcess(QProcess& process, const QString& program, const QStringList& arguments,
                         int timeoutMs) {
    process.start(program, arguments);
    ProcessResult result;
    // A failed start, a timeout and a crash all leave here with exitCode still -1 and both texts
    // empty, even if the program had printed something.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

ScratchFolder::ScratchFolder() : m_previous(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
}

// The body runs before m_dir is destroyed, so the scratch folder is no longer the current one when
// QTemporaryDir removes it.
ScratchFolder::~ScratchFolder() {
    QDir::setCurrent(m_previous);
}

QString ScratchFolder::file(const QString& relative) const {
    return m_dir.path() + QLatin1Char('/') + platform::toNative(relative);
}

void writeCatalogueLists(const QString& folder, ListNaming naming) {
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue) {
        const QString fixedList = platform::toQString(item.fixedList);
        // completeBaseName drops the folders and the last suffix, so a list path ending in
        // Dark.txt gives Dark.
        const QString name = naming == ListNaming::ByArchiveName
                                 ? platform::toQString(item.archiveName)
                                 : QFileInfo(platform::toNative(fixedList)).completeBaseName();
        writeFile(folder, fixedList,
                  ("\\sys\\bin\\" + name + ".exe\r\n\\resource\\apps\\" + name + ".mif\r\n").toUtf8());
        if (catalogue::hasLangList(item))
            writeFile(folder, "SISDel\\lang\\" + platform::toQString(item.langList) + ".txt",
                      ("\\resource\\apps\\" + name + "\r\n").toUtf8());
    }
}

commands::Locations scratchLocations(const ScratchFolder& scratch, const QString& archiver) {
    writeCatalogueLists(scratch.file(QStringLiteral("data")), ListNaming::ByArchiveName);
    commands::Locations where;
    where.firmware = scratch.file(QStringLiteral("fw"));
    where.lists = scratch.file(QStringLiteral("data/SISDel"));
    where.backups = scratch.file(QStringLiteral("archives"));
    where.staging = scratch.file(QStringLiteral("cache/temp"));
    where.archiver = archiver;
    where.guard = QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/guard");
    QDir().mkpath(where.firmware);
    return where;
}

} // namespace testkit
