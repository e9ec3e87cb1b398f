#pragma once
// Turning list files into entries: the list-file reader, the language codes, the expansion of
// fixed and language lists, and the one walk over the catalogue that Add, Calculate and
// Backup share.
#include "catalogue/Selection.h"
#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <string_view>

namespace lists {

enum CollectMode { cmMeasure = 1, cmList = 2, cmBackup = 3 };

// The 110 language codes in table order: "01".."09", "10".."103", then 129, 157..161, 326.
extern const std::array<QString, 110>& LangCodes();

// Reads a list file (relative to the current folder, '\' or '/') into its entry lines.
// Blank lines are skipped; a line without the leading '\' gets one. A line with a ".."
// component, or a file that cannot be read, throws platform::FileError naming the file
// (and the line number).
QStringList readListFile(const QString& listPath);

// Where the entries of a walk go.
struct CollectTargets {
    QStringList* memo3 = nullptr;    // cmMeasure and cmBackup
    QStringList* listBox1 = nullptr; // cmList: the caller inserts these rows in one block
    // cmBackup: stage and archive the batch in *memo3 under this archive name, then empty it.
    std::function<void(const QString& archiveName)> backupItem;
};

class Collector {
public:
    // `firmwareFolder` is the text of the path field at the moment the command runs.
    Collector(QString firmwareFolder, CollectTargets targets);

    void AddListFile(const QString& listPath, CollectMode mode);
    void AddLangFiles(const QString& listName, CollectMode mode);
    // Walks the catalogue in catalogue order and expands every ticked item.
    void CollectSelected(const catalogue::Selection& selection, CollectMode mode);

    platform::PathResolver& resolver() { return m_resolver; }

private:
    QString m_firmwareFolder;
    CollectTargets m_targets;
    platform::PathResolver m_resolver;
};

} // namespace lists
