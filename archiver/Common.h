#pragma once
// Exit codes, the failure that ends a command, and small helpers shared by the commands. Paths
// and names are bytes, as Linux keeps them: UTF-8 where they are, any other byte as it is.
#include "platform/bytes/Paths.h"

#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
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
    Failure(int code, std::string reason)
        : std::runtime_error("archiver failure"), m_code(code), m_reason(std::move(reason)) {}
    int code() const { return m_code; }
    const std::string& reason() const { return m_reason; }

  private:
    int m_code;
    std::string m_reason;
};

// Writes "romsweep-archiver: <archive>: <text>" lines to stderr.
class Reporter {
  public:
    explicit Reporter(std::string archive) : m_archive(std::move(archive)) {}
    void line(std::string_view text) const;

  private:
    std::string m_archive;
};

// The system's reason for the current errno.
std::string systemReason();
// The path rules the whole program shares.
using platform::bytes::joinPath;
// The folder part of a native path ("." for a bare name) and the last component.
std::string folderOf(std::string_view path);
std::string nameOf(std::string_view path);
// Creates a folder and every missing folder above it; throws Failure naming the folder.
void makeFolders(const std::string& path);
// The process's file-creation mask, read once.
mode_t currentUmask();

// The stored name of an entry in UTF-8 where libarchive can convert it, its raw bytes otherwise.
std::string entryPathname(archive_entry* entry);
std::string entrySymlink(archive_entry* entry);
std::string entryHardlink(archive_entry* entry);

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
// the next run cleans up after it). One at a time.
void installSignalCleanup();
void setTemporaryForSignals(const std::string& path);
// The same for a name in an open folder.
void setTemporaryForSignals(int folder, const std::string& name);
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
void requireArchiveFile(const std::string& nativePath, int code);
// Opens any archive format libarchive reads, behind any compression filter.
ReadArchive openForReading(const std::string& nativePath);
std::string archiveError(archive* a);

} // namespace archiver
