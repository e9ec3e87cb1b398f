#pragma once
// File tests on a firmware unpacked on a case-sensitive file system. Symbian and Windows
// ignore letter case, so an existing path is resolved one component at a time against folder
// listings. The exact spelling is tried first with one stat, so a path written as it lies on
// disk never costs a listing; once a folder has been listed, names in it are looked up in the
// listing instead, so a recased name costs no failed call. Listings are a snapshot kept for the life of the
// resolver: make one per command, so a long list costs no more than one listing per folder.
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <unordered_map>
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
    // letter case is ignored, in its real spelling; an empty text when nothing matches. Where
    // several folders match a component (Data and data), each is tried before the name counts
    // as missing. A name found in a listing made earlier by this resolver is answered from it
    // without a further call, so it may name a file removed since; status() always checks.
    QString resolve(const QString& path);

    // The status of the object `path` names, letter case ignored, from one lstat of it (and a
    // stat of the target when it is a symbolic link); nothing when it does not exist.
    std::optional<FileStatus> status(const QString& path);

    // True when `path` names an existing regular file (false for folders).
    bool isFile(const QString& path);
    // True when `path` names an existing folder.
    bool isDirectory(const QString& path);

    // True when names in `folder` (native, as it would be asked) are answered from listings
    // this resolver has made: a call with the exact spelling would then only cost time.
    bool knowsFolder(const QString& folder) const;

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
        bool readable = false;           // false when the folder could not be listed

        void add(const char* bytes);
        void index();
        QStringView name(quint32 entry) const {
            return QStringView(text).sliced(entries[entry].start, entries[entry].size);
        }
        // The entries whose names equal `name` ignoring letter case: the exact spelling
        // first, then the others in listing order.
        std::vector<quint32> matches(const QString& name) const;
    };
    struct StringHash {
        std::size_t operator()(const QString& text) const noexcept { return qHash(text); }
    };
    static constexpr int kOpenFolders = 64; // folders kept open at most

    QString find(const QString& native, FileStatus* status);
    QString findInFolders(QStringView parent, const QString& native, const QString& name, FileStatus* status);
    QString foundIn(const Listing& names, const QString& actualParent, QStringView parent,
                    const QString& native, const QString& name, FileStatus* status);
    void useFolders(QStringView parent, const QStringList& folders);
    QStringList folderSpellings(const QString& native);
    const Listing& listing(const QString& actualDir);

    QHash<QString, QStringList> m_directories; // as asked -> every real spelling, exact first
    // real folder ("" for the current one) -> its names; nodes stay put as others are added
    std::unordered_map<QString, Listing, StringHash> m_listings;
    struct {
        QString parent;                       // as asked
        QStringList actual;                   // its real spellings
        std::vector<const Listing*> listings; // in step with actual
        bool set = false;
    } m_last; // the folder looked up last
    int m_openFolders = 0;
};

// Plain tests without case folding.
bool existsAsFile(const QString& nativePath);
bool existsAsDirectory(const QString& nativePath);

} // namespace platform
