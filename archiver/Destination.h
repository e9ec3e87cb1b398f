#pragma once
// The destination folder of an extraction, walked one name at a time from open folder
// descriptors. openat with O_NOFOLLOW never follows a link, so nothing outside the destination
// can be reached; folders once opened stay open (up to a bound), so the cost of an entry does
// not grow with its depth. Letter case is ignored as the phone ignores it: each folder is
// listed once; a name goes where its own spelling exists, else into one that differs only in
// letter case (the first of several in byte order), else it is made as spelled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace archiver {

// Why one entry was not extracted. A refusal is the archive's doing (an unsafe name or link);
// a failure is the destination's (a write error, a file where a folder is needed).
struct Skip {
    bool refused;
    std::string reason;
};

class Destination {
  public:
    struct Folder;

    // Opens the existing folder `path`; throws Failure naming it.
    explicit Destination(const std::string& path);
    ~Destination();
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // The folder the first `count` components name. Missing folders are created when `create`
    // is set; otherwise nullptr is the answer. Throws Skip for a link or a file on the way.
    Folder* folder(const std::vector<std::string>& parts, std::size_t count, bool create);
    // How many folders `folder` lies below the destination.
    static int depthOf(const Folder* folder);

    // A name in a folder as it lies on disk when it exists in any letter case.
    struct Place {
        Folder* folder = nullptr;
        std::string name;         // on disk; the asked spelling for a new name
        bool exists = false;      // as the folder's listing says
        unsigned char type = 0;   // d_type from the listing (DT_UNKNOWN when not told)
        std::string earlierEntry; // the entry of this run that wrote the name, if any
    };
    Place place(Folder* folder, const std::string& name);
    // Notes that `entry` wrote the name, so a later entry in another letter case is told apart.
    void wrote(const Place& place, const std::string& entry);

    // A file opened for an entry whose checked content is at hand. An existing regular file
    // with no other name is written over in place: freeing its blocks and allocating them again
    // costs more than the write itself. `staleBytes` is the length of the earlier content it
    // still holds, which the writer cuts off where the entry ends (0 for a new file).
    struct OpenFile {
        int fd = -1; // -1: an existing file is kept (no overwrite), or see replaceBeside
        std::int64_t staleBytes = 0;
        bool created = false;       // a new file, which a failed write removes again
        bool replaceBeside = false; // not to be written in place: see openTemporary
    };
    // Opens the file for writing from its start, or a new file. Anything other than a regular
    // file with no other name (a link, a special file, a file with further hard links) is
    // never written through: replaceBeside asks for a temporary put in its place. Throws Skip.
    OpenFile openFile(const Place& place, mode_t mode, bool overwrite);
    // Removes a file that openFile created, after a failed write.
    void remove(const Place& place);
    // Whether the entry is to be written at all: false when the name exists and is kept (no
    // overwrite). Throws Skip when a folder is in the way.
    bool mayWrite(const Place& place, bool overwrite);

    // A file written in the place's folder without a name of its own (or under a hidden name
    // made for it in this run), put in place of the entry's name only once it is complete; a
    // kill leaves the name as it was.
    struct Temporary {
        Folder* folder = nullptr;
        int fd = -1;
        std::string name; // empty: unnamed until it is put in place
    };
    Temporary openTemporary(Folder* folder, mode_t mode);
    // Removes the temporary; nothing else is touched.
    void discard(Temporary& temporary);
    // Closes the temporary and puts it under the place's name in one step, replacing what was
    // there. Throws Skip (the temporary discarded, the name as it was).
    void putInPlace(Temporary& temporary, const Place& place);

    void makeSymlink(const Place& place, const std::string& target, bool overwrite);
    // Whether the name is a regular file (no link): what a hard link may point at.
    bool isRegularFile(const Place& place);
    void makeHardlink(const Place& place, const Place& existing, bool overwrite);

    // For messages: the destination path with the folder's components and `name`.
    std::string pathOf(const Folder* folder, const std::string& name = {}) const;
    // Bytes free for an unprivileged user on the destination's file system; -1 when unknown.
    std::int64_t freeBytes() const;

  private:
    struct Name;
    void ensureOpen(Folder* folder);
    // Counts an open folder, closing the one used longest ago when too many are open.
    void track(Folder* folder);
    std::string makeHidden(Folder* folder, const std::function<int(const std::string&)>& create);
    void list(Folder* folder);
    Name* lookup(Folder* folder, const std::string& name);
    Name& remember(Folder* folder, const std::string& name, unsigned char type);
    // Moves the names of the listing that fold to `folded` into the folder's names.
    void takeListed(Folder* folder, const std::string& folded);
    Name& add(Folder* folder, const std::string& folded, const std::string& name, unsigned char type);
    Folder* child(Folder* folder, const std::string& part, bool create);
    // Keeps the open folder `name` below `parent`; `empty` when this run made it.
    Folder* adopt(Folder* parent, const std::string& name, int fd, bool empty);
    void removeName(const Place& place);
    bool clearForLink(const Place& place, bool overwrite);
    [[noreturn]] void linkFailed(const Place& place) const;

    static constexpr std::size_t kListingBufferSize = 1024 * 1024;

    std::string m_path;
    std::unique_ptr<Folder> m_root;
    std::unique_ptr<char[]> m_listingBuffer; // for getdents64, made on the first listing
    std::unordered_map<std::string, Folder*> m_byStoredPath; // folders reached so far, by stored spelling
    std::vector<Folder*> m_open;                             // folders holding a descriptor
    int m_openLimit = 0;
    std::uint64_t m_clock = 0;
};

} // namespace archiver
