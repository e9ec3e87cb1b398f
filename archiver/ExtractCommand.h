#pragma once
#include "archiver/CommandLine.h"
#include "archiver/Common.h"

namespace archiver {

// x: extracts every entry with its stored path into the destination folder. Folders that
// exist there under another letter case are written into; nothing is ever written outside
// the destination. Refused and failed entries are named on stderr and make the exit code
// non-zero; the rest is extracted.
int runExtract(const CommandLine& line, const Reporter& reporter);

// The same for an archive path and a destination folder (native or with '\'), reporting on
// stderr through `reporter`: the exit code, never an exception for anything the archive or
// the destination holds.
int extractArchive(const QString& archivePath, const QString& destinationFolder, const Reporter& reporter,
                   bool overwrite = true);

} // namespace archiver
