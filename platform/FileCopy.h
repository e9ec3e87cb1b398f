#pragma once
#include <QString>

namespace platform {

// Copies the regular file `source` to `target` (native paths), failing when `target` already
// exists, like a copy with fail-if-exists. No flush to disk: the copies are staging material
// that the archiver reads at once. A partly written target is removed on failure.
bool copyFileNoReplace(const QString& source, const QString& target);

} // namespace platform
