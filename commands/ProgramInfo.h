#pragma once
// What this program is: its name and version, and how this copy was built. The window, its
// --version and the command line say the same.
#include <QString>

namespace commands {

// "Romsweep 2.1": the window title and the first line of --version.
QString programTitle();

// How this copy was built: the Qt it was built with and runs on, the compiler, the build type.
QString buildDetails();

// The copyright and licence lines that end --version.
QString licenceNotice();

} // namespace commands
