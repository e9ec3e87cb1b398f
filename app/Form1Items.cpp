// Each catalogue box's line on its backup, and the item window a right click on a box opens.
#include "app/ItemWindow.h"
#include "app/Unit1.h"

#include "catalogue/Catalogue.h"
#include "commands/Guard.h"
#include "commands/ItemContents.h"
#include "commands/Verify.h"
#include "platform/FileSystem.h"
#include "platform/Strings.h"
#include "texts/LanguageFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

static_assert(std::tuple_size_v<decltype(catalogue::kCatalogue)> == 46);

void TForm1::installItemHooks() {
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        CheckBox(item.checkBox)->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const bool toolTip = event->type() == QEvent::ToolTip;
    if (toolTip || event->type() == QEvent::ContextMenu) {
        for (std::size_t index = 0; index < catalogue::kCatalogue.size(); ++index) {
            if (CheckBox(catalogue::kCatalogue[index].checkBox) != watched)
                continue;
            if (toolTip) {
                // Read when asked for, so start-up lists no archive and the line is never stale.
                refreshBackupLine(index);
                return false; // the box shows its tooltip as usual
            }
            openItemWindow(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::refreshBackupLine(std::size_t index) {
    m_backupSummaries[index] =
        m_backups.summary(locations(), platform::toQString(catalogue::kCatalogue[index].archiveName));
    showItemToolTip(index);
}

QString TForm1::backupLineOf(std::size_t index) const {
    const std::optional<commands::BackupSummary>& summary = m_backupSummaries[index];
    return summary ? commands::backupLine(*summary, HintBackup, HintBackupOneFile, HintBackupUnreadable,
                                          HintNoBackup)
                   : QString();
}

ItemWindow* TForm1::openItemWindow(std::size_t index) {
    refreshBackupLine(index);
    const commands::Locations where = locations();
    commands::ItemSet item;
    item.insert(index);

    ItemWindowContents contents;
    contents.caption = CheckBox(catalogue::kCatalogue[index].checkBox)->text().remove(QLatin1Char('&'));
    contents.backupLine = backupLineOf(index);
    platform::PathResolver resolver;
    contents.firmware = resolver.resolve(where.firmware);
    // The firmware's files of the item, as Backup would pack them, each against its archive.
    const commands::VerifyReport verified = commands::verifySelected(where, item);
    if (!verified.items.isEmpty())
        contents.files = verified.items.constFirst().files;
    // The lines of its lists that find nothing in this firmware.
    for (const commands::StaleLine& stale : commands::itemContents(where, index).stale)
        contents.staleLines.append(stale.line);
    // The files other programs need, as Delete would keep them with only this item ticked.
    QStringList paths;
    for (const commands::CheckedFile& file : std::as_const(contents.files))
        paths.append(file.path);
    const commands::GuardReport guard = commands::findProtected(where, paths, item);
    contents.guarded = !guard.failure;
    for (const commands::ProtectedFile& file : guard.files)
        contents.protectedFiles.insert(file.path, file.neededBy);

    // A refused language file was named when the window read its own texts; here it only
    // leaves the built-in ones.
    const QStringList texts =
        texts::readItemWindowTexts(texts::languageFilePath(where.languages, ComboBox1->currentIndex())).values;
    if (m_itemWindow)
        m_itemWindow->close();
    m_itemWindow = new ItemWindow(contents, texts, this);
    m_itemWindow->setWindowFlag(Qt::Window);
    m_itemWindow->show();
    return m_itemWindow;
}

ItemWindow* TForm1::itemWindow() const {
    return m_itemWindow;
}
