// Figures for Delete and Calculate on a large firmware with every catalogue item ticked, run
// through the main window's handlers:
//   Delete    against plain unlink() of the same files, each on its own fresh copy of the
//             firmware (the copies are made outside the timing);
//   Calculate against one plain stat() of each file it measures, by its real name.
//
//   bench_ops [--sisdel DIR] [--filler N] [--runs N]
//
// The firmware is written into a temporary folder by make-demo-firmware from the SISDel
// lists: every catalogue item, all 110 language codes, N filler files, and every third listed
// file name in another letter case.
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "catalogue/Catalogue.h"
#include "lists/Collect.h"
#include "ops/RemoveFolder.h"
#include "platform/FileSystem.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QTextStream out(stdout);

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

void report(const char* what, double ms, qsizetype entries, double baselineMs, const char* baseline) {
    out << QString::asprintf("%-10s %9.2f ms %8lld entries   %s %8.2f ms   ratio %5.2f\n", what, ms,
                             static_cast<long long>(entries), baseline, baselineMs, ms / baselineMs);
    out.flush();
}

qsizetype countFiles(const QString& folder) {
    qsizetype n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(600'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A fresh copy of the firmware, made outside any timing.
QString freshCopy(const QString& master, const QString& work, int n) {
    const QString copy = work + QStringLiteral("/copy%1").arg(n);
    if (!run(QStringLiteral("cp"), {QStringLiteral("-a"), master, copy})) {
        std::fprintf(stderr, "cannot copy the firmware to %s\n", qPrintable(copy));
        std::exit(1);
    }
    return copy;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString sisdel = QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/SISDel");
    int filler = 36000;
    int runs = 5;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--sisdel"))
            sisdel = args[i + 1];
        else if (args[i] == QLatin1String("--filler"))
            filler = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    sisdel = QDir(sisdel).absolutePath();
    if (QDir(sisdel).dirName() != QLatin1String("SISDel") || !QDir(sisdel).exists()) {
        std::fprintf(stderr, "no SISDel folder at %s\n", qPrintable(sisdel));
        return 2;
    }

    QTemporaryDir work;
    const QString master = work.filePath(QStringLiteral("fw"));
    if (!run(QStringLiteral(ROMSWEEP_TOOLS_DIR "/make-demo-firmware"),
             {QStringLiteral("--lists"), sisdel, QStringLiteral("--out"), master, QStringLiteral("--items"),
              QStringLiteral("all"), QStringLiteral("--langs"), QStringLiteral("all"),
              QStringLiteral("--filler"), QString::number(filler), QStringLiteral("--recase-every"),
              QStringLiteral("3"), QStringLiteral("--size-kib"), QStringLiteral("0")})) {
        std::fprintf(stderr, "make-demo-firmware failed\n");
        return 1;
    }
    // The lists are found through the current folder, as in the program.
    QDir::setCurrent(QFileInfo(sisdel).absolutePath());

    platform::ScriptedDialogs dialogs;
    platform::setDialogs(&dialogs);
    TForm1 form;
    form.MsgDone = QStringLiteral("Done!");
    form.LblWillBeFreed = QStringLiteral("Will be freed:");
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        form.setTicked(item.checkBox, true);

    out << "firmware " << master << ": " << countFiles(master) << " files, every item ticked; median of "
        << runs << " runs\n";

    // Calculate: the walk, the sizes, the label.
    form.Edit1->setText(master);
    std::vector<double> calculate, statBaseline;
    form.Button2Click(); // warms the caches
    // The baseline stats the files by their real names, resolved beforehand.
    std::vector<QByteArray> measured;
    {
        platform::PathResolver resolver;
        for (const QString& path : form.Memo3) {
            const QString actual = resolver.resolve(path);
            measured.push_back(QFile::encodeName(actual.isEmpty() ? path : actual));
        }
    }
    for (int i = 0; i < runs; ++i) {
        calculate.push_back(elapsedMs([&] { form.Button2Click(); }));
        statBaseline.push_back(elapsedMs([&] {
            struct stat info;
            long found = 0;
            for (const QByteArray& path : measured)
                found += ::stat(path.constData(), &info) == 0;
            if (found < 0)
                std::abort();
        }));
    }
    out << "Calculate shows \"" << form.Label4->text() << "\"\n";
    report("Calculate", median(calculate), form.Memo3.size(), median(statBaseline), "stat   ");

    // Delete: the removal list as Add makes it, then the handler; the baseline unlinks the same
    // files by their real names, resolved beforehand.
    std::vector<double> deletion, unlinkBaseline;
    qsizetype listed = 0, unlinked = 0;
    bool clean = true;
    for (int i = 0; i < runs; ++i) {
        const QString copy = freshCopy(master, work.path(), 2 * i);
        QStringList rows;
        lists::Collector(copy, lists::listTargets(&rows)).CollectSelected(form, lists::cmList);
        listed = rows.size();
        form.ListBox1Lines->clear();
        form.ListBox1Lines->appendLines(rows);
        form.Edit1->setText(copy);
        dialogs.reset();
        deletion.push_back(elapsedMs([&] { form.SpeedButton4Click(); }));
        clean =
            clean && dialogs.texts(platform::ScriptedDialogs::Kind::Information) == QStringList{form.MsgDone};
        ops::RemoveFolder(copy);

        const QString baselineCopy = freshCopy(master, work.path(), 2 * i + 1);
        QStringList baselineRows;
        lists::Collector(baselineCopy, lists::listTargets(&baselineRows))
            .CollectSelected(form, lists::cmList);
        platform::PathResolver resolver;
        std::vector<QByteArray> files;
        for (const QString& row : baselineRows) {
            const QString actual = resolver.resolve(row);
            if (!actual.isEmpty())
                files.push_back(QFile::encodeName(actual));
        }
        qsizetype gone = 0;
        unlinkBaseline.push_back(elapsedMs([&] {
            for (const QByteArray& file : files)
                gone += ::unlink(file.constData()) == 0;
        }));
        unlinked = gone;
        ops::RemoveFolder(baselineCopy);
    }
    out << "Delete went through " << listed << " lines and the fixed folders ("
        << (clean ? "Done" : "with failures") << "); the baseline unlinked " << unlinked << " files\n";
    report("Delete", median(deletion), listed, median(unlinkBaseline), "unlink ");
    return 0;
}
