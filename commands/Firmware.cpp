#include "commands/Firmware.h"

#include "platform/Paths.h"

#include <QFile>
#include <dirent.h>
#include <sys/stat.h>

namespace commands {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Whether the folder `parent` (bytes; empty for the current folder) holds a name other than
// `name` (bytes) that decodes to the same text.
bool holdsLookAlike(const QByteArray& parent, const QByteArray& name) {
    DIR* folder = ::opendir(parent.isEmpty() ? "." : parent.constData());
    if (!folder)
        return false;
    const QString text = QFile::decodeName(name);
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray other(entry->d_name);
        if (other != name && QFile::decodeName(other) == text) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// Whether the text `path` stands for exactly one sequence of bytes on disk.
bool namesExactly(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (QFile::decodeName(bytes) != path)
        return false; // a lone surrogate: no bytes give this text back
    if (!path.contains(QChar(kReplacement)))
        return true; // valid UTF-8 decodes one way only
    // Every component that holds U+FFFD may stand for the bytes of another name.
    qsizetype start = bytes.startsWith('/') ? 1 : 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('/', start);
        if (end < 0)
            end = bytes.size();
        const QByteArray name = bytes.mid(start, end - start);
        if (QFile::decodeName(name).contains(QChar(kReplacement)) &&
            holdsLookAlike(bytes.left(start == 0 ? 0 : qMax<qsizetype>(start - 1, 1)), name))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

FirmwareCheck checkFirmwareFolder(const QString& firmwareFolder) {
    if (firmwareFolder.isEmpty())
        return FirmwareCheck::Empty;
    if (!namesExactly(firmwareFolder))
        return FirmwareCheck::NotExact;
    struct stat info;
    if (::stat(QFile::encodeName(firmwareFolder).constData(), &info) != 0)
        return FirmwareCheck::Missing;
    return S_ISDIR(info.st_mode) ? FirmwareCheck::Usable : FirmwareCheck::NotAFolder;
}

QString notExactMessage(const QString& firmwareFolder) {
    return QStringLiteral("The firmware folder \"%1\" cannot be named exactly: a folder on its way has a name "
                          "that is not valid UTF-8 and reads the same as another; rename it and try again.")
        .arg(firmwareFolder);
}

} // namespace commands
