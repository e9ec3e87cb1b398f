#pragma once
// The test every command that touches the firmware makes first.
#include <QString>

namespace commands {

enum class FirmwareCheck {
    Usable,     // an existing folder
    Empty,      // no folder given
    Missing,    // nothing exists at that path
    NotAFolder, // something exists there, but no folder
};

// Whether `firmwareFolder` ('\' or '/') names an existing folder. Letter case counts as the
// user typed it; a link to a folder is a folder.
FirmwareCheck checkFirmwareFolder(const QString& firmwareFolder);

} // namespace commands
