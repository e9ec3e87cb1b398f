#pragma once
// The platform layer's path functions for names held as bytes (std::string), as Linux keeps
// them: UTF-8 where they are, any other byte kept as it is. The archiver, which links no Qt,
// uses these; platform/Paths.h gives the same rules for QString (both apply PathRules.h).
#include <string>
#include <string_view>

namespace platform::bytes {

// "\sys\bin\x.dll" -> "/sys/bin/x.dll"; only for paths written with '\' as the program's own
// command lines write them.
std::string toNative(std::string path);

// "folder/name" without a doubled separator; an empty folder or "." gives the name alone.
std::string joinPath(std::string_view folder, std::string_view name);

// A native path without trailing '/'; the root stays "/".
std::string trimTrailingSeparators(std::string path);

// QDir::cleanPath of a native path: '.' and '..' folded, doubled and trailing separators gone.
std::string cleanNative(std::string_view path);

// The absolute form of a path against the current folder, '.' and '..' folded, native.
std::string absoluteNative(std::string_view path);

// Whether the path names a folder (a link to one counts).
bool existsAsDirectory(const char* nativePath);

// The system's reason text for an errno value ("No such file or directory").
std::string systemReason(int errnoValue);

} // namespace platform::bytes
