#pragma once
// Exit codes, the failure that ends a command, and small helpers shared by the commands.
#include "platform/Paths.h"

#include <QByteArray>
#include <QString>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <sys/types.h>

struct archive;
struct archive_entry;

namespace archiver {

// The codes follow the well-known archiver convention, so a caller that reads them can
// tell a partial result from a failure.
enum ExitCode : int {
    ExitSuccess = 0,
    ExitWarning = 1,      // done, but some entries were refused or a staged file was kept
    ExitFatal = 2,        // nothing (more) done: archive unreadable, unwritable, source missing
    ExitCommandLine = 7,  // unknown command or switch, wrong argument count
    ExitNothingToAdd = 10 // no file below the source folder; the archive is left as it was
};

class Failure : public std::runtime_error {
  public:
    Failure(int code, QString reason)
        : std::runtime_error("archiver failure"), m_code(code), m_reason(std::move(reason)) {}
    int code() const { return m_code; }
    const QString& reason() const { return m_reason; }

  private:
    int m_code;
    QString m_reason;
};

// Writes "romsweep-archiver: <archive>: <text>" lines to stderr.
class Reporter {
  public:
    explicit Reporter(QString archive) : m_archive(std::move(archive)) {}
    void line(const QString& text) const;

  private:
    QString m_archive;
};

QByteArray encoded(const QString& path);
QString decoded(const char* path);
// The system's reason for the current errno.
QString systemReason();
// The path rules every part of the program shares.
using platform::isWithin;
using platform::joinPath;
// The folder part of a native path ("." for a bare name) and the last component.
QString folderOf(const QString& path);
QString nameOf(const QString& path);
// Creates a folder and every missing folder above it; throws Failure naming the folder.
void makeFolders(const QString& path);
// The canonical form of an existing path; empty when it cannot be resolved.
inline QString canonical(const QString& path) {
    return platform::realPath(path);
}
// The process's file-creation mask, read once.
mode_t currentUmask();

// The stored name of an entry in UTF-8 where libarchive can convert it, raw otherwise.
QString entryPathname(archive_entry* entry);
QString entrySymlink(archive_entry* entry);
QString entryHardlink(archive_entry* entry);

struct ReadDeleter {
    void operator()(archive* a) const;
};
struct WriteDeleter {
    void operator()(archive* a) const;
};
struct EntryDeleter {
    void operator()(archive_entry* e) const;
};
using ReadArchive = std::unique_ptr<archive, ReadDeleter>;
using WriteArchive = std::unique_ptr<archive, WriteDeleter>;
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

// A temporary file that a kill by signal must not leave behind (SIGKILL cannot be caught;
// the next run cleans up after it). One at a time; the path must be NUL-terminated.
void installSignalCleanup();
void setTemporaryForSignals(const QByteArray& path);
// The same for a name in an open folder.
void setTemporaryForSignals(int folder, const QByteArray& name);
void clearTemporaryForSignals();

// Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT while it lives: a short write that must not
// be cut off (a checked entry written over a file in place) ends before one of them acts.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t m_previous;
};

// Throws Failure with `code` unless the archive is a regular file with something in it.
void requireArchiveFile(const QString& nativePath, int code);
// Opens any archive format libarchive reads, behind any compression filter.
ReadArchive openForReading(const QString& nativePath);
QString archiveError(archive* a);

} // namespace archiver
