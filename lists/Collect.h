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
#include <optional>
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

// The removal-list row that Open makes of one line of a list file, in native form. A line that
// already starts with `firmwareFolder` (letter case ignored), as the full paths that Save
// writes do, keeps that start; any other line is firmware-relative and gets the folder in
// front. The folder's text is used byte for byte ('\' in it is part of a name); '\' in a line
// after the folder separates names.
QString openedListRow(const QString& firmwareFolder, const QString& line);
// The path of a list file the catalogue names ("SISDel\x.txt") below `listsFolder`.
QString catalogueListPath(const QString& listsFolder, std::string_view catalogueList);
// The path of the language list `listName` ("Calc") below `listsFolder`.
QString languageListPath(const QString& listsFolder, const QString& listName);

// Where the entries of a walk go.
struct CollectTargets {
    QStringList* memo3 = nullptr;    // cmMeasure and cmBackup
    QStringList* listBox1 = nullptr; // cmList: the caller inserts these rows in one block
    // cmBackup: stage and archive the batch in *memo3 under this archive name, then empty it.
    std::function<void(const QString& archiveName)> backupItem;
    // Every mode: the walk has expanded the ticked item kCatalogue[index] (after backupItem),
    // so a caller can tell which entries came from which item.
    std::function<void(std::size_t index)> itemCollected;
};

// The targets of a cmList walk: the rows for the removal list.
inline CollectTargets listTargets(QStringList* rows) {
    CollectTargets targets;
    targets.listBox1 = rows;
    return targets;
}
// The targets of a cmMeasure or cmBackup walk.
inline CollectTargets memoTargets(QStringList* memo3,
                                  std::function<void(const QString& archiveName)> backupItem = {}) {
    CollectTargets targets;
    targets.memo3 = memo3;
    targets.backupItem = std::move(backupItem);
    return targets;
}

class Collector {
  public:
    // `firmwareFolder` is the text of the path field at the moment the command runs;
    // `listsFolder` is where the list files lie (the catalogue's "SISDel\..." paths are taken
    // below it).
    Collector(QString firmwareFolder, CollectTargets targets, QString listsFolder = QStringLiteral("SISDel"));

    void AddListFile(const QString& listPath, CollectMode mode);
    // Open of a removal list: the file's lines, checked as any list file, into the cmList
    // target as openedListRow makes them.
    void AddOpenedList(const QString& listPath);
    void AddLangFiles(const QString& listName, CollectMode mode);
    // Walks the catalogue in catalogue order and expands every ticked item.
    void CollectSelected(const catalogue::Selection& selection, CollectMode mode);

    // The codes whose avkon resource the firmware holds, in table order; probed once per
    // collector (one command), on first use.
    const QStringList& carriedLangCodes();

    // The full path a firmware-relative list line gives in cmList and cmMeasure; a language
    // line with the code's suffix (`line` + ".r" + code) gives that language's entry.
    QString fullPath(const QString& line) const;

    platform::PathResolver& resolver() { return m_resolver; }

  private:
    QStringList& targetFor(CollectMode mode);

    QString m_firmwareFolder;
    QString m_listsFolder;
    QString m_nativeFolder; // the firmware folder as given: native, byte for byte
    CollectTargets m_targets;
    platform::PathResolver m_resolver;
    std::optional<QStringList> m_carried;
};

} // namespace lists
