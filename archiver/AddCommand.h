#pragma once
#include "archiver/CommandLine.h"
#include "archiver/Common.h"

namespace archiver {

// a: adds every file below the source folder to the archive (standard ZIP: deflated, or
// stored where deflate does not make an entry smaller), replacing namesakes and keeping
// every other entry. The new archive is written beside the old one and renamed over it only
// when complete; with -dw the staged files are deleted after that. Returns an exit code;
// throws Failure when nothing was changed.
int runAdd(const CommandLine& line, const Reporter& reporter);

} // namespace archiver
