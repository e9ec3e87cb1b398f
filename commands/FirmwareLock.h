#pragma once
// One writer per firmware folder: Backup, Delete and Return on the same folder, from any window
// or command line of the user, exclude each other. The lock is a file in the locks folder
// (outside the firmware), named after the folder's device and inode so that every spelling of
// the folder (a link, a relative path) meets the same lock; it holds the text of who holds it.
// The system drops the lock when its holder ends, however it ends.
#include "commands/Locations.h"

#include <QString>

namespace commands {

class FirmwareLock {
  public:
    enum class Status {
        None,   // no lock asked for, or released
        Held,   // this object holds the lock
        Busy,   // another command holds it; see holder()
        Failed, // the lock could not be taken; see reason()
    };

    FirmwareLock() = default;
    FirmwareLock(FirmwareLock&& other) noexcept;
    FirmwareLock& operator=(FirmwareLock&& other) noexcept;
    FirmwareLock(const FirmwareLock&) = delete;
    FirmwareLock& operator=(const FirmwareLock&) = delete;
    ~FirmwareLock();

    // Takes the lock of `where.firmware` for `command` ("Backup", "Delete", "Return"), trying
    // again while another holds it until `waitSeconds` have passed (0: one try).
    static FirmwareLock take(const Locations& where, const QString& command, double waitSeconds = 0);

    Status status() const { return m_status; }
    bool held() const { return m_status == Status::Held; }
    // Busy: who holds the lock, e.g. "Backup (romsweep-cli, pid 4242)".
    const QString& holder() const { return m_holder; }
    // Failed: the lock file and the system's reason.
    const QString& reason() const { return m_reason; }
    // What to tell the user when the lock is not held:
    // "<firmware> is busy: Backup (romsweep-cli, pid 4242) is running on it".
    QString message(const QString& firmware) const;
    // Held: the lock file's descriptor, which a child process may keep open to hold the lock
    // with this one (-1 otherwise).
    int descriptor() const { return m_fd; }

    void release();

  private:
    Status m_status = Status::None;
    int m_fd = -1;
    QString m_file;
    QString m_holder;
    QString m_reason;
};

// The lock file of a firmware folder in `locksFolder`; empty when the folder cannot be found.
QString firmwareLockFile(const QString& locksFolder, const QString& firmware);

} // namespace commands
