// Delete and Calculate of the main window.
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "lists/Collect.h"
#include "lists/Estimate.h"
#include "ops/Delete.h"
#include "platform/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

void TForm1::Button2Click() {
    const QString firmware = Edit1->text();
    if (firmware.isEmpty()) {
        platform::dialogs().error(MsgNoPath);
        return;
    }
    Memo3.clear();
    // The estimate measures the selection, not the removal list. A list file that cannot be
    // read ends the command here, before Label4 changes.
    lists::Collector collector(firmware, {&Memo3, nullptr, {}});
    collector.CollectSelected(*this, lists::cmMeasure);
    const double total = lists::totalSize(Memo3, collector.resolver());
    const QString megabytes = lists::formatMegabytes(total / 1024 / 1024, QLocale::system().decimalPoint());
    Label4->setText(LblWillBeFreed + QLatin1Char(' ') + megabytes + QStringLiteral(" MB"));
    Label4->adjustSize();
}

void TForm1::SpeedButton4Click() {
    // The list is tested before the path: with both empty only MsgListEmpty shows.
    if (ListBox1Lines->lines().isEmpty()) {
        platform::dialogs().error(MsgListEmpty);
        return;
    }
    const QString firmware = Edit1->text();
    if (firmware.isEmpty()) {
        platform::dialogs().error(MsgNoPath);
        return;
    }
    const ops::DeleteReport report = ops::DeleteListed(ListBox1Lines->lines(), firmware, *this);
    if (report.clean())
        platform::dialogs().information(MsgDone);
    else
        platform::dialogs().error(ops::describeFailures(report, MsgDone, firmware));
}
