// Figures for romsweep-cli on a large firmware with every catalogue item, in one run: each
// command as a process, beside the main window's handler for the same command and a bare
// baseline of plain system calls or stock programs on the same files, as ratios.
//   scan     `scan`           CheckApps                  one stat() of every fixed-list path
//   list     `list --all`     Add                        one stat() of every listed path
//   measure  `measure --all`  Calculate                  one stat() of every listed path
//   delete   `delete --all`   Delete after Add           unlink() of the listed files
//   backup   `backup --all`   Backup, until it has ended `zip -q -@` of the listed files
//   restore  `restore --all`  Return, until it has ended `unzip -o -q` of that archive
// The command line's time includes starting its process. Delete, Backup and Return each work
// on a fresh copy of the firmware, made outside the timing; restore goes into a copy that
// Delete has stripped.
//
//   bench_cli [--sisdel DIR] [--filler N] [--runs N] [--size-kib N]
#include "BenchKit.h"
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "catalogue/Catalogue.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using benchkit::elapsedMs;
using benchkit::fail;
using benchkit::median;
using Kind = testkit::ScriptedDialogs::Kind;
QTextStream& out = benchkit::out();

struct Figures {
    std::vector<double> cli, window, baseline;
};

void report(const char* what, const Figures& figures, qsizetype entries, const char* baseline) {
    const double cli = median(figures.cli), window = median(figures.window), bare = median(figures.baseline);
    out << QString::asprintf("%-8s %7lld entries  cli %9.2f ms  window %9.2f ms  %-6s %9.2f ms  "
                             "cli/window %5.2f  cli/%s %7.2f\n",
                             what, static_cast<long long>(entries), cli, window, baseline, bare, cli / window,
                             baseline, cli / bare);
    out.flush();
    // The command line runs the window's operations, so beyond its process start it should
    // cost what the window's handler costs.
    benchkit::summaryRow(QStringLiteral("romsweep-cli ") + QLatin1String(what), cli,
                         QStringLiteral("the window's handler"), window, QStringLiteral("ms"),
                         QStringLiteral("~1 plus process start"));
}

// Runs a program in `folder`, `input` on its standard input; fails the benchmark unless it
// ends with code 0. Returns its standard output.
QByteArray runIn(const QString& folder, const QString& program, const QStringList& arguments,
                 const QByteArray& input = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        fail(QStringLiteral("%1 %2 failed: %3")
                 .arg(program, arguments.join(QLatin1Char(' ')),
                      QString::fromLocal8Bit(process.readAllStandardError())));
    return process.readAllStandardOutput();
}

