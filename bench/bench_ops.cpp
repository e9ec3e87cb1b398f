// Figures for Delete and Calculate on a large firmware with every catalogue item ticked, run
// through the main window's handlers:
//   Delete    against plain unlink() of the same files, and against the floor of a durable
//             delete: the same unlinks plus one fdatasync() of a small file in the same file
//             system, which commits the journal of every unlink just made (Delete's log record
//             pays that). Each on its own fresh copy of the firmware (the copies are made
//             outside the timing);
//   Calculate against one plain stat() of each file it measures, by its real name.
//
//   bench_ops [--sisdel DIR] [--filler N] [--runs N]
//
// The firmware is written into a temporary folder by make-demo-firmware from the SISDel
// lists: every catalogue item, all 110 language codes, N filler files, and every third listed
// file name in another letter case.
#include "BenchKit.h"
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "catalogue/Catalogue.h"
#include "lists/Collect.h"
#include "firmwaretree/RemoveFolder.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "support/AppForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using benchkit::elapsedMs;
using benchkit::median;
QTextStream& out = benchkit::out();

void report(const char* what, double ms, qsizetype entries, double baselineMs, const char* baseline) {
    out << QString::asprintf("%-10s %9.2f ms %8lld entries   %-16s %8.2f ms   ratio %5.2f\n", what, ms,
                             static_cast<long long>(entries), baseline, baselineMs, ms / baselineMs);
    out.flush();
}

// The listed files of the ticked items in `firmware`, by their real names, resolved here so
// the baselines time the system calls alone.
std::vector<QByteArray> realNames(TForm1& form, const QString& firmware) {
    QStringList rows;
    lists::Collector(firmware, lists::listTargets(&rows)).CollectSelected(form, lists::cmList);
    platform::PathResolver resolver;
    std::vector<QByteArray> files;
    for (const QString& row : rows) {
        const QString actual = resolver.resolve(row);
        if (!actual.isEmpty())
            files.push_back(QFile::encodeName(actual));
    }
    return files;
}

// Appends `bytes` to the file and waits until they are on disk, as a durable log record is.
void appendSynced(const QByteArray& file, const QByteArray& bytes) {
    const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() ||
        ::fdatasync(fd) != 0)
        benchkit::fail(QStringLiteral("cannot write %1").arg(QFile::decodeName(file)));
    ::close(fd);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const benchkit::Options options = benchkit::parseOptions(5);
    const QString& sisdel = options.sisdel;
    const int runs = options.runs;

    QTemporaryDir work;
    const QString master = work.filePath(QStringLiteral("fw"));
    benchkit::makeDemoFirmware(options, master, 0, true);
    // The lists are found through the current folder, as in the program.
    QDir::setCurrent(QFileInfo(sisdel).absolutePath());

    // The program's folder, with the guard's tables beside it as in the ready-to-run folder.
    const QString programFolder = work.filePath(QStringLiteral("exe"));
    QDir().mkpath(programFolder);
    testkit::installGuardTables(programFolder);
    platform::setExecutableFolderForTesting(programFolder);

    testkit::ScriptedDialogs dialogs;
    platform::setDialogs(&dialogs);
    testkit::AppForms forms;
    TForm1& form = *forms.form1;
    form.MsgDone = QStringLiteral("Done!");
    form.LblWillBeFreed = QStringLiteral("Will be freed:");
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        form.setTicked(item.checkBox, true);

    out << "firmware " << master << ": " << benchkit::treeOf(master).files
        << " files, every item ticked; median of " << runs << " runs\n";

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
    benchkit::summaryRow(QStringLiteral("Calculate"), median(calculate),
                         QStringLiteral("plain stat of the real names"), median(statBaseline),
                         QStringLiteral("ms"), QStringLiteral("<= 1.2"));

    // Delete: the removal list as Add makes it, then the handler; the baseline unlinks the same
    // files by their real names, resolved beforehand.
    std::vector<double> deletion, unlinkBaseline, syncedBaseline;
    qsizetype listed = 0, unlinked = 0;
    bool clean = true;
    // The floor's small file lies in the firmware's file system, as the log beside the program
    // does here; one record of the size a command's head lines take.
    const QByteArray record = QFile::encodeName(work.filePath(QStringLiteral("floor.log")));
    const QByteArray logRecord(200, 'x');
    for (int i = 0; i < runs; ++i) {
        const QString copy = benchkit::freshCopy(master, work.filePath(QStringLiteral("copy%1").arg(3 * i)));
        QStringList rows;
        lists::Collector(copy, lists::listTargets(&rows)).CollectSelected(form, lists::cmList);
        listed = rows.size();
        form.ListBox1Lines->clear();
        form.ListBox1Lines->appendLines(rows);
        form.Edit1->setText(copy);
        dialogs.reset();
        // Listed files other programs need go too, so every run deletes the whole list.
        dialogs.answerChoice(testkit::ScriptedDialogs::Choice::Other);
        deletion.push_back(elapsedMs([&] { form.SpeedButton4Click(); }));
        clean =
            clean && dialogs.texts(testkit::ScriptedDialogs::Kind::Information) == QStringList{form.MsgDone};
        firmwaretree::RemoveFolder(copy);

        for (const bool durable : {false, true}) {
            const QString baselineCopy = benchkit::freshCopy(
                master, work.filePath(QStringLiteral("copy%1").arg(3 * i + 1 + int(durable))));
            const std::vector<QByteArray> files = realNames(form, baselineCopy);
            qsizetype gone = 0;
            (durable ? syncedBaseline : unlinkBaseline).push_back(elapsedMs([&] {
                for (const QByteArray& file : files)
                    gone += ::unlink(file.constData()) == 0;
                if (durable)
                    appendSynced(record, logRecord);
            }));
            unlinked = gone;
            firmwaretree::RemoveFolder(baselineCopy);
        }
    }
    out << "Delete went through " << listed << " lines and the fixed folders ("
        << (clean ? "Done" : "with failures") << "); the baselines unlinked " << unlinked
        << " files, the floor then appended " << logRecord.size() << " bytes to " << QFile::decodeName(record)
        << " and ran fdatasync on it\n";
    report("Delete", median(deletion), listed, median(unlinkBaseline), "unlink ");
    report("Delete", median(deletion), listed, median(syncedBaseline), "unlink+fdatasync");
    benchkit::summaryRow(QStringLiteral("Delete"), median(deletion), QStringLiteral("plain unlink"),
                         median(unlinkBaseline), QStringLiteral("ms"),
                         QStringLiteral("none (the floor is the next row)"));
    benchkit::summaryRow(QStringLiteral("Delete"), median(deletion),
                         QStringLiteral("unlink + one fdatasync (floor)"), median(syncedBaseline),
                         QStringLiteral("ms"), QStringLiteral("<= 1.2"));
    return 0;
}
