#pragma once
// Paths inside the program are written with '\' as the list files and literals show them;
// where a path meets the file system it is mapped to the native form.
#include <QString>

namespace platform {

// "\sys\bin\x.dll" -> "/sys/bin/x.dll"; a native path passes unchanged.
QString toNative(const QString& path);

// The folder of the running executable (native, no trailing separator).
QString executableFolder();
// Tests place the program's folder elsewhere; an empty text restores the real one.
void setExecutableFolderForTesting(const QString& folder);

// The absolute form of a path against the current folder, '.' and '..' folded, native.
QString absoluteNative(const QString& path);

// Whether `path` (any form) lies inside `folder` or is the folder itself, after folding
// '.' and '..' of both against the current folder.
bool isInsideFolder(const QString& path, const QString& folder);

} // namespace platform
