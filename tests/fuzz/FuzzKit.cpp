/*
 * Gives a fuzz run its files on disk and its way to stop. The start-up hook makes the one folder
 * that later inputs are written below. A folder or input that cannot be made ends in fail(), so
 * callers never get an error value back.
 */
#include "FuzzKit.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

namespace fuzzkit {

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    // Zero keeps the walk going, even past an entry that could not be removed.
    return 0;
}

void removeScratch() {
    removeTree(scratch());
}

} // namespace

const QString& scratch() {
    static const QString folder = [] {
        const char* base = std::getenv("TMPDIR");
        QByteArray pattern = QByteArray(base && *base ? base : "/tmp") + "/romsweep-fuzz-XXXXXX";
        // mkdtemp replaces the X's in the buffer itself, so pattern holds the real path
        // afterwards.
        if (!::mkdtemp(pattern.data()))
            fail("a scratch folder can be made", QString::fromLocal8Bit(pattern));
        std::atexit(removeScratch);
        return QFile::decodeName(pattern);
    }();
    return folder;
}

QString writeInput(const QString& name, const std::uint8_t* data, std::size_t size) {
    const QString path = scratch() + QLatin1Char('/') + name;
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        fail("the input can be written", path);
    std::size_t written = 0;
    // One write may take only part: with 10 bytes and 6 taken, the next starts at offset 6. Size 0
    // leaves an empty file.
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("the input can be written", path);
        written += std::size_t(n);
    }
    ::close(fd);
    return path;
}

// Children go before their folder, since remove() needs it empty.
void removeTree(const QString& path) {
    ::nftw(QFile::encodeName(path).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void fail(const char* property, const QString& detail) {
    std::fprintf(stderr, "property broken: %s: %s\n", property, detail.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzzkit

// Run once before the first input, by libFuzzer and by the replay program alike: names and
// texts without a byte-order mark are read as the program reads them in a UTF-8 locale.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C.UTF-8");
    fuzzkit::scratch();
    return 0;
}
