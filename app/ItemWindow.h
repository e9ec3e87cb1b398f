#pragma once
// The small window a right click on a catalogue box opens: the item's files in this firmware
// with their size and backup state, the guard's mark on files other programs need, and the
// lines of its lists that match nothing in this firmware.
#include "commands/Verify.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

struct ItemWindowContents {
    QString caption;    // the item's caption in the interface language
    QString firmware;   // the firmware folder as the resolver spells it, cut from the paths shown
    QString backupLine; // as in the box's tooltip
    QList<commands::CheckedFile> files;
    QStringList staleLines; // firmware-relative, as the lists hold them
    // Files the guard protects, with who needs them; the column shows only when the guard
    // has been asked.
    bool guarded = false;
    QHash<QString, QStringList> protectedFiles;
};

class ItemWindow : public QDialog {
    Q_OBJECT
  public:
    // `texts` in the order of texts::kItemWindowTexts.
    ItemWindow(const ItemWindowContents& contents, const QStringList& texts, QWidget* parent = nullptr);

    QLabel* heading;
    QLabel* backupLine;
    QTreeWidget* files; // columns: file, size, backup state, guard mark
    QLabel* staleHeading;
    QListWidget* staleLines;
    QPushButton* closeButton;
};
