#include "commands/Locations.h"

#include "platform/Paths.h"

#include <QDir>

namespace commands {

Locations programLocations() {
    const QString exe = platform::executableFolder();
    const QDir current = QDir::current();
    Locations where;
    where.lists = current.absoluteFilePath(QStringLiteral("SISDel"));
    where.backups = current.absoluteFilePath(QStringLiteral("back"));
    where.staging = exe + QStringLiteral("/temp");
    where.languages = exe + QStringLiteral("/lang");
    where.config = exe + QStringLiteral("/config.ini");
    where.log = exe + QStringLiteral("/romsweep.log");
    return where;
}

} // namespace commands
