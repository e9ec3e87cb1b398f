/*
 * Lists the regular files and symbolic links below a root folder into one TreeWalk. walkTree opens
 * the root and hands the descriptor to a Walker, which recurses depth first and appends to the
 * shared result. Folders are opened relative to their parent's descriptor, so path text serves
 * only results and messages. An error is recorded without ending the walk, so the list is complete
 * only when failures is empty.
 */
#include "platform/FileTree.h"

#include "platform/NativeName.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

QString decoded(const char* bytes) {
    const std::size_t size = std::strlen(bytes);
    // ASCII bytes read the same in Latin-1 and in the file system's encoding, so only a name with
    // a byte from 0x80 up goes through decodeName.
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return QFile::decodeName(QByteArray(bytes, qsizetype(size)));
    return QString::fromLatin1(bytes, qsizetype(size));
}

class Walker {
  public:
    Walker(QString root, TreeWalk& walk) : m_root(std::move(root)), m_walk(walk) {}

    // Reads the folder open as `folder` (`prefix` is its path below the root, with a trailing
    // '/' unless it is the root); takes over the descriptor.
    void readFolder(int folder, const QString& prefix) {
        DIR* dir = ::fdopendir(folder);
        // A failed fdopendir leaves the descriptor with the caller, so it is closed here, after
        // errno has been read.
        if (!dir) {
            fail(prefix, errno);
            ::close(folder);
            return;
        }
        // readdir returns null both at the end and on an error; only an errno zeroed beforehand
        // tells them apart after the loop.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            unsigned char type = entry->d_type;
            struct stat info;
            bool stated = false;
            // A regular file is looked up for its size, and DT_UNKNOWN because some file systems
            // give no type.
            if (type == DT_UNKNOWN || type == DT_REG) {
                if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    fail(prefix + decoded(name), errno);
                    // The `continue` skips the reset at the end of the loop, and a stale errno
                    // would look like a readdir error.
                    errno = 0;
                    continue;
                }
                stated = true;
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG
                                                      : S_ISLNK(info.st_mode) ? DT_LNK
                                                                              : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                const QString inside = prefix + decoded(name) + QLatin1Char('/');
                // O_NOFOLLOW makes the open fail if the folder was replaced by a link after it was
                // listed.
                const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    fail(inside.chopped(1), errno);
                else
                    readFolder(child, inside);
            } else if (type == DT_REG) {
                m_walk.files.push_back({prefix + decoded(name), stated ? qint64(info.st_size) : 0, false});
            } else if (type == DT_LNK) {
                m_walk.files.push_back({prefix + decoded(name), 0, true});
            }
            errno = 0;
        }
        if (errno != 0)
            fail(prefix, errno);
        ::closedir(dir);
    }

    void fail(const QString& relative, int error) {
        // With root "/fw", the prefix "sys/bin/" is reported as "/fw/sys/bin" and an empty one as
        // "/fw".
        QString path = m_root;
        if (!relative.isEmpty())
            path += QLatin1Char('/') + (relative.endsWith(QLatin1Char('/')) ? relative.chopped(1) : relative);
        m_walk.failures.append(FileError(path, systemReason(error), QStringLiteral("Cannot read folder")));
    }

  private:
    QString m_root;
    TreeWalk& m_walk;
};

} // namespace

TreeWalk walkTree(const QString& root) {
    TreeWalk walk;
    Walker walker(root, walk);
    const NativeName encoded(root);
    // There is no O_NOFOLLOW here, so a root that is itself a link to a folder is walked.
    const int folder = ::open(encoded.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        walker.fail(QString(), errno);
    else
        walker.readFolder(folder, QString());
    return walk;
}

} // namespace platform
