#pragma once
// The test every command that touches the firmware makes first.
#include <QString>

namespace commands {

enum class FirmwareCheck {
    Usable,     // an existing folder
    Empty,      // no folder given
    Missing,    // nothing exists at that path
    NotAFolder, // something exists there, but no folder
    NotExact,   // the text cannot name one folder byte for byte (see checkFirmwareFolder)
};

// Whether `firmwareFolder`, a native path used exactly as given ('\' is a character of a name
// like any other), names an existing folder. Letter case counts as the user typed it; a link
// to a folder is a folder. A name whose bytes are not valid UTF-8 reaches the program as U+FFFD
// and could be mapped back to another folder's name: a path holding U+FFFD is NotExact when a
// folder on its way has a name of other bytes that reads the same.
FirmwareCheck checkFirmwareFolder(const QString& firmwareFolder);

// The error text for a firmware folder that is NotExact.
QString notExactMessage(const QString& firmwareFolder);

} // namespace commands
