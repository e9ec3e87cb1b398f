// Figures for the list side on a large firmware: the presence scan, Add (into the removal
// list's model) and the collection walk of Calculate, each against a baseline that stats
// every listed path once; and the memory a removal list of 100,000 entries holds (the
// window's Add of every item, repeated), against the bytes of its strings.
//
//   bench_lists [--sisdel DIR] [--firmware DIR] [--filler N] [--runs N]
//               [--only scan|add|measure|memory]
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
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <malloc.h>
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

// The bytes the allocator has handed out and not had back.
qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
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

    // Memory: the window's Add with every item ticked, repeated until the removal list holds
    // 100,000 entries; what the heap grew by against the bytes of the strings themselves.
    if (wanted("memory")) {
        constexpr qsizetype kEntries = 100'000;
        testkit::ScriptedDialogs dialogs;
        platform::setDialogs(&dialogs);
        testkit::AppForms forms;
        TForm1& form = *forms.form1;
        for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
            form.setTicked(item.checkBox, true);
        form.Edit1->setText(firmware);
        const qint64 before = heapInUse();
        int adds = 0;
        while (form.ListBox1Lines->rowCount() < kEntries) {
            dialogs.reset();
            dialogs.answerOkCancel(true); // keep the settings wizard
            dialogs.answerOkCancel(true); // keep the browser
            const int rows = form.ListBox1Lines->rowCount();
            form.SpeedButton5Click();
            ++adds;
            if (form.ListBox1Lines->rowCount() == rows)
                benchkit::fail(QStringLiteral("Add put nothing into the removal list"));
        }
        const qint64 held = heapInUse() - before;
        qint64 stringBytes = 0;
        for (const QString& line : form.ListBox1Lines->lines())
            stringBytes += line.size() * qint64(sizeof(QChar));
        const qsizetype entries = form.ListBox1Lines->rowCount();
        out << QString::asprintf("%-22s %8lld entries (%d Adds)   heap %10.1f MB   strings %10.1f MB   "
                                 "ratio %5.2f\n",
                                 "removal list memory", static_cast<long long>(entries), adds, held / 1e6,
                                 stringBytes / 1e6, double(held) / double(stringBytes));
        out.flush();
        benchkit::summaryRow(QStringLiteral("memory of a removal list of %1 entries").arg(entries),
                             held / 1e6, QStringLiteral("bytes of its strings"), stringBytes / 1e6,
                             QStringLiteral("MB"), QStringLiteral("< 3"));
        platform::setDialogs(nullptr);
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