long statAll(const std::vector<QByteArray>& paths) {
    long found = 0;
    struct stat info;
    for (const QByteArray& path : paths)
        found += ::stat(path.constData(), &info) == 0;
    return found;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int sizeKib = 4;
    const benchkit::Options options =
        benchkit::parseOptions(1, {{"--size-kib", [&](const QString& value) { sizeKib = value.toInt(); }}});
    const int runs = options.runs;

    QTemporaryDir work;
    auto at = [&](const QString& name) { return work.filePath(name); };
    const QString master = at(QStringLiteral("fw"));
    benchkit::makeDemoFirmware(options, master, sizeKib, true);

    // The current folder holds SISDel/ and back/ for both; each has a program folder of its
    // own with the archiver beside it, where it stages.
    const QString current = at(QStringLiteral("cwd"));
    const QString cliExe = at(QStringLiteral("exe-cli"));
    const QString windowExe = at(QStringLiteral("exe-window"));
    for (const QString& folder : {current, cliExe, windowExe})
        QDir().mkpath(folder);
    const QString cli = cliExe + QStringLiteral("/romsweep-cli");
    if (!QFile::link(options.sisdel, current + QStringLiteral("/SISDel")) ||
        !QFile::copy(QStringLiteral(ROMSWEEP_CLI), cli) ||
        !QFile::setPermissions(cli, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !QFile::link(QStringLiteral(ROMSWEEP_ARCHIVER), cliExe + QStringLiteral("/romsweep-archiver")) ||
        !QFile::link(QStringLiteral(ROMSWEEP_ARCHIVER), windowExe + QStringLiteral("/romsweep-archiver")))
        fail(QStringLiteral("cannot lay out the program folders in ") + work.path());
    testkit::installGuardTables(cliExe);
    testkit::installGuardTables(windowExe);
    QDir::setCurrent(current);
    platform::setExecutableFolderForTesting(windowExe);
    const QString back = current + QStringLiteral("/back");
    const QString copy = at(QStringLiteral("copy"));

    testkit::ScriptedDialogs dialogs;
    platform::setDialogs(&dialogs);
    TForm1 form;
    form.MsgDone = QStringLiteral("Done!");
    form.LblWillBeFreed = QStringLiteral("Will be freed:");
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        form.setTicked(item.checkBox, true);
    auto windowOk = [&](const char* what) {
        const QStringList errors = dialogs.texts(Kind::Error);
        if (!errors.isEmpty())
            fail(QStringLiteral("%1 showed: %2").arg(QLatin1String(what), errors.join(QStringLiteral("; "))));
        dialogs.reset();
    };
    auto add = [&](const QString& firmware) {
        form.Edit1->setText(firmware);
        form.ListBox1Lines->clear();
        dialogs.answerOkCancel(true);
        dialogs.answerOkCancel(true);
        form.SpeedButton5Click();
        windowOk("Add");
    };
    auto runCli = [&](const QStringList& arguments) {
        return runIn(current, cli, QStringList{QStringLiteral("--quiet")} + arguments);
    };
    const QStringList all{QStringLiteral("--all")};

    // The listed paths by their real names, and the fixed-list paths, for the baselines.
    const QStringList listed =
        QString::fromLocal8Bit(runIn(current, cli, QStringList{QStringLiteral("list"), master} + all))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::vector<QByteArray> realListed, fixedListed;
    QStringList relativeFiles; // firmware-relative, for zip
    {
        platform::PathResolver resolver;
        for (const QString& line : listed) {
            const QString path = line.section(QLatin1Char('\t'), 0, 0); // without a protected mark
            const QString real = resolver.resolve(path);
            realListed.push_back(QFile::encodeName(real.isEmpty() ? path : real));
            if (!real.isEmpty() && resolver.isFile(real))
                relativeFiles.append(real.mid(master.size() + 1));
        }
        for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
            for (const QString& line :
                 platform::readTextLines(platform::toNative(benchkit::sv(item.fixedList))))
                if (!line.isEmpty()) {
                    const QString real = resolver.resolve(master + line);
                    fixedListed.push_back(QFile::encodeName(real.isEmpty() ? master + line : real));
                }
    }
    relativeFiles.removeDuplicates();
    out << "firmware " << master << ": " << benchkit::treeOf(master).files << " files, " << listed.size()
        << " listed (" << relativeFiles.size() << " distinct files); every item; median of " << runs
        << " runs\n";

    Figures scan, list, measure, deletion, backup, restore;
    for (int run = 0; run < runs; ++run) {
        scan.cli.push_back(elapsedMs([&] { runCli({QStringLiteral("scan"), master}); }));
        form.Edit1->setText(master);
        scan.window.push_back(elapsedMs([&] { form.CheckApps(); }));
        windowOk("the scan");
        scan.baseline.push_back(elapsedMs([&] { statAll(fixedListed); }));

        list.cli.push_back(elapsedMs([&] { runCli(QStringList{QStringLiteral("list"), master} + all); }));
        list.window.push_back(elapsedMs([&] { add(master); }));
        list.baseline.push_back(elapsedMs([&] { statAll(realListed); }));

        measure.cli.push_back(elapsedMs([&] {
            runCli(QStringList{QStringLiteral("measure"), master} + all);
        }));
        form.Edit1->setText(master);
        measure.window.push_back(elapsedMs([&] { form.Button2Click(); }));
        windowOk("Calculate");
        measure.baseline.push_back(elapsedMs([&] { statAll(realListed); }));

        // Backup of the master, each into an empty back/.
        benchkit::removeTree(back);
        backup.cli.push_back(elapsedMs([&] { runCli(QStringList{QStringLiteral("backup"), master} + all); }));
        benchkit::removeTree(back);
        form.Edit1->setText(master);
        backup.window.push_back(elapsedMs([&] {
            form.Button4Click();
            form.waitForCommand();
        }));
        windowOk("Backup");
        const QString zip = at(QStringLiteral("baseline.zip"));
        QFile::remove(zip);
        const QByteArray names = relativeFiles.join(QLatin1Char('\n')).toLocal8Bit() + '\n';
        backup.baseline.push_back(elapsedMs([&] {
            runIn(master, QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-@"), zip}, names);
        }));

        // Delete, each on a fresh copy.
        benchkit::freshCopy(master, copy);
        // Both delete the whole list, files other programs need included.
        deletion.cli.push_back(elapsedMs([&] {
            runCli(QStringList{QStringLiteral("delete"), QStringLiteral("--delete-protected"), copy} + all);
        }));
        const QString stripped = at(QStringLiteral("stripped"));
        benchkit::removeTree(stripped);
        if (!QDir().rename(copy, stripped))
            fail(QStringLiteral("cannot keep the stripped copy"));
        benchkit::freshCopy(master, copy);
        add(copy);
        dialogs.answerChoice(testkit::ScriptedDialogs::Choice::Other);
        deletion.window.push_back(elapsedMs([&] { form.SpeedButton4Click(); }));
        windowOk("Delete");
        benchkit::freshCopy(master, copy);
        std::vector<QByteArray> files;
        for (const QString& relative : std::as_const(relativeFiles))
            files.push_back(QFile::encodeName(copy + QLatin1Char('/') + relative));
        deletion.baseline.push_back(elapsedMs([&] {
            for (const QByteArray& file : files)
                ::unlink(file.constData());
        }));

        // Restore from the window's archives, each into a fresh copy of the stripped firmware.
        benchkit::freshCopy(stripped, copy);
        restore.cli.push_back(elapsedMs([&] { runCli(QStringList{QStringLiteral("restore"), copy} + all); }));
        benchkit::freshCopy(stripped, copy);
        form.Edit1->setText(copy);
        restore.window.push_back(elapsedMs([&] {
            form.Button1Click();
            form.waitForCommand();
        }));
        windowOk("Return");
        benchkit::freshCopy(stripped, copy);
        restore.baseline.push_back(elapsedMs([&] {
            runIn(copy, QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), zip});
        }));
    }
    report("scan", scan, qsizetype(fixedListed.size()), "stat");
    report("list", list, listed.size(), "stat");
    report("measure", measure, listed.size(), "stat");
    report("delete", deletion, listed.size(), "unlink");
    report("backup", backup, relativeFiles.size(), "zip");
    report("restore", restore, relativeFiles.size(), "unzip");
    return 0;
}
