// The list-file reader on any bytes: every entry it returns begins with a separator and holds
// no ".." component, so joined to the firmware folder it stays inside; otherwise it throws
// the file error that names the list file.
#include "FuzzKit.h"
#include "lists/Collect.h"
#include "platform/FileError.h"
#include "platform/Paths.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzzkit::writeInput(QStringLiteral("list.txt"), data, size);
    QStringList entries;
    try {
        entries = lists::readListFile(path);
    } catch (const platform::FileError& error) {
        if (error.file() != path || !error.message().contains(path))
            fuzzkit::fail("the file error names the list file", error.message());
        return 0;
    }
    const QString firmware = QStringLiteral("/fw");
    for (const QString& entry : entries) {
        if (entry.isEmpty() || (entry.front() != QLatin1Char('\\') && entry.front() != QLatin1Char('/')))
            fuzzkit::fail("an entry begins with a separator", entry);
        for (const QString& part : platform::toNative(entry).split(QLatin1Char('/')))
            if (part == QLatin1String(".."))
                fuzzkit::fail("no entry holds a \"..\" component", entry);
        if (!platform::isWithin(platform::absoluteNative(firmware + platform::toNative(entry)), firmware))
            fuzzkit::fail("an entry joined to the firmware folder stays inside it", entry);
    }
    return 0;
}
