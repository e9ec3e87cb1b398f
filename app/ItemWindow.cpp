/*
 * Builds a dialog that shows one catalogue item: its firmware files with size, backup state and
 * protection, and the list lines that match nothing. Everything is passed in ready-made through
 * ItemWindowContents, and the constructor only lays it out, so the window reads no files and does
 * not update afterwards. Captions come from a text list indexed by the constants of the text
 * tables. Two local helpers turn a backup state and a path into what the rows display.
 */
#include "app/ItemWindow.h"

#include "commands/Guard.h"
#include "texts/TextTables.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString stateText(commands::BackupState state, const QStringList& texts) {
    switch (state) {
    case commands::BackupState::Same:
        return texts.at(texts::ItemStateSame);
    case commands::BackupState::Differs:
        return texts.at(texts::ItemStateChanged);
    case commands::BackupState::NotInBackup:
        return texts.at(texts::ItemStateNotBackedUp);
    case commands::BackupState::Unreadable:
        return texts.at(texts::ItemStateUnreadable);
    }
    return {};
}

// A firmware path as the lists write it: below the firmware folder, with '\'.
QString shownPath(const QString& path, const QString& firmware) {
    // The slash is part of the comparison, so with the folder "/fw" the path "/fw2/a" is not cut.
    // "/fw/sys/a.txt" becomes "\sys\a.txt", keeping its leading separator. A path outside the
    // folder is shown whole.
    QString shown = !firmware.isEmpty() && path.startsWith(firmware + QLatin1Char('/')) ? path.mid(firmware.size())
                                                                                       : path;
    return shown.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

// The texts must cover each index used here, since at() does not accept one past the end.
ItemWindow::ItemWindow(const ItemWindowContents& contents, const QStringList& texts, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ItemWindow"));
    setWindowTitle(contents.caption);
    // Closing destroys the dialog, so whoever keeps a pointer to it must expect it to vanish. It
    // has to be created with new, never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 420);

    auto* layout = new QVBoxLayout(this);
    heading = new QLabel(texts.at(texts::ItemFilesHeading).arg(contents.caption), this);
    heading->setObjectName(QStringLiteral("heading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    backupLine = new QLabel(contents.backupLine, this);
    backupLine->setObjectName(QStringLiteral("backupLine"));
    layout->addWidget(heading);
    layout->addWidget(backupLine);

    files = new QTreeWidget(this);
    files->setObjectName(QStringLiteral("files"));
    files->setRootIsDecorated(false);
    files->setColumnCount(4);
    files->setHeaderLabels({texts.at(texts::ItemColumnFile), texts.at(texts::ItemColumnSize),
                            texts.at(texts::ItemColumnBackup), texts.at(texts::ItemColumnGuard)});
    // When the guard search failed, the column is hidden, because empty cells would read as "not
    // needed by any program".
    files->setColumnHidden(3, !contents.guarded);
    const QLocale locale;
    for (const commands::CheckedFile& file : contents.files) {
        auto* row = new QTreeWidgetItem(files);
        row->setText(0, shownPath(file.path, contents.firmware));
        // The tooltip keeps the full path, while the cell shows the shortened one.
        row->setToolTip(0, file.path);
        row->setText(1, locale.toString(file.size));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(2, stateText(file.state, texts));
        if (file.state == commands::BackupState::Unreadable)
            row->setToolTip(2, file.reason);
        // Looked up by the unshortened path, which is the key the caller filled the table with.
        const auto guard = contents.protectedFiles.constFind(file.path);
        if (guard != contents.protectedFiles.constEnd()) {
            row->setText(3, texts.at(texts::ItemProtected));
            row->setToolTip(3, commands::describeUsers(*guard));
        }
    }
    // An empty table gets one explanatory row without flags, so it appears disabled and can't be
    // selected.
    if (contents.files.isEmpty()) {
        auto* row = new QTreeWidgetItem(files);
        row->setText(0, texts.at(texts::ItemNoFiles));
        row->setFlags(Qt::NoItemFlags);
    }
    // The spare width goes to the path column. The last section would otherwise stretch as well
    // and take space from it.
    files->header()->setStretchLastSection(false);
    files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        files->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The file table and the stale list share spare height 3 to 1.
    layout->addWidget(files, 3);

    staleHeading = new QLabel(texts.at(texts::ItemStaleHeading), this);
    staleHeading->setObjectName(QStringLiteral("staleHeading"));
    staleHeading->setFont(bold);
    staleLines = new QListWidget(this);
    staleLines->setObjectName(QStringLiteral("staleLines"));
    staleLines->addItems(contents.staleLines);
    if (contents.staleLines.isEmpty()) {
        staleLines->addItem(texts.at(texts::ItemNoStaleLines));
        // The placeholder is made inert, so it isn't taken for a real list line.
        staleLines->item(0)->setFlags(Qt::NoItemFlags);
    }
    layout->addWidget(staleHeading);
    layout->addWidget(staleLines, 1);

    closeButton = new QPushButton(texts.at(texts::ItemClose), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    // The stretch in front pushes the button to the far end of the row.
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
}
