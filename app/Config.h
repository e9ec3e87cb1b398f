#pragma once
// config.ini (beside the executable, or in the per-user config folder when installed): the firmware folder,
// the collapsed state and the language selection, read once at start-up and written once at close.
#include <QString>

namespace config {

struct Settings {
    QString fwPath;
    bool minimizeWindowPatch = true; // true: the start-up toggle collapses the window
    int languageIndex = 0;           // ComboBox1's entry: 0 "简体中文", 1 "English"
};

// Where this run keeps config.ini (commands::programLocations()).
QString filePath();

// Reads the three keys. Never fails: a missing file or key gives `fwPathDefault`, true and
// index 0; a Lang value other than exactly "en" selects index 1.
Settings read(const QString& fwPathDefault);

// Writes FW_Path, MinimizeWindowPatch ("1" collapsed, "0" expanded) and Lang ("en" for
// index 0, "ru" otherwise) in one go, keeping everything else in the file. Throws
// platform::FileError naming the file and the reason; the file is then left as it was.
void write(const QString& fwPath, bool panelExpanded, int languageIndex);

} // namespace config
