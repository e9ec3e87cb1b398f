// Delete and Calculate of the main window, and the guard on the firmware folder.
#include "app/LineListModel.h"
#include "app/Unit1.h"
#include "commands/ActionLog.h"
#include "commands/Collect.h"
#include "commands/Delete.h"
#include "commands/Firmware.h"
#include "commands/FirmwareLock.h"
#include "platform/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

// Takes the firmware folder from the edit box at the moment of the call. Commands that need one
// folder throughout keep the result in a local instead of calling this again.
commands::Locations TForm1::locations() const {
    commands::Locations where = commands::programLocations();
    where.firmware = Edit1->text();
    return where;
}

// Shows the message for an unusable folder itself, so callers simply return on false.
bool TForm1::firmwareFolderUsable() {
    const QString firmware = Edit1->text();
    switch (commands::checkFirmwareFolder(firmware)) {
    case commands::FirmwareCheck::Usable:
        return true;
    case commands::FirmwareCheck::Empty:
        platform::dialogs().error(MsgNoPath);
        return false;
    case commands::FirmwareCheck::Missing:
        platform::dialogs().error(MsgFirmwareMissing.arg(firmware));
        return false;
    case commands::FirmwareCheck::NotAFolder:
        platform::dialogs().error(MsgFirmwareNotFolder.arg(firmware));
        return false;
    case commands::FirmwareCheck::NotExact:
        platform::dialogs().error(commands::notExactMessage(firmware));
        return false;
    }
    // Each listed value returns inside the switch; a value outside them counts as unusable.
    return false;
}

// Returns the lock even when it was not obtained, after showing why. The caller must test held()
// before touching the firmware.
commands::FirmwareLock TForm1::lockFirmware(const commands::Locations& where, const QString& command) {
    commands::FirmwareLock lock = commands::FirmwareLock::take(where, command);
    if (!lock.held())
        platform::dialogs().error(lock.message(where.firmware));
    return lock;
}

void TForm1::Button2Click() {
    if (!firmwareFolderUsable())
        return;
    // The estimate measures the selection, not the removal list. A list file that cannot be
    // read ends the command before Label4 changes.
    const commands::MeasureReport report = commands::measureSelected(locations(), *this);
    // The entries gathered so far are kept even when the measuring failed, as this comes before
    // the throw.
    Memo3 = report.entries;
    if (report.failure)
        throw *report.failure;
    Label4->setText(LblWillBeFreed + QLatin1Char(' ') + report.megabytes(QLocale::system().decimalPoint()) +
                    QStringLiteral(" MB"));
    Label4->adjustSize();
}

// Delete works in a fixed order: list and folder checks, lock, guard search, question, deletion,
// log, marks, closing box. Each return before the deletion leaves the firmware files as they were.
void TForm1::SpeedButton4Click() {
    // The list is tested before the path: with both empty only MsgListEmpty shows.
    if (ListBox1Lines->lines().isEmpty()) {
        platform::dialogs().error(MsgListEmpty);
        return;
    }
    if (!firmwareFolderUsable())
        return;
    const commands::Locations where = locations();
    // This local lives until the method returns, so the same lock spans the search, the question
    // and the deletion.
    const commands::FirmwareLock lock = lockFirmware(where, QStringLiteral("Delete"));
    if (!lock.held())
        return;
    const commands::ItemSet ticked = commands::ItemSet::copyOf(*this);
    const QStringList& lines = ListBox1Lines->lines();
    // Files other programs need: one question before anything is deleted.
    const commands::GuardReport guard = commands::findProtected(where, lines, ticked);
    // Without a complete answer on which files are protected, nothing is deleted.
    if (guard.failure)
        throw *guard.failure;
    // Keep applies when no file is protected and also when the default button is chosen. Only the
    // second button switches to Delete.
    commands::ProtectedChoice choice = commands::ProtectedChoice::Keep;
    if (!guard.files.isEmpty()) {
        switch (platform::dialogs().warningChoice(protectedFilesText(guard.files), BtnKeepProtected,
                                                  BtnDeleteProtected, BtnCancel)) {
        case platform::Dialogs::Choice::Default:
            break;
        case platform::Dialogs::Choice::Other:
            choice = commands::ProtectedChoice::Delete;
            break;
        case platform::Dialogs::Choice::Cancel:
            return;
        }
    }
    // Created after the question, so a cancelled Delete never begins a log record.
    commands::CommandRecord record(where, QStringLiteral("Delete"), ticked);
    const commands::DeleteReport report = commands::deleteListed(where, lines, ticked, guard, choice);
    const auto logFailure = record.finish(report);
    showProtectedLinesAfterDelete(guard); // deleted files are no longer the firmware's
    // A failure of the whole command shows only its own message; the counts and per-file failures
    // below are for a run that got through.
    if (report.failure) {
        closingBox(report.failure->message(), true, logFailure);
        return;
    }
    // The text on kept files goes into both outcomes: it is shown as it is after a clean run, and
    // handed to describeFailures() otherwise.
    QString done = MsgDone;
    if (!report.protectedKept.isEmpty())
        done += QStringLiteral("\n\n") + MsgProtectedKept.arg(report.protectedKept.size());
    if (report.clean())
        closingBox(done, false, logFailure);
    else
        closingBox(firmwaretree::describeFailures(report, done, Edit1->text()), true, logFailure);
}

// Shows one box for the end of a command. A log failure takes precedence: even a successful
// command then ends in an error box, with its own text first and the log's reason below.
void TForm1::closingBox(const QString& text, bool failed,
                        const std::optional<platform::FileError>& logFailure) {
    if (logFailure)
        platform::dialogs().error(text + QStringLiteral("\n\n") + MsgLogNotWritten + QLatin1Char('\n') +
                                  logFailure->message());
    else if (failed)
        platform::dialogs().error(text);
    else
        platform::dialogs().information(text);
}
