#include "firmwaretree/RemoveFolder.h"

#include "platform/Paths.h"

#include <QFile>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace firmwaretree {

namespace {
int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
    // Go on past entries that cannot be removed; the result is read from the folder at the end.
    // An unreadable folder (FTW_DNR) is still tried: it may be empty.
    if (type == FTW_DP || type == FTW_DNR)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}
} // namespace

bool RemoveFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    // The folded absolute form has no trailing separator, so a link named as "link/" is not
    // followed into its target by lstat or nftw.
    const QString absolute = platform::absolutePath(path);
    if (absolute == QLatin1String("/"))
        return false;
    const QByteArray native = QFile::encodeName(absolute);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode)) {
        // FTW_PHYS: links are not followed; FTW_DEPTH: a folder after its contents.
        ::nftw(native.constData(), removeEntry, 32, FTW_PHYS | FTW_DEPTH);
    } else {
        ::unlink(native.constData());
    }
    return ::lstat(native.constData(), &info) != 0;
}

} // namespace firmwaretree
