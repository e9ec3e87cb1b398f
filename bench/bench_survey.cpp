// The survey against one plain walk of the same tree: `romsweep-cli survey` as a process and
// the survey operation in this process, beside `find FIRMWARE -printf '%s\n'`, which reads
// every folder and stats every entry once. The survey reads the lists, resolves every listed
// path and walks the tree; its goal is at most 1.5 times the walk.
//
//   bench_survey [--sisdel DIR] [--filler N] [--runs N]
#include "BenchKit.h"
#include "commands/Survey.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using benchkit::fail;

// Runs a program with its output thrown away; fails the benchmark unless it succeeds.
void runQuietly(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("%1 %2 failed").arg(program, arguments.join(QLatin1Char(' '))));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const benchkit::Options options = benchkit::parseOptions(5);
    QTemporaryDir work;
    const QString firmware = work.filePath(QStringLiteral("fw"));
    benchkit::makeDemoFirmware(options, firmware, 1, true);

    commands::Locations where;
    where.firmware = firmware;
    where.lists = options.sisdel;
    const commands::SurveyReport report = commands::surveyFirmware(where);
    if (!report.failures.isEmpty())
        fail(report.failures.first().message());
    qsizetype lines = 0;
    for (const commands::ItemContents& item : report.items)
        lines += item.files.size() + item.stale.size();

    const double find = benchkit::medianMs(options.runs, [&] {
        runQuietly(QStringLiteral("find"), {firmware, QStringLiteral("-printf"), QStringLiteral("%s\\n")});
    });
    const double cli = benchkit::medianMs(options.runs, [&] {
        runQuietly(QStringLiteral(ROMSWEEP_CLI), {QStringLiteral("--quiet"), QStringLiteral("--lists"),
                                                  options.sisdel, QStringLiteral("survey"), firmware});
    });
    const double core = benchkit::medianMs(options.runs, [&] { commands::surveyFirmware(where); });

    benchkit::out() << QString::asprintf(
        "survey   %lld files, %d languages, %lld files and stale lines of the items, %lld unknown "
        "applications; median of %d runs\n"
        "         cli %8.2f ms  in-process %8.2f ms  find -printf %8.2f ms  cli/find %5.2f  "
        "in-process/find %5.2f\n",
        static_cast<long long>(report.files), int(report.languages.size()), static_cast<long long>(lines),
        static_cast<long long>(report.unknownApplications.size()), options.runs, cli, core, find, cli / find,
        core / find);
    benchkit::summaryRow(QStringLiteral("romsweep-cli survey"), cli, QStringLiteral("find -printf %s"), find,
                         QStringLiteral("ms"), QStringLiteral("<= 1.5"));
    return 0;
}
