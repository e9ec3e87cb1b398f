#pragma once
// The space estimate: sizes of the files the selection names, and the megabyte figure shown.
#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace lists {

// The size in bytes of the file that `path` names ('\' or '/', relative to the current folder,
// letter case ignored); 0 when nothing is there. A folder or a symbolic link counts 0: its
// contents are not counted. Files of 2 GiB and more count in full.
qint64 FileSizeOf(const QString& path, platform::PathResolver& resolver);
// The same size, or nothing when `path` names no regular file. With `root` (the firmware folder
// as the resolver spells it), a file reached through a symbolic link below it is not counted
// either: Backup does not follow such links, and the estimate counts what Backup keeps.
std::optional<qint64> existingFileSize(const QString& path, platform::PathResolver& resolver,
                                       const QString& root = QString());

// Megabytes as the estimate shows them: rounded half up to four significant digits and at most
// three decimals; up to four integer digits in fixed form with exactly three decimals
// ("12.350"), beyond that in scientific form ("1E004", "1.431E004"). `decimalPoint` is the
// locale's separator.
QString formatMegabytes(double megabytes, const QString& decimalPoint);

} // namespace lists
