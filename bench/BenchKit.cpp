/*
 * Shared groundwork for the benchmarks: it reads options, prepares firmware trees, runs programs,
 * and measures and prints times. A benchmark parses its options first, and their SISDel path and
 * filler count go into the generator's command line. Setup steps end the whole process through one
 * failure function, so callers need not check results. Figures pass through a single buffered
 * stdout stream, which is flushed before a child program or an error message writes, to keep the
 * output in order.
 */
#include "BenchKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace benchkit {

namespace {
// Copies of a large firmware take a while on a slow disk.
constexpr int kProgramTimeoutMs = 1'800'000;
} // namespace

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

void fail(const QString& message) {
    out().flush();
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(message));
    std::exit(1);
}

QString sv(std::string_view text) {
    // The length is passed along because a string_view need not end in a null byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Options parseOptions(int defaultRuns, const ExtraOptions& extra) {
    Options options;
    options.sisdel = QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/SISDel");
    options.runs = defaultRuns;
    const QStringList args = QCoreApplication::arguments();
    // Index 0 is the program name, so names sit at odd indexes and values at even ones. With
    // "--runs 5 --filler", i reaches 3, finds no index 4 and exits with code 2.
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "option %s needs a value\n", qPrintable(args[i]));
            std::exit(2);
        }
        const QString& value = args[i + 1];
        if (args[i] == QLatin1String("--sisdel"))
            options.sisdel = value;
        else if (args[i] == QLatin1String("--filler"))
            options.filler = value.toInt();
        else if (args[i] == QLatin1String("--runs"))
            options.runs = std::max(1, value.toInt());
        else {
            // A benchmark's own options are looked up only after the three shared names, so it
            // cannot redefine those.
            const auto own = std::find_if(extra.begin(), extra.end(), [&](const auto& option) {
                return args[i] == QLatin1String(option.first);
            });
            if (own == extra.end()) {
                std::fprintf(stderr, "unknown option %s\n", qPrintable(args[i]));
                std::exit(2);
            }
            own->second(value);
        }
    }
    // Made absolute before use because a benchmark may change its current folder later, as
    // bench_archive does before it runs Backup.
    options.sisdel = QDir(options.sisdel).absolutePath();
    if (QDir(options.sisdel).dirName() != QLatin1String("SISDel") || !QDir(options.sisdel).exists()) {
        std::fprintf(stderr, "no SISDel folder at %s\n", qPrintable(options.sisdel));
        std::exit(2);
    }
    return options;
}

void makeDemoFirmware(const Options& options, const QString& folder, int sizeKib, bool showSummary) {
    QProcess make;
    // Only stderr is passed through; stdout stays captured, to be printed as the summary or quoted
    // in the failure message.
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    make.start(QStringLiteral(ROMSWEEP_TOOLS_DIR "/make-demo-firmware"),
               {QStringLiteral("--lists"), options.sisdel, QStringLiteral("--out"), folder,
                QStringLiteral("--items"), QStringLiteral("all"), QStringLiteral("--langs"),
                QStringLiteral("all"), QStringLiteral("--filler"), QString::number(options.filler),
                QStringLiteral("--recase-every"), QStringLiteral("3"), QStringLiteral("--size-kib"),
                QString::number(sizeKib)});
    const bool made = make.waitForFinished(kProgramTimeoutMs) && make.exitStatus() == QProcess::NormalExit &&
                      make.exitCode() == 0;
    const QString summary = QString::fromLocal8Bit(make.readAllStandardOutput());
    if (!made)
        fail(QStringLiteral("make-demo-firmware failed: ") + summary);
    if (showSummary) {
        out() << summary;
        out().flush();
    }
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(kProgramTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void runOrFail(const QString& program, const QStringList& arguments) {
    // The child writes to the same stdout, so figures still in the buffer would otherwise appear
    // after its output.
    out().flush();
    if (!run(program, arguments))
        fail(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed"));
}

QString freshCopy(const QString& from, const QString& to) {
    // If the target folder still existed, cp would place the copy inside it instead of making it
    // the copy.
    removeTree(to);
    runOrFail(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    return to;
}

void removeTree(const QString& folder) {
    if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively())
        fail(QStringLiteral("cannot remove ") + folder);
}

Tree treeOf(const QString& folder) {
    Tree tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++tree.files;
        tree.bytes += it.fileInfo().size();
    }
    return tree;
}

// The list must not be empty. For an even count this is the upper of the two middle values: 4
// times give index 2 after sorting.
double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double elapsedMs(const std::function<void()>& body) {
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The body must be repeatable: 3 runs call it four times.
double medianMs(int runs, const std::function<void()>& body) {
    body();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(elapsedMs(body));
    return median(std::move(times));
}

EventLoopRun runInEventLoop(const std::function<void()>& click, const std::function<bool()>& done) {
    constexpr qint64 kDonePollNs = 5'000'000;
    EventLoopRun result;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTurnNs = 0;
    qint64 lastPollNs = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The gap since the last turn counts as a freeze: turns at 10 ms and 47 ms give 37 ms.
        result.longestFreezeMs = std::max(result.longestFreezeMs, double(now - lastTurnNs) / 1e6);
        lastTurnNs = now;
        if (now - lastPollNs >= kDonePollNs) {
            lastPollNs = now;
            if (done())
                loop.quit();
        }
        // What done() took is the benchmark's, not the window's.
        lastTurnNs = clock.nsecsElapsed();
    });
    // The zero timer fires once the loop is running, so the clock starts with the click and leaves
    // out the loop's own start.
    QTimer::singleShot(0, &loop, [&] {
        clock.start();
        click();
        const qint64 now = clock.nsecsElapsed();
        // The click blocks the loop while it runs, so its whole duration is the first freeze; the
        // probe starts only afterwards.
        result.longestFreezeMs = std::max(result.longestFreezeMs, double(now) / 1e6);
        lastTurnNs = now;
        probe.start();
    });
    loop.exec();
    probe.stop();
    result.wallMs = double(clock.nsecsElapsed()) / 1e6;
    return result;
}

int runningChildren(const QString& program) {
    // The exe links in /proc name the real file, so the wanted path must have its links resolved
    // to compare equal.
    const QString wanted = QFileInfo(program).canonicalFilePath();
    const QString parent = QString::number(::getpid());
    int count = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        const QString proc = QStringLiteral("/proc/") + pid;
        // An ended child that is not reaped yet has no exe link and counts as ended.
        if (QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget() != wanted)
            continue;
        // A process can end between the listing and this open; it is then skipped.
        QFile status(proc + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(status.readAll());
        // The newlines on both sides make the match exact, so parent 12 does not match a line for
        // 123.
        if (text.contains(QStringLiteral("\nPPid:\t") + parent + QLatin1Char('\n')))
            ++count;
    }
    return count;
}

void summaryRow(const QString& what, double ours, const QString& baseline, double baselineValue,
                const QString& unit, const QString& goal) {
    // Each arg call fills the lowest markers left, so the order matters; the unit fills both %3.
    // Ours 150 against 100 prints ratio 1.50, and a baseline of zero or less prints 0.00 instead
    // of dividing.
    out() << QStringLiteral("row: %1 | ours %2 %3 | %4 %5 %3 | ratio %6 | goal %7\n")
                 .arg(what)
                 .arg(ours, 0, 'f', 1)
                 .arg(unit, baseline)
                 .arg(baselineValue, 0, 'f', 1)
                 .arg(baselineValue > 0 ? ours / baselineValue : 0.0, 0, 'f', 2)
                 .arg(goal);
    out().flush();
}

} // namespace benchkit
