#pragma once
#include <QString>

namespace platform {

// Copies the regular file `source` to `target` (native paths), failing when `target` already
// exists, like a copy with fail-if-exists. No flush to disk: the copies are staging material
// that the archiver reads at once. A partly written target is removed on failure, and
// `error`, when given, receives the errno value of the failure (EEXIST for a kept target).
bool copyFileNoReplace(const QString& source, const QString& target, int* error = nullptr);

} // namespace platform
