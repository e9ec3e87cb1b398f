// The archiver's extraction on any bytes as the archive, into a small firmware folder that
// holds a file in other letter case and a link of its own that leads outside. Afterwards
// nothing outside the destination has changed, no link made inside points outside it, no
// file inside shares the outside file's data, and no temporary file is left behind.
#include "FuzzKit.h"
#include "archiver/CommandLine.h"
#include "archiver/Common.h"
#include "archiver/ExtractCommand.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// `path` is `folder` or lies below it, both folded against the current folder.
bool insideFolder(const QString& path, const QString& folder) {
    return platform::isWithin(platform::absoluteNative(path), platform::absoluteNative(folder));
}


const QByteArray kCanary = "outside, never to be changed\n";

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fuzzkit::fail("the fixture can be written", path);
}

struct Fixture {
    QString run, archive, destination, outside, canary, ownLink;
};

Fixture makeFixture(const std::uint8_t* data, std::size_t size) {
    Fixture f;
    f.run = fuzzkit::scratch() + QStringLiteral("/run");
    fuzzkit::removeTree(f.run);
    f.destination = f.run + QStringLiteral("/dest/fw");
    f.outside = f.run + QStringLiteral("/outside");
    f.canary = f.outside + QStringLiteral("/canary.txt");
    f.ownLink = f.destination + QStringLiteral("/ext");
    if (!QDir().mkpath(f.destination + QStringLiteral("/Sys/Bin")) || !QDir().mkpath(f.outside) ||
        !QDir().mkpath(f.run + QStringLiteral("/archive")))
        fuzzkit::fail("the fixture can be made", f.run);
    writeFile(f.canary, kCanary);
    writeFile(f.destination + QStringLiteral("/Sys/Bin/Old.dll"), "old");
    if (::symlink("../../outside", QFile::encodeName(f.ownLink).constData()) != 0)
        fuzzkit::fail("the fixture can be made", f.ownLink);
    f.archive = f.run + QStringLiteral("/archive/in.rsis");
    writeFile(f.archive, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return f;
}

// The archiver reports every refused entry on stderr; the fuzzer's own output stays readable.
int extractQuietly(const Fixture& f) {
    archiver::CommandLine line;
    line.command = archiver::CommandLine::Command::Extract;
    line.overwrite = true;
    line.archive = QFile::encodeName(f.archive).toStdString();
    line.target = QFile::encodeName(f.destination).toStdString();
    const archiver::Reporter reporter(line.archive);
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 2);
    ::close(null);
    int code = -1;
    try {
        code = archiver::runExtract(line, reporter);
    } catch (const archiver::Failure& failure) {
        code = failure.code();
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return code;
}

const Fixture* checked = nullptr;
QString realDestination;
struct stat canaryInfo;

int checkEntry(const char* bytes, const struct stat* info, int, struct FTW*) {
    const Fixture& f = *checked;
    const QString path = QFile::decodeName(bytes);
    if (!insideFolder(path, f.destination)) {
        static const QSet<QString> expected = {QString(),
                                               QStringLiteral("/archive"),
                                               QStringLiteral("/archive/in.rsis"),
                                               QStringLiteral("/archive/.in.rsis.lock"),
                                               QStringLiteral("/outside"),
                                               QStringLiteral("/outside/canary.txt"),
                                               QStringLiteral("/dest")};
        if (!expected.contains(path.mid(f.run.size())))
            fuzzkit::fail("nothing is written outside the destination", path);
        return 0;
    }
    if (path.section(QLatin1Char('/'), -1).startsWith(QLatin1String(".romsweep-")))
        fuzzkit::fail("no temporary file is left behind", path);
    if (S_ISREG(info->st_mode) && info->st_ino == canaryInfo.st_ino && info->st_dev == canaryInfo.st_dev)
        fuzzkit::fail("no file inside shares the outside file's data", path);
    if (!S_ISLNK(info->st_mode) || path == f.ownLink)
        return 0;
    // A link made by the extraction leads inside by its own text; one that passes through
    // the firmware's own outward link is the firmware's doing and is not followed here.
    char buffer[4096];
    const ssize_t n = ::readlink(bytes, buffer, sizeof buffer);
    if (n < 0)
        fuzzkit::fail("a link can be read", path);
    const QString stored = QFile::decodeName(QByteArray(buffer, qsizetype(n)));
    const QString lexical = stored.startsWith(QLatin1Char('/'))
                                ? QDir::cleanPath(stored)
                                : QDir::cleanPath(QFileInfo(path).path() + QLatin1Char('/') + stored);
    if (!insideFolder(lexical, f.destination))
        fuzzkit::fail("no link points outside the destination", path + QStringLiteral(" -> ") + stored);
    if (!insideFolder(lexical, f.ownLink)) {
        const QString real = QFileInfo(path).canonicalFilePath(); // empty when it leads nowhere
        if (!real.isEmpty() && !insideFolder(real, realDestination))
            fuzzkit::fail("no link leads outside the destination", path + QStringLiteral(" -> ") + real);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fixture f = makeFixture(data, size);
    extractQuietly(f);

    if (::stat(QFile::encodeName(f.canary).constData(), &canaryInfo) != 0 || canaryInfo.st_nlink != 1)
        fuzzkit::fail("the outside file stays as it was", f.canary);
    QFile canary(f.canary);
    if (!canary.open(QIODevice::ReadOnly) || canary.readAll() != kCanary)
        fuzzkit::fail("the outside file stays as it was", f.canary);
    realDestination = QFileInfo(f.destination).canonicalFilePath();
    checked = &f;
    ::nftw(QFile::encodeName(f.run).constData(), checkEntry, 16, FTW_PHYS);
    checked = nullptr;
    return 0;
}
