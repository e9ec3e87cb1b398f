#pragma once
// File tests on a firmware unpacked on a case-sensitive file system. Symbian and Windows
// ignore letter case, so an existing path is resolved one component at a time against folder
// listings. The exact spelling is tried first with one stat, so a path written as it lies on
// disk never costs a listing; once a folder has been listed, names in it are looked up in the
// listing instead, so a recased name costs no failed call. Listings are a snapshot kept for the
// life of the resolver: make one per command, so a long list costs no more than one listing per
// folder. A folder that has not changed since an earlier command listed it (same inode, same
// change times, last changed well before that listing) is not read again: the program's
// commands, one after another, list a large firmware once.
#include "platform/Strings.h"

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

struct FolderNames; // the names of one listed folder, shared between resolvers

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

    // The path of an existing file-system object that `path` (native: '\' is part of a name) names when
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

    // What resolve(folder + "/" + name) answers for a plain `name` in a folder the resolver
    // knows from its listings, without the path being joined and taken apart again: the real
    // folder and the real name (views that stay valid until clear()), or that nothing matches.
    // `known` is false when the listings cannot answer; then only resolve() can.
    struct FoundIn {
        bool known = false;
        QStringView folder;
        QStringView name; // empty when nothing matches
    };
    FoundIn resolveIn(const QString& folder, QStringView name);

    // True when a folder between `root` and `path` (both native, `path` below `root` as the
    // resolver spells it) is a symbolic link: a file reached through it lies wherever the link
    // points. `root` itself may be a link. Each folder is tested once per resolver.
    bool linkOnTheWay(const QString& root, const QString& path);

    // Forget cached listings, after the command itself changed the tree.
    void clear();

  private:
    struct Listing {
        std::shared_ptr<const FolderNames> names; // null when the folder could not be listed
        int folder = -1;                          // the folder kept open for stats of its names, or -1
    };
    static constexpr int kOpenFolders = 128; // folders kept open at most

    QString find(const QString& native, FileStatus* status);
    // A folder as asked, with every real folder it names and their listings.
    struct LookedUp {
        QString parent;                       // as asked
        QStringList actual;                   // its real spellings
        std::vector<const Listing*> listings; // in step with actual
    };

    QString findInFolders(const LookedUp& folder, const QString& native, QStringView name,
                          FileStatus* status);
    QString foundIn(const Listing& listing, const QString& actualParent, QStringView parent,
                    const QString& native, QStringView name, FileStatus* status);
    const LookedUp& useFolders(QStringView parent, const QStringList& folders);
    QStringList folderSpellings(const QString& native);
    const Listing& listing(const QString& actualDir);

    QHash<QString, QStringList> m_directories; // as asked -> every real spelling, exact first
    // real folder ("" for the current one) -> its names; nodes stay put as others are added
    std::unordered_map<QString, Listing, QStringHash> m_listings;
    std::unordered_map<QString, LookedUp, QStringHash> m_lookedUp; // by the folder as asked
    // The folders looked up last, newest first: list lines alternate between a few folders,
    // and these answer them without hashing the folder's path.
    std::array<const LookedUp*, 8> m_recent{};
    const LookedUp* recent(QStringView parent) const;
    const LookedUp& remember(const LookedUp& folder);
    int m_openFolders = 0;
    QHash<QString, bool> m_linkBelow; // folder -> a link lies on the way to it from the root asked
};

// Whether a listing of a folder begun at `listedAt` may serve later commands while the folder's
// stamps stay the same: only when its last change (the later of `modified` and `changed`) lay
// well before the listing began, since a change made just after could keep the same stamps
// (the system's clock for stamps may lag a tick, and some file systems keep whole seconds).
bool listingSettled(const timespec& modified, const timespec& changed, const timespec& listedAt);

// Plain tests without case folding.
bool existsAsFile(const QString& nativePath);
bool existsAsDirectory(const QString& nativePath);

} // namespace platform
