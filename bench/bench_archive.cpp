// Figures for Backup and Return on a large firmware with every catalogue item ticked, against
// Debian's zip and unzip, in one run:
//   Backup    the main window's handler with the real archiver, clicked from the event loop,
//             until every archiver has ended, with the longest time the window was frozen
//             (the longest gap between two turns of the event loop); and the staging alone,
//             with a do-nothing program in the archiver's place;
//   add       our archiver against `zip -r -q -D -m -<level>` on copies of the same staged
//             trees, one process per item, all started at once as Backup starts them;
//   Return    the main window's handler (`x -o+` per item) against `unzip -o -q` of the same
//             archives, each into its own fresh copy of the firmware, all started at once;
//             once into a full copy and once into a copy that lacks the backed-up files, as
//             Delete leaves it.
//
//   bench_archive [--sisdel DIR] [--filler N] [--size-kib N] [--runs N] [--keep-work yes]
//                 [--only add] [--archiver PATH]
//
// --keep-work leaves the temporary folder (firmware, staged trees, archives) in place, for
// profiling the archiver by hand; --only add stops after the staging and the add figures;
// --archiver runs another build of the archiver (to compare one before and after a change).
// The firmware is written into a temporary folder by make-demo-firmware from the SISDel
// lists: every catalogue item, all 110 language codes, N filler files, and every third listed
// file name in another letter case. File contents are random bytes after a short header, so
// they hardly compress; both sides run the same deflate level.
#include "BenchKit.h"
#include "app/Unit1.h"
#include "catalogue/Catalogue.h"
#include "commands/Archiver.h"
#include "firmwaretree/Restore.h"
#include "platform/Paths.h"
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Our archiver leaves the level to libarchive, whose ZIP writer asks zlib for its default
// (Z_DEFAULT_COMPRESSION, level 6); zip runs at the same level.
constexpr int kDeflateLevel = 6;

using benchkit::elapsedMs;
using benchkit::fail;
using benchkit::median;
using benchkit::removeTree;
using benchkit::runOrFail;
using benchkit::sv;
using benchkit::Tree;
using benchkit::treeOf;
QTextStream& out = benchkit::out();

double mbPerSecond(qint64 bytes, double ms) {
    return double(bytes) / 1e6 / (ms / 1e3);
}

qint64 bytesOf(const QStringList& files) {
    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    return bytes;
}

