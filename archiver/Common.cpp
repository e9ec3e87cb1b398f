/*
 * Gives the commands their shared system helpers: messages on stderr, path splitting, folder
 * creation and signal handling. One temporary file at a time is registered in globals, which the
 * handler set by installSignalCleanup reads to delete it before the process dies. SignalsHeld
 * delays the same four signals instead.
 */
#include "archiver/Common.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archiver {

void Reporter::line(std::string_view text) const {
    std::string message = "romsweep-archiver: ";
    if (!m_archive.empty()) {
        message += m_archive;
        message += ": ";
    }
    message += text;
    // File names may contain newlines; replacing them keeps each message on one line.
    std::replace(message.begin(), message.end(), '\n', ' ');
    message += '\n';
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
}

// Reads errno, so call it before any other call, such as close, can change it.
std::string systemReason() {
    return platform::bytes::systemReason(errno);
}

std::string folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    // "/a" gives "/", "a/b" gives "a".
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string nameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void makeFolders(const std::string& path) {
    if (path.empty() || path == "." || path == "/")
        return;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            throw Failure(ExitFatal, "cannot create folder \"" + path + "\": a file of that name exists");
        return;
    }
    // The recursion ends at an existing folder, "." or "/". EEXIST is accepted because another
    // process may create the folder meanwhile, and because "a/b/" first creates "a/b" and then
    // itself.
    makeFolders(folderOf(path));
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        throw Failure(ExitFatal, "cannot create folder \"" + path + "\": " + systemReason());
}

mode_t currentUmask() {
    static const mode_t mask = [] {
        // The mask can only be read by setting it, so it is changed briefly and put back.
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

namespace {
std::array<char, 8192> g_temporaryPath{};
volatile sig_atomic_t g_temporaryFolder = AT_FDCWD;
volatile sig_atomic_t g_temporaryActive = 0;

// Uses only calls allowed in a signal handler. Raising the signal again with its default action
// lets the parent see that a signal ended the process.
extern "C" void removeTemporaryAndDie(int signalNumber) {
    if (g_temporaryActive)
        ::unlinkat(g_temporaryFolder, g_temporaryPath.data(), 0);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}
} // namespace

void installSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaction(signalNumber, &action, nullptr);
}

void setTemporaryForSignals(const std::string& path) {
    setTemporaryForSignals(AT_FDCWD, path);
}

void setTemporaryForSignals(int folder, const std::string& name) {
    // Switched off while the name changes, so a signal in between cannot delete a half-copied
    // name. A name of 8192 bytes or more does not fit with its NUL and stays unregistered.
    g_temporaryActive = 0;
    if (name.size() >= g_temporaryPath.size())
        return;
    std::memcpy(g_temporaryPath.data(), name.c_str(), name.size() + 1);
    g_temporaryFolder = folder;
    g_temporaryActive = 1;
}

void clearTemporaryForSignals() {
    g_temporaryActive = 0;
}

SignalsHeld::SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&held, signalNumber);
    ::sigprocmask(SIG_BLOCK, &held, &m_previous);
}

// Restores the mask found at construction, so objects can nest; a signal that arrived meanwhile
// acts now.
SignalsHeld::~SignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &m_previous, nullptr);
}

void requireArchiveFile(const std::string& nativePath, int code) {
    struct stat info;
    if (::stat(nativePath.c_str(), &info) != 0)
        throw Failure(code, "cannot open the archive: " + systemReason());
    if (!S_ISREG(info.st_mode))
        throw Failure(code, "the archive is not a regular file");
    if (info.st_size == 0)
        throw Failure(code, "not an archive: the file is empty");
}

} // namespace archiver
