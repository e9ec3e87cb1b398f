/*
 * Applies the shared path rules to byte strings and adds what must be asked of the system.
 * absoluteNative ties them together: separators are converted first, a relative path is joined to
 * the current folder, and the result is cleaned.
 */
#include "platform/bytes/Paths.h"

#include "platform/bytes/PathRules.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::bytes {

std::string toNative(std::string path) {
    rules::toNativeSeparators(path.data(), path.data() + path.size());
    return path;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    return rules::joined(folder, name);
}

std::string trimTrailingSeparators(std::string path) {
    path.resize(rules::lengthWithoutTrailingSeparators(std::string_view(path)));
    return path;
}

std::string cleanNative(std::string_view path) {
    if (!rules::needsCleaning(path))
        return std::string(path);
    return rules::cleanPath(path);
}

namespace {
std::string currentFolder() {
    // getcwd reports ERANGE when the buffer is too small, so it is doubled, from 4096 to 8192 and
    // on; any other error gives an empty folder.
    std::string folder(4096, '\0');
    for (;;) {
        if (::getcwd(folder.data(), folder.size())) {
            // Cuts the buffer at the terminating zero, since its size is still that of the
            // allocation.
            folder.resize(std::strlen(folder.c_str()));
            return folder;
        }
        if (errno != ERANGE)
            return {};
        folder.resize(folder.size() * 2);
    }
}
} // namespace

std::string absoluteNative(std::string_view path) {
    std::string native = toNative(std::string(path));
    if (!native.empty() && native[0] == '/')
        return cleanNative(native);
    // Read only for a relative path: commands ask this for every file they name.
    return cleanNative(joinPath(currentFolder(), native));
}

bool existsAsDirectory(const char* nativePath) {
    struct stat info;
    return ::stat(nativePath, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string systemReason(int errnoValue) {
    return std::strerror(errnoValue);
}

} // namespace platform::bytes
