#pragma once
// The main window: the catalogue of check boxes, the right-hand panel, the removal list and
// the firmware path row. Handlers check their guards, call one command of the core and show
// its report. TForm1 is split by concern over the Form1*.cpp files.
#include "catalogue/Selection.h"
#include "commands/BackupSummary.h"
#include "commands/Collect.h"
#include "commands/FirmwareLock.h"
#include "commands/Guard.h"
#include "commands/Locations.h"
#include "commands/Selection.h"
#include "platform/FileError.h"

#include <functional>

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QThread;
class QToolButton;
class LineListModel;
class ItemWindow;
namespace commands {
class CommandRun;
}
class TForm2;

// The width a check box needs to show its whole caption.
int captionWidth(const QCheckBox* box);

class TForm1 : public QWidget, public catalogue::Selection {
    Q_OBJECT
  public:
    // Whether the constructor fits the boxes to their design captions. The program's window
    // leaves that to FormShow: its language file replaces every caption and fits them then, and
    // measuring captions that are never shown costs start-up some 5 M instructions.
    enum class DesignCaptions { Fitted, LeftForFormShow };
    explicit TForm1(QWidget* parent = nullptr, DesignCaptions captions = DesignCaptions::Fitted);
    ~TForm1() override;

    // Start-up after both forms exist: runs FormShow with the process's arguments, then
    // centres the window on the desktop and shows it. With a firmware folder on the command
    // line, FormShown follows once the window has been painted: what it does changes nothing
    // in the window's first look but the ticks, and need not hold the window back.
    void showMainWindow(const QStringList& arguments);
    // Whether showMainWindow has left FormShown to follow and it has not run yet.
    bool startUpPending() const { return m_shownPending || m_shownQueued; }
    void setForm2(TForm2* form2) { m_form2 = form2; }

    // Handlers and operations, named after the controls that raise them.
    void FormCreate();
    // Before the window shows: the interface language, and the firmware folder of the command
    // line into the path field. Without one, the unfinished commands are named and the path
    // dialog asks for the folder (its OK runs the presence scan). Returns whether FormShown is
    // still to run.
    bool FormShow(const QStringList& arguments);
    // With the folder from the command line: the unfinished commands named, then the presence
    // scan.
    void FormShown();
    void FormClose();
    void SpeedButton6Click(); // collapse / expand toggle
    void Button3Click();      // "..." beside the path field
    void ComboBox1Change();
    void Button1Click();      // Return
    void Button2Click();      // Calculate
    void Button4Click();      // Backup
    void CheckBox9Click();    // OVI Maps option rule
    void CheckBox29Click();   // select all
    void SpeedButton1Click(); // Save list
    void SpeedButton2Click(); // Open list
    void SpeedButton3Click(); // Clear list
    void SpeedButton4Click(); // Delete
    void SpeedButton5Click(); // Add
    void CheckApps();
    void Lang();
    // One box naming each Delete, Backup and Return the log shows unfinished.
    void warnOfUnfinishedCommands();
    QString OpenFolderDlg();
    // Widens a check box beyond its design width only where its caption would be clipped,
    // never past the separator that ends its column. Call after captions change.
    void fitCheckBoxCaptions();

    // catalogue::Selection over the check boxes.
    bool isTicked(int checkBox) const override;
    void setTicked(int checkBox, bool ticked) override;

    // The controls, by their designer numbers.
    QCheckBox* CheckBox(int n) const { return m_checkBoxes.at(n); }
    bool PanelExpanded = true;
    QStringList Memo3; // work list of estimate and backup
    QString MsgNoPath, MsgPackageNotFound, MsgDone, MsgListEmpty, MsgDeleteSetWiz, MsgDeleteBrowser,
        LblWillBeFreed, MsgSpecifyDirectory, MsgFirmwareMissing, MsgFirmwareNotFolder, HintItemFiles,
        HintItemOneFile, MsgLogNotWritten, MsgProtectedFiles, MsgProtectedNeededBy, MsgAndMore,
        MsgProtectedQuestion, MsgProtectedKept, BtnKeepProtected, BtnDeleteProtected, BtnCancel, HintProtected,
        HintBackup, HintBackupOneFile, HintBackupUnreadable, HintNoBackup;

    QFrame *Bevel1, *Bevel2, *Bevel3, *Bevel4, *Bevel5, *Bevel6, *Bevel7, *Bevel8, *Bevel9, *Bevel10;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton6;
    QLineEdit* Edit1;
    QComboBox* ComboBox1;
    QListView* ListBox1;
    LineListModel* ListBox1Lines;

