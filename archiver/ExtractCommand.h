#pragma once
#include "archiver/CommandLine.h"
#include "archiver/Common.h"

namespace archiver {

// x: extracts every entry with its stored path into the destination folder. Folders that
// exist there under another letter case are written into; nothing is ever written outside
// the destination. Refused and failed entries are named on stderr and make the exit code
// non-zero; the rest is extracted.
int runExtract(const CommandLine& line, const Reporter& reporter);

} // namespace archiver
