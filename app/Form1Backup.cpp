// Backup and Return of the main window.
#include "app/Unit1.h"

#include "lists/Collect.h"
#include "ops/Backup.h"
#include "ops/Restore.h"
#include "platform/Dialogs.h"
#include "platform/ProgramLauncher.h"

#include <QLineEdit>

void TForm1::Button4Click() {
    const QString firmware = Edit1->text();
    if (firmware.isEmpty()) {
        platform::dialogs().error(MsgNoPath);
        return;
    }
    Memo3.clear();
    lists::Collector* collector = nullptr;
    lists::Collector walk(firmware, {&Memo3, nullptr, [&](const QString& archiveName) {
                                         ops::BackupItem(archiveName, Memo3, firmware, collector->resolver(),
                                                         *Archivers);
                                     }});
    collector = &walk;
    walk.CollectSelected(*this, lists::cmBackup);
    platform::dialogs().information(MsgDone);
}

void TForm1::Button1Click() {
    const QString firmware = Edit1->text();
    if (firmware.isEmpty()) {
        platform::dialogs().error(MsgNoPath);
        return;
    }
    ops::RestoreSelected(*this, firmware, MsgPackageNotFound, platform::dialogs(), *Archivers);
    platform::dialogs().information(MsgDone);
}