    // Where things are for a command now: the program's folders and the path field's text.
    commands::Locations locations() const;
    // A Backup or Return whose archivers are still at work, or null. Close waits for it.
    commands::CommandRun* runningCommand() const { return m_running; }
    // Runs events until no Backup or Return is at work any more (its boxes shown).
    void waitForCommand();
    // Whether the sizes of the items the last scan found are still being measured.
    bool itemSizesPending() const { return !m_sizing.isEmpty(); }
    // Runs events until the last scan's sizes are in the boxes' tooltips.
    void waitForItemSizes();
    // Marks the removal list's lines that name files other programs need, with who needs each,
    // for the ticks and the path field as they are now.
    void showProtectedLines();
    // The marks again after Delete, which makes no other line name a file other programs
    // need: only the lines `before` (the guard's look before Delete) named are looked at.
    void showProtectedLinesAfterDelete(const commands::GuardReport& before);
    // The same once the events of the moment are done: a select-all changes 46 ticks at once.
    void showProtectedLinesSoon();
    // The text of Delete's warning about `files`: the first few with who needs them.
    QString protectedFilesText(const QList<commands::ProtectedFile>& files) const;

    // The backup line of catalogue item `index` read again (from its archive when that changed),
    // and its box's tooltip with it. A box does this itself each time its tooltip is asked for.
    void refreshBackupLine(std::size_t index);
    // The window of catalogue item `index`, as a right click on its box opens it; the last one
    // opened, or null once it is closed.
    ItemWindow* openItemWindow(std::size_t index);
    ItemWindow* itemWindow() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // The first paint lets FormShown follow.
    void paintEvent(QPaintEvent* event) override;
    // A catalogue box's tooltip (its backup line first refreshed) and right click.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void buildCatalogueBoxes(DesignCaptions captions);
    void bindEvents();
    void setDesignTabOrder();
    void applyPanelState();
    // The firmware-folder guard of Calculate, Backup, Delete and Return: false, after one
    // error box, when the path field is empty or names no existing folder.
    bool firmwareFolderUsable();
    // The firmware's lock for `command`; when another command holds it, one error box says
    // which, and the lock returned is not held.
    commands::FirmwareLock lockFirmware(const commands::Locations& where, const QString& command);
    // Watches a started Backup or Return: its progress in the title, the commands that would
    // meet it disabled, and `show` called with the report once it has finished.
    void watchCommand(commands::CommandRun* run, const QString& name, std::function<void()> show);
    // The last box of Delete, Backup and Return: `text` in an information box, or an error box
    // when the command failed or its record could not be written to the log (said at the end).
    void closingBox(const QString& text, bool failed, const std::optional<platform::FileError>& logFailure);
    // After a scan: measures the items found off this thread, then shows each one's files and
    // megabytes in its box's tooltip. A later scan replaces what an earlier one measures.
    void measureItemSizes(const commands::ItemSet& found);
    // Starts a measuring thread of `measureItemSizes` that has not started yet.
    void startSizing(QThread* thread);
    // The tooltips of the catalogue boxes: fixed hints and the last scan's sizes, in the
    // interface language.
    void showItemSizes();
    void showItemToolTip(std::size_t index);
    // The backup line of an item in the interface language, once its tooltip has been asked for.
    QString backupLineOf(std::size_t index) const;
    void installItemHooks();
    // The removal list's marks: the lines `guard` names, with who needs each.
    void markProtected(const commands::GuardReport& guard);

    std::array<QCheckBox*, 51> m_checkBoxes{};
    TForm2* m_form2 = nullptr;
    bool m_closed = false;
    bool m_closeWhenIdle = false;
    commands::CommandRun* m_running = nullptr;
    QList<commands::ItemSize> m_itemSizes; // of the items the last scan found
    QList<QThread*> m_sizing;              // measuring threads still running
    int m_sizingScan = 0;                  // counts scans; only the last one's sizes show
    bool m_protectedPending = false;       // showProtectedLinesSoon() is waiting to run
    bool m_shownPending = false;           // FormShown is to run after the first paint
    bool m_shownQueued = false;            // ... and the first paint has queued it
    commands::BackupSummaries m_backups;   // by the archives' modification times
    std::array<std::optional<commands::BackupSummary>, 46> m_backupSummaries; // by catalogue index
    QPointer<ItemWindow> m_itemWindow;
};
