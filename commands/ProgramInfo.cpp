/*
 * Composes the program's title and build description from macros set at build time.
 */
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

} // namespace commands
