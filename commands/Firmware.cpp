/*
 * Sorts a firmware path into one of four results with a single stat call.
 */
#include "commands/Firmware.h"

#include "platform/Paths.h"

#include <QFile>
#include <sys/stat.h>

namespace commands {

FirmwareCheck checkFirmwareFolder(const QString& firmwareFolder) {
    if (firmwareFolder.isEmpty())
        return FirmwareCheck::Empty;
    struct stat info;
    // Any stat failure gives Missing, a parent folder that may not be searched included.
    if (::stat(QFile::encodeName(platform::toNative(firmwareFolder)).constData(), &info) != 0)
        return FirmwareCheck::Missing;
    return S_ISDIR(info.st_mode) ? FirmwareCheck::Usable : FirmwareCheck::NotAFolder;
}

} // namespace commands