// The processor time (user and system) of every ended child process so far.
double childrenCpuMs() {
    struct rusage usage;
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Settles the disk between timed parts, so one part's write-back is not charged to the next.
void settle() {
    ::sync();
}

struct Job {
    QString program;
    QStringList arguments;
    QString workingFolder;
    QList<int> successCodes{0};
};

// Starts every job at once and waits for all of them; the wall time from the first start to
// the last end. Fails naming any job that did not succeed.
double runAllAtOnceMs(const std::vector<Job>& jobs) {
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer timer;
    timer.start();
    for (const Job& job : jobs) {
        auto process = std::make_unique<QProcess>();
        process->setProgram(job.program);
        process->setArguments(job.arguments);
        process->setWorkingDirectory(job.workingFolder);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start();
        if (!process->waitForStarted(10'000))
            fail(QStringLiteral("cannot start ") + job.program + QStringLiteral(": ") +
                 process->errorString());
        processes.push_back(std::move(process));
    }
    for (std::size_t i = 0; i < processes.size(); ++i) {
        QProcess& process = *processes[i];
        process.waitForFinished(-1);
        if (process.exitStatus() != QProcess::NormalExit ||
            !jobs[i].successCodes.contains(process.exitCode()))
            fail(QStringLiteral("%1 %2 ended with code %3")
                     .arg(jobs[i].program, jobs[i].arguments.join(QLatin1Char(' ')))
                     .arg(process.exitCode()));
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

QString requireProgram(const char* name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        fail(QStringLiteral(
                 "Debian's %1 is not installed; tools/install-deps.sh installs it (apt-get install %1)")
                 .arg(QString::fromLatin1(name)));
    return path;
}

void line(const char* what, double ms, qint64 bytes, const QString& rest = QString()) {
    out << QString::asprintf("%-34s %9.1f ms %9.1f MB/s", what, ms, mbPerSecond(bytes, ms)) << rest << '\n';
    out.flush();
}

void ratioLine(const char* what, double oursMs, double baselineMs, qint64 bytes, const char* baseline) {
    out << QString::asprintf("%-34s %9.1f ms %9.1f MB/s   %s %9.1f ms %9.1f MB/s   ratio %5.2f\n", what,
                             oursMs, mbPerSecond(bytes, oursMs), baseline, baselineMs,
                             mbPerSecond(bytes, baselineMs), oursMs / baselineMs);
    out.flush();
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int sizeKib = 16;
    bool keepWork = false;
    bool addOnly = false;
    QString archiver = QStringLiteral(ROMSWEEP_ARCHIVER);
    const benchkit::Options options = benchkit::parseOptions(
        3, {{"--size-kib", [&](const QString& value) { sizeKib = value.toInt(); }},
            {"--keep-work", [&](const QString& value) { keepWork = value == QLatin1String("yes"); }},
            {"--only", [&](const QString& value) { addOnly = value == QLatin1String("add"); }},
            {"--archiver", [&](const QString& value) { archiver = QFileInfo(value).absoluteFilePath(); }}});
    const QString& sisdel = options.sisdel;
    const int runs = options.runs;
    const QString zip = requireProgram("zip");
    const QString unzip = requireProgram("unzip");
    if (!QFileInfo(archiver).isExecutable())
        fail(QStringLiteral("no archiver at ") + archiver);

    QTemporaryDir work;
    if (!work.isValid())
        fail(QStringLiteral("cannot create a temporary folder"));
    work.setAutoRemove(!keepWork);
    if (keepWork)
        out << "work folder (kept): " << work.path() << '\n';
    auto at = [&](const QString& name) { return work.filePath(name); };
    const QString master = at(QStringLiteral("fw"));
    benchkit::makeDemoFirmware(options, master, sizeKib, true);

    // The current folder holds SISDel/ and back/, as in the program. Two program folders: one
    // with the real archiver, one where the archiver only moves each staged tree aside (kept
    // for the archiver figures) and lists it as its archive would, so that Backup only stages.
    const QString current = at(QStringLiteral("cwd"));
    const QString realExe = at(QStringLiteral("exe"));
    const QString stagingExe = at(QStringLiteral("exe-staging"));
    const QString staged = at(QStringLiteral("staged"));
    for (const QString& folder : {current, realExe, stagingExe, staged})
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("cannot create ") + folder);
    const QString stageOnly = stagingExe + QStringLiteral("/romsweep-archiver");
    {
        QFile script(stageOnly);
        if (!script.open(QIODevice::WriteOnly) ||
            script.write(QStringLiteral("#!/bin/sh\nkeep='%1'\ncase \"$1\" in\n"
                                        "a) src=\"${7%/\\*}\"; rm -rf \"$keep/${src##*/}\"; mv \"$src\" \"$keep/\" ;;\n"
                                        "l) cd \"$keep/$(basename \"$2\" .rsis)\" && find . -type f -printf "
                                        "'f\\t%s\\t-\\t2026-01-01T00:00:00Z\\t%P\\n' ;;\nesac\n")
                             .arg(staged)
                             .toUtf8()) < 0 ||
            !script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            fail(QStringLiteral("cannot write ") + stageOnly);
    }
    if (!QFile::link(sisdel, current + QStringLiteral("/SISDel")) ||
        !QFile::link(archiver, realExe + QStringLiteral("/romsweep-archiver")))
        fail(QStringLiteral("cannot make the links in ") + work.path());
    QDir::setCurrent(current);
    const QString back = current + QStringLiteral("/back");

    testkit::ScriptedDialogs dialogs;
    platform::setDialogs(&dialogs);
    testkit::AppForms forms;
    TForm1& form = *forms.form1;
    form.MsgNoPath = QStringLiteral("No path");
    form.MsgDone = QStringLiteral("Done!");
    form.MsgPackageNotFound = QStringLiteral("not found");
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        form.setTicked(item.checkBox, true);
    form.Edit1->setText(master);
    // A command has finished once it has shown its box and none of the programs it started
    // runs any more, whether it waits for them itself or not.
    auto finishedWith = [&](const QString& program) {
        return [&dialogs, program] {
            return !dialogs.shown().isEmpty() && benchkit::runningChildren(program) == 0;
        };
    };
    auto checkDialogs = [&](const char* what) {
        const QStringList errors = dialogs.texts(testkit::ScriptedDialogs::Kind::Error);
        if (!errors.isEmpty())
            fail(QStringLiteral("%1 showed errors: %2")
                     .arg(QString::fromLatin1(what), errors.join(QStringLiteral("; "))));
        if (dialogs.texts(testkit::ScriptedDialogs::Kind::Information) != QStringList{form.MsgDone})
            fail(QStringLiteral("%1 did not end with \"%2\"").arg(QString::fromLatin1(what), form.MsgDone));
    };

    const Tree firmware = treeOf(master);
    out << "firmware: " << firmware.files << " files, " << firmware.bytes << " bytes (1 to " << sizeKib
        << " KiB each), every item ticked; deflate level " << kDeflateLevel << "; median of " << runs
        << " runs; MB = 10^6 bytes\n";

    // Backup staging alone: the handler with the archiver that moves the staged trees aside.
    // The last run's trees are kept as the staged master.
    std::vector<double> stagingTimes;
    for (int run = 0; run < runs; ++run) {
        removeTree(staged);
        QDir().mkpath(staged);
        settle();
        platform::setExecutableFolderForTesting(stagingExe);
        dialogs.reset();
        stagingTimes.push_back(
            benchkit::runInEventLoop([&] { form.Button4Click(); }, finishedWith(stageOnly)).wallMs);
        checkDialogs("Backup (staging)");
    }
    QStringList items = QDir(staged).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    const Tree stagedTree = treeOf(staged);
    // The firmware-relative files that the archives hold, to make a firmware that lacks them.
    QSet<QString> backedUp;
    for (const QString& item : std::as_const(items)) {
        const QString root = staged + QLatin1Char('/') + item;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            backedUp.insert(it.next().mid(root.size()));
    }
    out << "staged: " << items.size() << " items, " << stagedTree.files << " files, " << stagedTree.bytes
        << " bytes (" << backedUp.size() << " distinct firmware files)\n";

    // The whole Backup with the real archiver: staging, archivers started as each item is
    // staged, until the last one has ended.
    std::vector<double> backupTimes, backupFreezeTimes;
    QStringList archives;
    for (int run = 0; run < runs && !addOnly; ++run) {
        removeTree(back);
        removeTree(realExe + QStringLiteral("/temp"));
        settle();
        platform::setExecutableFolderForTesting(realExe);
        dialogs.reset();
        const benchkit::EventLoopRun backup =
            benchkit::runInEventLoop([&] { form.Button4Click(); }, finishedWith(archiver));
        backupTimes.push_back(backup.wallMs);
        backupFreezeTimes.push_back(backup.longestFreezeMs);
        checkDialogs("Backup");
        archives = QDir(back).entryList({QStringLiteral("*.rsis")}, QDir::Files, QDir::Name);
        if (archives.size() != items.size())
            fail(QStringLiteral("Backup wrote %1 archives for %2 staged items")
                     .arg(archives.size())
                     .arg(items.size()));
        // The staging folder keeps one file of its own: the lock that runs take turns on.
        const QStringList left = testkit::filesBelow(realExe + QStringLiteral("/temp"));
        if (left != QStringList{QStringLiteral(".lock")})
            fail(QStringLiteral("the archivers left staged files behind: ") + left.join(QLatin1Char(' ')));
    }
    QStringList archivePaths;
    for (const QString& name : std::as_const(archives))
        archivePaths.append(back + QLatin1Char('/') + name);
    const qint64 ourArchiveBytes = bytesOf(archivePaths);

    // Archivers alone on copies of the staged trees: ours with Backup's command line, zip on
    // the same tree with the same deflate level, both deleting what they archived, one
    // process per item, every process started at once.
    std::vector<double> addTimes, zipTimes, addCpuTimes, zipCpuTimes;
    qint64 zipBytes = 0;
    for (int run = 0; run < runs; ++run) {
        const QString oursExe = at(QStringLiteral("add-ours"));
        const QString zipExe = at(QStringLiteral("add-zip"));
        const QString oursBack = at(QStringLiteral("add-ours-cwd"));
        const QString zipBack = at(QStringLiteral("add-zip-out"));
        for (const QString& folder : {oursExe, zipExe, oursBack, zipBack})
            removeTree(folder);
        for (const QString& folder : {oursExe, zipExe, oursBack, zipBack})
            QDir().mkpath(folder);
        benchkit::freshCopy(staged, oursExe + QStringLiteral("/temp"));
        benchkit::freshCopy(staged, zipExe + QStringLiteral("/temp"));

        std::vector<Job> ours, theirs;
        QStringList zipArchives;
        commands::Locations where;
        where.backups = oursBack + QStringLiteral("/back");
        where.staging = oursExe + QStringLiteral("/temp");
        for (const QString& item : std::as_const(items)) {
            ours.push_back({archiver, commands::addArguments(where, item), oursBack, {0}});
            zipArchives.append(zipBack + QLatin1Char('/') + item + QStringLiteral(".zip"));
            theirs.push_back(
                {zip,
                 {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("-m"),
                  QStringLiteral("-%1").arg(kDeflateLevel), zipArchives.last(), QStringLiteral(".")},
                 zipExe + QStringLiteral("/temp/") + item,
                 {0}});
        }
        settle();
        double cpuBefore = childrenCpuMs();
        addTimes.push_back(runAllAtOnceMs(ours));
        addCpuTimes.push_back(childrenCpuMs() - cpuBefore);
        settle();
        cpuBefore = childrenCpuMs();
        zipTimes.push_back(runAllAtOnceMs(theirs));
        zipCpuTimes.push_back(childrenCpuMs() - cpuBefore);
        zipBytes = bytesOf(zipArchives);
        if (treeOf(oursExe + QStringLiteral("/temp")).files != 0 ||
            treeOf(zipExe + QStringLiteral("/temp")).files != 0)
            fail(QStringLiteral("an archiver left staged files behind"));
        for (const QString& folder : {oursExe, zipExe, oursBack, zipBack})
            removeTree(folder);
    }
    auto addFigures = [&] {
        ratioLine("add (romsweep-archiver a -dw)", median(addTimes), median(zipTimes), stagedTree.bytes,
                  "zip -r -m");
        // Processor time is steadier than wall time on a machine others use too.
        ratioLine("add, processor time (user+sys)", median(addCpuTimes), median(zipCpuTimes),
                  stagedTree.bytes, "zip -r -m");
        benchkit::summaryRow(QStringLiteral("archiver add (46 at once)"), median(addTimes),
                             QStringLiteral("zip -r -m -6"), median(zipTimes), QStringLiteral("ms"),
                             QStringLiteral("<= 0.85"));
    };
    if (addOnly) {
        out << "archives: zip's " << zipBytes << " bytes\n";
        addFigures();
        return 0;
    }

    // Return: every archive into a fresh copy of the firmware, through the handler and with
    // unzip, visiting the restore table in the same order. Once into a full copy, once into
    // one without the backed-up files.
    std::vector<Job> unzipJobs;
    for (int box : firmwaretree::kRestoreOrder) {
        const QString name = sv(catalogue::kCatalogue[*catalogue::indexOfBox(box)].archiveName);
        const QString archive = back + QLatin1Char('/') + name + QStringLiteral(".rsis");
        if (form.isTicked(box) && QFileInfo::exists(archive))
            unzipJobs.push_back(
                {unzip,
                 {QStringLiteral("-o"), QStringLiteral("-q"), archive, QStringLiteral("-d"), QString()},
                 current,
                 {0}});
    }
    auto freshCopy = [&](const QString& name, bool withoutBackedUp) {
        const QString copy = benchkit::freshCopy(master, at(name));
        if (withoutBackedUp)
            for (const QString& relative : std::as_const(backedUp))
                if (!QFile::remove(copy + relative))
                    fail(QStringLiteral("cannot remove ") + copy + relative);
        return copy;
    };
    auto measureReturn = [&](bool withoutBackedUp, std::vector<double>& oursTimes,
                             std::vector<double>& unzipTimes) {
        for (int run = 0; run < runs; ++run) {
            const QString ourCopy = freshCopy(QStringLiteral("return-ours"), withoutBackedUp);
            const QString unzipCopy = freshCopy(QStringLiteral("return-unzip"), withoutBackedUp);
            settle();
            platform::setExecutableFolderForTesting(realExe);
            form.Edit1->setText(ourCopy);
            dialogs.reset();
            oursTimes.push_back(
                benchkit::runInEventLoop([&] { form.Button1Click(); }, finishedWith(archiver)).wallMs);
            checkDialogs("Return");
            const qint64 missing =
                withoutBackedUp
                    ? std::count_if(backedUp.cbegin(), backedUp.cend(),
                                    [&](const QString& f) { return !QFileInfo::exists(ourCopy + f); })
                    : 0;
            if (missing != 0)
                fail(QStringLiteral("Return left %1 backed-up files missing").arg(missing));
            std::vector<Job> jobs = unzipJobs;
            for (Job& job : jobs)
                job.arguments.last() = unzipCopy;
            settle();
            unzipTimes.push_back(runAllAtOnceMs(jobs));
            removeTree(ourCopy);
            removeTree(unzipCopy);
        }
    };
    std::vector<double> returnTimes, unzipTimes, returnDeletedTimes, unzipDeletedTimes;
    measureReturn(false, returnTimes, unzipTimes);
    measureReturn(true, returnDeletedTimes, unzipDeletedTimes);
    form.Edit1->setText(master);

    out << "archives: ours " << ourArchiveBytes << " bytes, zip's " << zipBytes << " bytes; " << items.size()
        << " processes started at once on each side (one per item, as Backup and Return start them)\n";
    const double backupMs = median(backupTimes);
    const double backupFreezeMs = median(backupFreezeTimes);
    line("Backup (handler until all done)", backupMs, stagedTree.bytes,
         QString::asprintf("   window frozen at most %9.1f ms", backupFreezeMs));
    line("Backup staging alone", median(stagingTimes), stagedTree.bytes,
         QString::asprintf("   %lld files", static_cast<long long>(stagedTree.files)));
    addFigures();
    ratioLine("Return x -o+ (into a full copy)", median(returnTimes), median(unzipTimes), stagedTree.bytes,
              "unzip -o ");
    ratioLine("Return x -o+ (files deleted)", median(returnDeletedTimes), median(unzipDeletedTimes),
              stagedTree.bytes, "unzip -o ");
    benchkit::summaryRow(QStringLiteral("Return into a full copy (46 archives at once)"), median(returnTimes),
                         QStringLiteral("unzip -o"), median(unzipTimes), QStringLiteral("ms"),
                         QStringLiteral("<= 1.2"));
    benchkit::summaryRow(QStringLiteral("Return after Delete"), median(returnDeletedTimes),
                         QStringLiteral("unzip -o"), median(unzipDeletedTimes), QStringLiteral("ms"),
                         QStringLiteral("<= 1.0"));
    // The window's limit is the baseline here: a ratio above 1 means it froze for longer.
    benchkit::summaryRow(
        QStringLiteral("Backup, longest freeze of the window (of %1 ms in all)").arg(backupMs, 0, 'f', 0),
        backupFreezeMs, QStringLiteral("limit"), 50, QStringLiteral("ms"),
        QStringLiteral("<= 1.0 (never frozen > 50 ms)"));
    return 0;
}
