#pragma once
// What the benchmarks share: their options, the demo firmware, timing, copies of trees and
// running programs. Each benchmark keeps its own report lines.
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace benchkit {

// The one stream on stdout that every benchmark prints its figures to.
QTextStream& out();

// Ends the benchmark with exit code 1 after printing "<benchmark>: <message>" to stderr.
[[noreturn]] void fail(const QString& message);

QString sv(std::string_view text);

// The options every benchmark takes. sisdel is absolute and names an existing SISDel folder.
struct Options {
    QString sisdel;
    int filler = 36000;
    int runs = 1;
};

// A benchmark's own options beside --sisdel, --filler and --runs: name and what to do with
// the value.
using ExtraOptions = std::vector<std::pair<const char*, std::function<void(const QString&)>>>;

// Reads "--name value" pairs from the command line. An unknown option, a missing value or no
// SISDel folder ends the benchmark with exit code 2.
Options parseOptions(int defaultRuns, const ExtraOptions& extra = {});

// Writes the demo firmware into `folder` with make-demo-firmware: every catalogue item, all
// language codes, `filler` filler files, every third listed name in another letter case,
// files of 1 to `sizeKib` KiB (0: empty). The generator's summary line is printed only when
// `showSummary`. Fails when the generator does.
void makeDemoFirmware(const Options& options, const QString& folder, int sizeKib, bool showSummary);

// Runs a program with its output passed through; true when it ended with code 0.
bool run(const QString& program, const QStringList& arguments);
// The same, failing the benchmark when the program does not succeed.
void runOrFail(const QString& program, const QStringList& arguments);

// `to` as a fresh copy of `from` (cp -a), any older `to` removed first.
QString freshCopy(const QString& from, const QString& to);
void removeTree(const QString& folder);

struct Tree {
    qint64 files = 0;
    qint64 bytes = 0;
};
Tree treeOf(const QString& folder);

double median(std::vector<double> times);
double elapsedMs(const std::function<void()>& body);
// The median wall time of `runs` timed runs, after one untimed run that warms the caches.
double medianMs(int runs, const std::function<void()>& body);

// Drives a window command as a click does: `click` runs from the event loop, which then
// keeps turning until `done` holds (polled every few milliseconds). A probe timer measures
// the longest time the loop did not turn, which is how long the window was frozen.
struct EventLoopRun {
    double wallMs = 0;          // from the click until `done`
    double longestFreezeMs = 0; // the longest gap between two turns of the event loop
};
EventLoopRun runInEventLoop(const std::function<void()>& click, const std::function<bool()>& done);

// How many child processes of this benchmark run `program` (a path; links resolved).
int runningChildren(const QString& program);

// One line of the summary that tools/bench.sh gathers from every benchmark:
//   row: <what> | ours <v> <unit> | <baseline> <v> <unit> | ratio <r> | goal <goal>
void summaryRow(const QString& what, double ours, const QString& baseline, double baselineValue,
                const QString& unit, const QString& goal);

} // namespace benchkit
