// romsweep-archiver: the archiver that Backup and Return start, detached, with an
// argument list. See CommandLine.h for the two command lines it accepts.
#include "archiver/AddCommand.h"
#include "archiver/CommandLine.h"
#include "archiver/Common.h"
#include "archiver/ExtractCommand.h"
#include "archiver/ListCommand.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <malloc.h>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // libarchive sets up and frees a deflate or inflate state of a few hundred KiB for every
    // entry. By default the allocator hands that memory back to the system at each free and
    // faults it in again for the next entry; with many archivers at work at once the
    // page-table flushes this costs took most of the run. Freed memory is kept for reuse.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    std::setlocale(LC_ALL, "");
    // Names are bytes on Linux, and the rest of Romsweep writes them in UTF-8: libarchive
    // converts the names an archive declares as UTF-8 to the locale's encoding, which in a
    // locale without UTF-8 would lose every character beyond ASCII.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // libarchive and the ZIP directory reader turn the local times a ZIP stores into time stamps
    // with mktime, which looks at /etc/localtime again on every call while TZ is unset (a stat
    // per entry). Named once, the same zone is read once.
    if (!std::getenv("TZ"))
        ::setenv("TZ", ":/etc/localtime", 0);
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);

    const archiver::CommandLine line = archiver::parseCommandLine(arguments);
    const archiver::Reporter reporter(line.archive);
    if (!line.error.empty()) {
        reporter.line(line.error);
        return archiver::ExitCommandLine;
    }
    try {
        switch (line.command) {
        case archiver::CommandLine::Command::Add:
            return archiver::runAdd(line, reporter);
        case archiver::CommandLine::Command::List:
            return archiver::runList(line, reporter);
        case archiver::CommandLine::Command::Test:
            return archiver::runTest(line, reporter);
        default:
            return archiver::runExtract(line, reporter);
        }
    } catch (const archiver::Failure& failure) {
        reporter.line(failure.reason());
        return failure.code();
    } catch (const std::exception& error) {
        reporter.line(error.what());
        return archiver::ExitFatal;
    }
}
