#include "commands/ProgramInfo.h"

#include <QtGlobal>

namespace commands {

QString programTitle() {
    return QStringLiteral("Romsweep " ROMSWEEP_VERSION);
}

QString buildDetails() {
    // QT_VERSION_STR is fixed when compiling, while qVersion() asks the loaded library, so the two
    // can differ.
    return QStringLiteral("Built with Qt %1, running on Qt %2; compiler %3; build type %4.")
        .arg(QLatin1String(QT_VERSION_STR), QLatin1String(qVersion()), QLatin1String(ROMSWEEP_COMPILER),
             QLatin1String(ROMSWEEP_BUILD_TYPE));
}

QString licenceNotice() {
    return QStringLiteral("Copyright 2026 The Romsweep developers.\n"
                          "License GPL-3.0-or-later: GNU GPL version 3 or later "
                          "<https://www.gnu.org/licenses/gpl.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.");
}

} // namespace commands
