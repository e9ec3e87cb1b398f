#include "archiver/Common.h"

#include "platform/FileError.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archiver {

void Reporter::line(const QString& text) const {
    QString message = QStringLiteral("romsweep-archiver: ");
    if (!m_archive.isEmpty())
        message += m_archive + QStringLiteral(": ");
    message += text;
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = message.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString decoded(const char* path) {
    return QFile::decodeName(path);
}

QString systemReason() {
    return platform::systemReason(errno);
}

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void makeFolders(const QString& path) {
    if (path.isEmpty() || path == QLatin1String(".") || path == QLatin1String("/"))
        return;
    struct stat info;
    if (::stat(encoded(path).constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            throw Failure(
                ExitFatal,
                QStringLiteral("cannot create folder \"%1\": a file of that name exists").arg(path));
        return;
    }
    makeFolders(folderOf(path));
    if (::mkdir(encoded(path).constData(), 0777) != 0 && errno != EEXIST)
        throw Failure(ExitFatal, QStringLiteral("cannot create folder \"%1\": %2").arg(path, systemReason()));
}

mode_t currentUmask() {
    static const mode_t mask = [] {
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

QString entryPathname(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry))
        return decoded(raw);
    return {};
}

QString entrySymlink(archive_entry* entry) {
    if (const char* utf8 = archive_entry_symlink_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_symlink(entry))
        return decoded(raw);
    return {};
}

QString entryHardlink(archive_entry* entry) {
    if (const char* utf8 = archive_entry_hardlink_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_hardlink(entry))
        return decoded(raw);
    return {};
}

namespace {
std::array<char, 8192> g_temporaryPath{};
volatile sig_atomic_t g_temporaryFolder = AT_FDCWD;
volatile sig_atomic_t g_temporaryActive = 0;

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

void setTemporaryForSignals(const QByteArray& path) {
    setTemporaryForSignals(AT_FDCWD, path);
}

void setTemporaryForSignals(int folder, const QByteArray& name) {
    g_temporaryActive = 0;
    if (size_t(name.size()) >= g_temporaryPath.size())
        return;
    std::memcpy(g_temporaryPath.data(), name.constData(), size_t(name.size()) + 1);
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

SignalsHeld::~SignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &m_previous, nullptr);
}

void ReadDeleter::operator()(archive* a) const {
    archive_read_free(a);
}
void WriteDeleter::operator()(archive* a) const {
    archive_write_free(a);
}
void EntryDeleter::operator()(archive_entry* e) const {
    archive_entry_free(e);
}

QString archiveError(archive* a) {
    QString text;
    if (const char* own = archive_error_string(a))
        text = QString::fromLocal8Bit(own);
    else if (const char* format = archive_format_name(a))
        // Some readers stop without a reason (a 7-Zip signature followed by junk): say what is known.
        text = QStringLiteral("the %1 data is damaged or cut short").arg(QString::fromUtf8(format));
    else
        text = QStringLiteral("the data is damaged or not an archive");
    // libarchive's own texts for failed system calls ("Write error") leave out why; add the
    // system's reason ("No space left on device"), but not for the codes it uses for its own
    // findings: EILSEQ for a bad archive, EINVAL for misuse (its ARCHIVE_ERRNO_* values).
    const int code = archive_errno(a);
    if (code > 0 && code != EILSEQ && code != EINVAL) {
        const QString reason = platform::systemReason(code);
        if (!text.contains(reason))
            text += QStringLiteral(": ") + reason;
    }
    return text;
}

void requireArchiveFile(const QString& nativePath, int code) {
    struct stat info;
    if (::stat(encoded(nativePath).constData(), &info) != 0)
        throw Failure(code, QStringLiteral("cannot open the archive: ") + systemReason());
    if (!S_ISREG(info.st_mode))
        throw Failure(code, QStringLiteral("the archive is not a regular file"));
    if (info.st_size == 0)
        throw Failure(code, QStringLiteral("not an archive: the file is empty"));
}

ReadArchive openForReading(const QString& nativePath) {
    ReadArchive reader(archive_read_new());
    if (!reader)
        throw Failure(ExitFatal, QStringLiteral("out of memory"));
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    if (archive_read_open_filename(reader.get(), encoded(nativePath).constData(), 64 * 1024) != ARCHIVE_OK)
        throw Failure(ExitFatal, QStringLiteral("cannot read the archive: ") + archiveError(reader.get()));
    return reader;
}

} // namespace archiver
