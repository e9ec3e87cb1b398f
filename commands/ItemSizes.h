#pragma once
// The size of each catalogue item in the firmware, shown in its box's tooltip after a presence
// scan so the user sees what removing it is worth before choosing.
#include <QString>

namespace commands {

// The tooltip's size line: `manyFiles` or, for one file, `oneFile`, with %1 the number of files
// and %2 the megabytes in the estimate's format ("42 files, 1.694 MB").
QString sizeLine(int files, double bytes, const QString& manyFiles, const QString& oneFile,
                 const QString& decimalPoint);

// The tooltip of catalogue box `checkBox`: its fixed hint first where it has one, then
// `sizeLine` and `backupLine`, each on a line of its own when it is not empty. Empty when there
// is none of them.
QString checkBoxToolTip(int checkBox, const QString& sizeLine, const QString& backupLine = {});

} // namespace commands
