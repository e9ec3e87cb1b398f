#pragma once
// File tests on a firmware unpacked on a case-sensitive file system. Symbian and Windows
// ignore letter case, so an existing path is resolved one component at a time against folder
// listings. The exact spelling is tried first with one stat, so a path written as it lies on
// disk never costs a listing; once a folder has been listed, names in it are looked up in the
// listing instead. Listings are a snapshot kept for the life of the resolver: make one per
// command, so a long list costs no more than one listing per folder.
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace platform {

// What one stat tells about an existing object.
struct FileStatus {
    QString path;             // native, in its real spelling
    bool isFile = false;      // a regular file, or a symbolic link to one
    bool isDirectory = false; // a folder, or a symbolic link to one
    bool isLink = false;      // a symbolic link itself (dangling or not)
    qint64 size = 0;          // bytes of a regular file that is no link; 0 for anything else
};

class PathResolver {
  public:
    PathResolver() = default;
    PathResolver(const PathResolver&) = delete;
    PathResolver& operator=(const PathResolver&) = delete;
    ~PathResolver();

    // The path of an existing file-system object that `path` (with '\' or '/') names when
    // letter case is ignored, in its real spelling; an empty text when nothing matches. A name
    // found in a listing made earlier by this resolver is answered from it without a further
    // call, so it may name a file removed since; status() always checks.
    QString resolve(const QString& path);

    // The status of the object `path` names, letter case ignored, from one lstat of it (and a
    // stat of the target when it is a symbolic link); nothing when it does not exist.
    std::optional<FileStatus> status(const QString& path);

    // True when `path` names an existing regular file (false for folders).
    bool isFile(const QString& path);
    // True when `path` names an existing folder.
    bool isDirectory(const QString& path);

    // Forget cached listings, after the command itself changed the tree.
    void clear();

  private:
    // The names of one folder for look-ups that ignore letter case: one block of text and an
    // open-addressed table, so a folder of thousands of names costs a few allocations.
    struct Listing {
        struct Entry {
            qsizetype start = 0;
            qsizetype size = 0;
            quint32 hash = 0; // of the lower-case form
            bool ascii = true;
        };
        QString text;                    // the names, one after another
        std::vector<Entry> entries;      // in listing order
        std::vector<quint32> table;      // entry index + 1, 0 when free; a power of two long
        QHash<quint32, QString> lowered; // entry index -> lower-case form, for names beyond ASCII
        int folder = -1;                 // the folder kept open for stats of its names, or -1

        void add(const char* bytes);
        void index();
        QStringView name(quint32 entry) const {
            return QStringView(text).sliced(entries[entry].start, entries[entry].size);
        }
    };
    static constexpr int kOpenFolders = 64; // folders kept open at most

    QString find(const QString& native, FileStatus* status);
    QString foundIn(const Listing& names, const QString& actualParent, QStringView parent,
                    const QString& native, const QString& name, FileStatus* status);
    QString resolveDirectory(const QString& native);
    const Listing& listing(const QString& actualDir);
    const Listing* cachedListing(QStringView parent, bool* missing);
    static QString lookupName(const Listing& names, const QString& name);

    QHash<QString, QString> m_directories; // as asked -> real spelling ("" = none)
    QHash<QString, Listing> m_listings;    // real folder ("." for the current one) -> its names
    struct {
        QString parent;                   // as asked
        QString actual;                   // its real spelling
        const Listing* listing = nullptr; // null when unset
    } m_last;                             // the listed folder looked up last
    int m_openFolders = 0;
};

// Plain tests without case folding.
bool existsAsFile(const QString& nativePath);
bool existsAsDirectory(const QString& nativePath);

} // namespace platform
