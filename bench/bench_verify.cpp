// Figures for verify on a large firmware with every catalogue item backed up: `romsweep-cli
// verify --all` as a process, and the same comparison in this process, against the floor of
// what it has to read: every file Backup packs read once (`cat` of them into /dev/null) plus
// every archive's central directory (`unzip -l` of each).
//
//   bench_verify [--sisdel DIR] [--filler N] [--runs N] [--size-kib N]
#include "BenchKit.h"
#include "catalogue/Catalogue.h"
#include "commands/Selection.h"
#include "commands/Verify.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

namespace {

using benchkit::fail;
using benchkit::median;
QTextStream& out = benchkit::out();

// Runs a program in `folder` with `input` on its standard input; fails the benchmark unless it
// ends with one of `codes`. Returns its standard output.
QByteArray runIn(const QString& folder, const QString& program, const QStringList& arguments,
                 const QByteArray& input = {}, QList<int> codes = {0}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        !codes.contains(process.exitCode()))
        fail(QStringLiteral("%1 %2 failed with %3").arg(program, arguments.first()).arg(process.exitCode()));
    return process.readAllStandardOutput();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int sizeKib = 4;
    const benchkit::Options options =
        benchkit::parseOptions(3, {{"--size-kib", [&](const QString& value) { sizeKib = value.toInt(); }}});

    QTemporaryDir work;
    auto at = [&](const QString& name) { return work.filePath(name); };
    const QString firmware = at(QStringLiteral("fw"));
    benchkit::makeDemoFirmware(options, firmware, sizeKib, true);

    // The program folder with the archiver beside the command line; SISDel/ and back/ in the
    // current folder.
    const QString current = at(QStringLiteral("cwd"));
    const QString exe = at(QStringLiteral("exe"));
    QDir().mkpath(current);
    QDir().mkpath(exe);
    const QString cli = exe + QStringLiteral("/romsweep-cli");
    if (!QFile::link(options.sisdel, current + QStringLiteral("/SISDel")) ||
        !QFile::copy(QStringLiteral(ROMSWEEP_CLI), cli) ||
        !QFile::setPermissions(cli, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !QFile::link(QStringLiteral(ROMSWEEP_ARCHIVER), exe + QStringLiteral("/romsweep-archiver")))
        fail(QStringLiteral("cannot lay out the program folder in ") + work.path());
    QDir::setCurrent(current);
    runIn(current, cli, {QStringLiteral("backup"), QStringLiteral("--quiet"), firmware, QStringLiteral("--all")});

    // What verify reads: the files a backup would pack (its dry run names them), and the archives.
    QByteArray files;
    qint64 fileCount = 0, bytes = 0;
    const QList<QByteArray> planned = runIn(current, cli,
                                            {QStringLiteral("backup"), QStringLiteral("--dry-run"), firmware,
                                             QStringLiteral("--all")})
                                          .split('\n');
    for (const QByteArray& line : planned) {
        if (!line.startsWith("  "))
            continue;
        files += line.mid(2) + '\0';
        ++fileCount;
        bytes += QFileInfo(QString::fromUtf8(line.mid(2))).size();
    }
    QStringList archives;
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue) {
        const QString archive =
            current + QStringLiteral("/back/") + QString::fromUtf8(item.archiveName.data(), item.archiveName.size()) +
            QStringLiteral(".rsis");
        if (QFile::exists(archive))
            archives.append(archive);
    }
    out << QStringLiteral("verify reads %1 files, %2 MB, and %3 archives\n")
               .arg(fileCount)
               .arg(double(bytes) / 1e6, 0, 'f', 1)
               .arg(archives.size());

    std::vector<double> ours, inProcess, floor;
    commands::Locations where;
    where.firmware = firmware;
    where.lists = options.sisdel;
    where.backups = current + QStringLiteral("/back");
    where.archiver = exe + QStringLiteral("/romsweep-archiver");
    for (int run = 0; run <= options.runs; ++run) {
        // The first round warms the caches and is not counted.
        const double cliMs = benchkit::elapsedMs([&] {
            runIn(current, cli, {QStringLiteral("verify"), QStringLiteral("--quiet"), firmware, QStringLiteral("--all")});
        });
        bool ok = false;
        const double coreMs = benchkit::elapsedMs(
            [&] { ok = commands::verifySelected(where, commands::ItemSet::all()).ok(); });
        if (!ok)
            fail(QStringLiteral("verify found a difference right after the backup"));
        const double floorMs = benchkit::elapsedMs([&] {
            runIn(current, QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xargs -0 cat > /dev/null")},
                  files);
            for (const QString& archive : archives)
                runIn(current, QStringLiteral("unzip"), {QStringLiteral("-l"), archive});
        });
        if (run == 0)
            continue;
        ours.push_back(cliMs);
        inProcess.push_back(coreMs);
        floor.push_back(floorMs);
    }
    out << QString::asprintf("verify --all  cli %9.1f ms  in process %9.1f ms  cat + unzip -l %9.1f ms  "
                             "cli/floor %5.2f\n",
                             median(ours), median(inProcess), median(floor), median(ours) / median(floor));
    out.flush();
    benchkit::summaryRow(QStringLiteral("romsweep-cli verify --all"), median(ours),
                         QStringLiteral("cat of the files + unzip -l of the archives"), median(floor),
                         QStringLiteral("ms"), QStringLiteral("<= 1.3"));
    return 0;
}
