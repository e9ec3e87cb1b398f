#pragma once
// Delete: the files named by the removal list, then the fixed folders of Adobe Reader, Quick
// Office and Help, which no list file names.
#include "catalogue/Catalogue.h"
#include "catalogue/Selection.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <string_view>

namespace firmwaretree {

struct FixedFolder {
    std::string_view relative; // firmware-relative, with '\'
    int checkBox;              // removed when this box is ticked
    int alsoCheckBox;          // ... and, when not 0, this one too
};

// Whether Delete removes `folder` with the boxes ticked in `selection` now.
bool removedWith(const FixedFolder& folder, const catalogue::Selection& selection);
// Whether Backup packs `folder` into the archive of the item with `checkBox`, so Return brings
// back what Delete removes: a folder goes with its item; the folder Adobe Reader and Quick
// Office share goes with Quick Office when both are ticked, with Adobe Reader when only it is.
bool backedUpWith(const FixedFolder& folder, int checkBox, const catalogue::Selection& selection);

// In the order they are removed.
// clang-format off
inline constexpr std::array<FixedFolder, 8> kFixedFolders{{
    {"\\data\\system\\quickoffice\\licenses\\AdobeIvalo",       catalogue::kAdobeReaderBox, 0},
    {"\\data\\system\\quickoffice\\licenses\\AdobeTheodore",    catalogue::kAdobeReaderBox, 0},
    {"\\data\\system\\quickoffice\\licenses\\AdobeSaga",        catalogue::kAdobeReaderBox, 0},
    {"\\data\\system\\quickoffice\\licenses\\Quickoffice62Pro", catalogue::kQuickOfficeBox, 0},
    {"\\private\\200002c3",                                  catalogue::kQuickOfficeBox, 0},
    {"\\system\\data\\quickoffice",                          catalogue::kAdobeReaderBox, catalogue::kQuickOfficeBox},
    {"\\Resource\\xhtml",                                    catalogue::kHelpBox,        0},
    {"\\Resource\\applicationhelps",                         catalogue::kHelpBox,        0},
}};
// clang-format on

struct DeleteReport {
    // Entries whose file was deleted, in list order.
    QStringList deleted;
    // Entries that exist but could not be deleted (a folder named as a file, no permission),
    // and fixed folders that exist but could not be removed; in the order met.
    QStringList notDeleted;
    // The system's reason for each entry of notDeleted, at the same index.
    QStringList notDeletedReasons;
    // Entries passed over because they do not lie inside the firmware folder.
    QStringList outside;
    // The fixed folders removed, in order, in their real spelling (one that could not be removed
    // whole is in notDeleted instead).
    QStringList removedFolders;
    // A stop asked of the process ended the walk between two entries; what is named above was
    // done, the rest was not visited.
    bool stopped = false;

    bool clean() const { return notDeleted.isEmpty() && outside.isEmpty(); }
};

// Deletes the file named by every line (a full path) in list order, then removes the fixed
// folders whose boxes are ticked in `selection` now. Nothing outside `firmwareFolder` is ever
// touched: an entry that does not lie inside it, lexically or through a symbolic link on the
// way, is passed over and reported. Missing files are passed over silently. Paths are resolved
// ignoring letter case.
// Delete for real, or a dry run that reports what Delete would do from the same tests and
// changes nothing: `deleted` then names the files that would go, `removedFolders` the folders.
enum class DeleteMode { Delete, DryRun };
// A stop asked of the process (platform/StopRequest.h) ends the walk between two entries.
// Called now and then with how many of the lines are done.
using DeleteProgress = std::function<void(int done, int total)>;

DeleteReport DeleteListed(const QStringList& lines, const QString& firmwareFolder,
                          const catalogue::Selection& selection, DeleteMode mode = DeleteMode::Delete,
                          const DeleteProgress& progress = {});

// The text of the closing box after a Delete that was not clean: `doneText`, then how many
// entries failed of each kind, with the first few paths of each.
QString describeFailures(const DeleteReport& report, const QString& doneText, const QString& firmwareFolder);

} // namespace firmwaretree
