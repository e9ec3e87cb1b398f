// Figures for the list side on a large firmware: the presence scan, Add (into the removal
// list's model) and the collection walk of Calculate, each against a baseline that stats
// every listed path once.
//
//   bench_lists [--sisdel DIR] [--firmware DIR] [--filler N] [--runs N] [--only scan|add|measure]
//
// Without --firmware a demo firmware is written into a temporary folder by make-demo-firmware
// from the SISDel lists: every catalogue item, all 110 language codes, N filler files, and
// every third listed file name in another letter case.
#include "BenchKit.h"
#include "app/LineListModel.h"
#include "catalogue/Catalogue.h"
#include "commands/Scan.h"
#include "lists/Collect.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace {

using benchkit::medianMs;
using benchkit::sv;
QTextStream& out = benchkit::out();

struct AllTicked : catalogue::Selection {
    bool isTicked(int) const override { return true; }
    void setTicked(int, bool) override {}
};

// The baseline: one plain stat() of each path, the paths encoded beforehand.
double statBaselineMs(int runs, const QStringList& nativePaths) {
    std::vector<QByteArray> encoded;
    encoded.reserve(std::size_t(nativePaths.size()));
    for (const QString& path : nativePaths)
        encoded.push_back(QFile::encodeName(path));
    volatile long found = 0;
    return medianMs(runs, [&] {
        long hits = 0;
        struct stat info;
        for (const QByteArray& path : encoded)
            hits += ::stat(path.constData(), &info) == 0;
        found = hits;
    });
}

void report(const char* what, double ms, qsizetype entries, double baselineMs) {
    out << QString::asprintf("%-22s %9.2f ms %8lld entries   baseline %8.2f ms   ratio %5.2f\n", what, ms,
                             static_cast<long long>(entries), baselineMs, ms / baselineMs);
    out.flush();
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString firmware;
    QString only;
    const benchkit::Options options =
        benchkit::parseOptions(7, {{"--firmware", [&](const QString& value) { firmware = value; }},
                                   {"--only", [&](const QString& value) { only = value; }}});
    const QString& sisdel = options.sisdel;
    const int runs = options.runs;

    QTemporaryDir work;
    if (firmware.isEmpty()) {
        firmware = work.filePath(QStringLiteral("fw"));
        benchkit::makeDemoFirmware(options, firmware, 0, false);
    }
    firmware = QDir(firmware).absolutePath();
    // The lists are found through the current folder, as in the program.
    QDir::setCurrent(QFileInfo(sisdel).absolutePath());

    out << "firmware " << firmware << ": " << benchkit::treeOf(firmware).files << " files; lists " << sisdel
        << "; median of " << runs << " runs\n";

    AllTicked selection;

    auto wanted = [&](const char* part) { return only.isEmpty() || only == QLatin1String(part); };

    // Presence scan. Its baseline stats every line of every fixed list once.
    QStringList scanPaths;
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        for (const QString& line : lists::readListFile(sv(item.fixedList)))
            scanPaths.append(platform::toNative(firmware + line));
    if (wanted("scan")) {
        commands::Locations where;
        where.firmware = firmware;
        where.lists = sisdel;
        int ticked = 0;
        const double scanMs = medianMs(runs, [&] { ticked = commands::scanPresence(where).found().size(); });
        out << "presence scan ticked " << ticked << " of 46 items\n";
        report("presence scan", scanMs, scanPaths.size(), statBaselineMs(runs, scanPaths));
    }

    // Add: the walk in cmList and the rows into the removal list's model, shown in a list view.
    if (wanted("add")) {
        QListView view;
        view.setUniformItemSizes(true);
        qsizetype added = 0;
        QStringList addedRows;
        const double addMs = medianMs(runs, [&] {
            auto* model = new LineListModel(&view);
            view.setModel(model);
            QStringList rows;
            lists::Collector(firmware, lists::listTargets(&rows)).CollectSelected(selection, lists::cmList);
            model->appendLines(rows);
            added = model->rowCount();
            view.setModel(nullptr);
            addedRows = rows;
            delete model;
        });
        report("Add (into the list)", addMs, added, statBaselineMs(runs, addedRows));
    }

    // The collection walk of Calculate.
    if (wanted("measure")) {
        QStringList memo3;
        const double measureMs = medianMs(runs, [&] {
            memo3.clear();
            lists::Collector(firmware, lists::memoTargets(&memo3))
                .CollectSelected(selection, lists::cmMeasure);
        });
        report("Calculate walk", measureMs, memo3.size(), statBaselineMs(runs, memo3));
    }
    return 0;
}
