#include "ops/RemoveFolder.h"

#include "platform/Paths.h"

#include <QFile>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ops {

namespace {
int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
    // Go on past entries that cannot be removed; the result is read from the folder at the end.
    if (type == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}
} // namespace

bool RemoveFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(platform::toNative(path));
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // FTW_PHYS: links are not followed; FTW_DEPTH: a folder after its contents.
    ::nftw(native.constData(), removeEntry, 32, FTW_PHYS | FTW_DEPTH);
    return ::lstat(native.constData(), &info) != 0;
}

} // namespace ops
