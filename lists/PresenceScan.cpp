#include "lists/PresenceScan.h"

#include "lists/Collect.h"
#include "platform/Paths.h"

namespace lists {

namespace {
// Empties the scratch list however the test ends.
struct ScratchGuard {
    QStringList& list;
    ~ScratchGuard() { list.clear(); }
};
} // namespace

bool ListPresent(const QString& listPath, const QString& firmwareFolder, platform::PathResolver& resolver,
                 QStringList& scratch) {
    ScratchGuard guard{scratch};
    scratch = readListFile(listPath);
    // The answer only says whether any line names a file, so the lines are first tried in
    // their exact spelling, which costs one stat each; only when none matches does the case
    // folding run, which may have to list whole folders.
    QStringList paths;
    paths.reserve(scratch.size());
    for (const QString& line : std::as_const(scratch))
        paths.append(platform::firmwarePath(firmwareFolder, line));
    for (const QString& path : std::as_const(paths))
        if (platform::existsAsFile(path))
            return true;
    for (const QString& path : std::as_const(paths))
        if (resolver.isFile(path))
            return true;
    return false;
}

} // namespace lists
