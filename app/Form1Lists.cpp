// Presence scan, select-all, Add and the removal-list commands of the main window.
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "catalogue/Catalogue.h"
#include "commands/Collect.h"
#include "commands/Scan.h"
#include "lists/Collect.h"
#include "platform/Dialogs.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>

namespace {

// The filter of the save and open dialogs; fixed, it does not follow the interface language.
QString listFileFilter() {
    return QStringLiteral("文本文件 (*.txt)|*.txt|APP(*.app)|*.app|所有文件 (*.*)|*.*");
}

// Runs a cmList expansion and puts what it gathered into the removal list in one block,
// also when it stopped with an error part-way.
template <class Expand>
void expandIntoList(LineListModel& list, const QString& firmwareFolder, Expand expand) {
    QStringList rows;
    lists::Collector collector(firmwareFolder, lists::listTargets(&rows));
    try {
        expand(collector);
    } catch (...) {
        list.appendLines(rows);
        throw;
    }
    list.appendLines(rows);
}

} // namespace

void TForm1::CheckBox9Click() {
    CheckBox(catalogue::kOptionBox)->setEnabled(CheckBox(catalogue::kOviMapsBox)->isChecked());
}

void TForm1::CheckBox29Click() {
    catalogue::SetAllChecks(*this, CheckBox(catalogue::kSelectAllBox)->isChecked());
}

void TForm1::CheckApps() {
    // Each box takes its new state in scan order; a list that cannot be read leaves its item
    // and the later ones as they were.
    const commands::ScanReport report = commands::scanPresence(locations());
    for (const commands::ItemPresence& presence : report.tested)
        setTicked(catalogue::kCatalogue[presence.item].checkBox, presence.present);
    measureItemSizes(report.found());
    if (report.failure)
        throw *report.failure;
}

// Save: writes the removal list as it stands, full paths, in the system code page.
void TForm1::SpeedButton1Click() {
    const QStringList& lines = ListBox1Lines->lines();
    if (lines.isEmpty())
        return;
    const platform::FileChoice choice = platform::dialogs().saveFile(listFileFilter());
    if (choice.path.isEmpty())
        return;
    QString path = choice.path;
    // The text-file choice gives a bare name its extension.
    if (choice.filterIndex == 0 && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    platform::writeAnsiLines(path, lines);
}

// Open: reads a list file and appends its lines, the firmware folder in front of each
// firmware-relative one.
void TForm1::SpeedButton2Click() {
    const platform::FileChoice choice = platform::dialogs().openFile(listFileFilter());
    if (choice.path.isEmpty())
        return;
    const auto marks = qScopeGuard([this] { showProtectedLines(); }); // also after a bad line
    expandIntoList(*ListBox1Lines, Edit1->text(),
                   [&](lists::Collector& collector) { collector.AddOpenedList(choice.path); });
}

void TForm1::SpeedButton3Click() {
    ListBox1Lines->clear();
}

// Add: two warnings, then the selection's files appended to the removal list.
void TForm1::SpeedButton5Click() {
    if (isTicked(catalogue::kSettingsWizardBox) && !platform::dialogs().errorOkCancel(MsgDeleteSetWiz))
        setTicked(catalogue::kSettingsWizardBox, false);
    if (isTicked(catalogue::kNokiaBrowserBox) && !platform::dialogs().errorOkCancel(MsgDeleteBrowser))
        setTicked(catalogue::kNokiaBrowserBox, false);
    const commands::CollectReport report = commands::collectSelected(locations(), *this);
    ListBox1Lines->appendLines(report.paths());
    showProtectedLines();
    if (report.failure)
        throw *report.failure;
}
