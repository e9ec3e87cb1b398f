// Figures for the presence scan and the per-item sizes on a large firmware:
//   scan alone      the scan operation, no window;
//   CheckApps       the window's scan as the user waits for it: the ticks, and the measuring
//                   walk started off the user-interface thread;
//   sizes shown     CheckApps until every found item's size is in its tooltip;
//   measuring walk  the walk alone, on the calling thread.
// The window gives control back within 1.5 times the scan alone when CheckApps / scan is at
// most 1.5; the sizes follow in the background.
//
//   bench_sizes [--sisdel DIR] [--filler N] [--runs N]
#include "BenchKit.h"
#include "app/Unit1.h"
#include "catalogue/Catalogue.h"
#include "commands/Collect.h"
#include "commands/Scan.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <vector>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const benchkit::Options options = benchkit::parseOptions(5);
    QTextStream& out = benchkit::out();
    QTemporaryDir work;
    const QString firmware = work.filePath(QStringLiteral("fw"));
    benchkit::makeDemoFirmware(options, firmware, 1, true);
    // The lists are found through the current folder, as in the program.
    QDir::setCurrent(QFileInfo(options.sisdel).absolutePath());

    testkit::ScriptedDialogs dialogs;
    platform::setDialogs(&dialogs);
    TForm1 form;
    form.HintItemFiles = QStringLiteral("%1 files, %2 MB");
    form.HintItemOneFile = QStringLiteral("%1 file, %2 MB");
    form.Edit1->setText(firmware);
    const commands::Locations where = form.locations();

    qsizetype found = 0;
    const double scan =
        benchkit::medianMs(options.runs, [&] { found = commands::scanPresence(where).found().size(); });
    // Each timed CheckApps returns with its walk still running; the walk ends outside the timing.
    std::vector<double> checkAppsRuns;
    form.CheckApps();
    form.waitForItemSizes();
    for (int i = 0; i < options.runs; ++i) {
        checkAppsRuns.push_back(benchkit::elapsedMs([&] { form.CheckApps(); }));
        form.waitForItemSizes();
    }
    const double checkApps = benchkit::median(checkAppsRuns);
    const double shown = benchkit::medianMs(options.runs, [&] {
        form.CheckApps();
        form.waitForItemSizes();
    });
    double bytes = 0;
    const double walk = benchkit::medianMs(options.runs, [&] {
        bytes = commands::measureSelected(where, commands::scanPresence(where).found()).totalBytes;
    });

    out << "firmware " << firmware << ": " << benchkit::treeOf(firmware).files << " files, " << found
        << " items found, " << QString::number(bytes / 1024 / 1024, 'f', 1)
        << " MB in their lists; median of " << options.runs << " runs\n";
    out << "tooltip of the first item: \""
        << form.CheckBox(catalogue::kCatalogue[0].checkBox)
               ->toolTip()
               .replace(QLatin1Char('\n'), QStringLiteral(" | "))
        << "\"\n";
    const auto line = [&](const char* what, double ms) {
        out << QString::asprintf("%-15s %9.2f ms   ratio to the scan alone %5.2f\n", what, ms, ms / scan);
    };
    line("scan alone", scan);
    line("CheckApps", checkApps);
    line("sizes shown", shown);
    line("measuring walk", walk);
    out << "the window returns within 1.5 times the scan alone: " << (checkApps <= 1.5 * scan ? "yes" : "no")
        << "\n";
    out.flush();
    return 0;
}
