#pragma once
// The destination folder of an extraction, walked one name at a time from open folder
// descriptors. openat with O_NOFOLLOW never follows a link, so nothing outside the destination
// can be reached; folders once opened stay open (up to a bound), so the cost of an entry does
// not grow with its depth. Letter case is ignored as the phone ignores it: each folder is
// listed once, and a name that exists in another case is written into.
#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace archiver {

// Why one entry was not extracted. A refusal is the archive's doing (an unsafe name or link);
// a failure is the destination's (a write error, a file where a folder is needed).
struct Skip {
    bool refused;
    QString reason;
};

class Destination {
  public:
    struct Folder;

    // Opens the existing folder `path`; throws Failure naming it.
    explicit Destination(const QString& path);
    ~Destination();
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // The folder the first `count` components name. Missing folders are created when `create`
    // is set; otherwise nullptr is the answer. Throws Skip for a link or a file on the way.
    Folder* folder(const QByteArrayList& parts, qsizetype count, bool create);
    // How many folders `folder` lies below the destination.
    static int depthOf(const Folder* folder);

    // A name in a folder as it lies on disk when it exists in any letter case.
    struct Place {
        Folder* folder = nullptr;
        QByteArray name;         // on disk; the asked spelling for a new name
        bool exists = false;     // as the folder's listing says
        unsigned char type = 0;  // d_type from the listing (DT_UNKNOWN when not told)
        QByteArray earlierEntry; // the entry of this run that wrote the name, if any
    };
    Place place(Folder* folder, const QByteArray& name);
    // Notes that `entry` wrote the name, so a later entry in another letter case is told apart.
    void wrote(const Place& place, const QByteArray& entry);

    // A file opened for an entry. An existing regular file with no other name is written over
    // in place: freeing its blocks and allocating them again costs more than the write itself.
    // `staleBytes` is the length of the earlier content it still holds, which the writer cuts
    // off where the entry does not cover it (0 for a new file).
    struct OpenFile {
        int fd = -1; // -1: an existing file is kept (no overwrite)
        qint64 staleBytes = 0;
    };
    // Opens the file for writing from its start. Anything other than a regular file with no
    // other name (a link, a special file, a file with further hard links) is removed and a new
    // file created. A kill by SIGINT, SIGTERM, SIGHUP or SIGQUIT removes the file being written
    // until finished() is called. Throws Skip.
    OpenFile openFile(const Place& place, mode_t mode, bool overwrite);
    void finished();
    // Removes what a failed write left.
    void remove(const Place& place);
    void makeSymlink(const Place& place, const QByteArray& target, bool overwrite);
    // Whether the name is a regular file (no link): what a hard link may point at.
    bool isRegularFile(const Place& place);
    void makeHardlink(const Place& place, const Place& existing, bool overwrite);

    // For messages: the destination path with the folder's components and `name`.
    QString pathOf(const Folder* folder, const QByteArray& name = {}) const;
    // Bytes free for an unprivileged user on the destination's file system; -1 when unknown.
    qint64 freeBytes() const;

  private:
    struct Name;
    void ensureOpen(Folder* folder);
    // Counts an open folder, closing the one used longest ago when too many are open.
    void track(Folder* folder);
    void writing(Folder* folder, const QByteArray& name);
    void list(Folder* folder);
    Name* lookup(Folder* folder, const QByteArray& name);
    Name& remember(Folder* folder, const QByteArray& name, unsigned char type);
    // Moves the names of the listing that fold to `folded` into the folder's names.
    void takeListed(Folder* folder, const QByteArray& folded);
    Name& add(Folder* folder, const QByteArray& folded, const QByteArray& name, unsigned char type);
    Folder* child(Folder* folder, const QByteArray& part, bool create);
    void removeName(const Place& place);
    bool clearForLink(const Place& place, bool overwrite);
    [[noreturn]] void linkFailed(const Place& place) const;

    QString m_path;
    std::unique_ptr<Folder> m_root;
    QHash<QByteArray, Folder*> m_byStoredPath; // folders reached so far, by stored spelling
    std::vector<Folder*> m_open;               // folders holding a descriptor
    int m_openLimit = 0;
    quint64 m_clock = 0;
};

} // namespace archiver
