#pragma once
#include "archiver/CommandLine.h"
#include "archiver/Common.h"

#include <string>

namespace archiver {

// l: one line per entry on stdout, in archive order, fields split by a TAB:
//   TYPE SIZE CRC MTIME NAME
// TYPE f, d or l; SIZE in bytes (0 for a folder); CRC eight lowercase hex digits, or "-" where
// the format stores none; MTIME as YYYY-MM-DDTHH:MM:SSZ; NAME as stored, without a leading or
// trailing '/', escaped by escapedName. A ZIP archive is listed from its central directory
// alone. Exit 0, or 1 with the reason when the archive cannot be read (nothing on stdout then).
int runList(const CommandLine& line, const Reporter& reporter);

// t: reads every entry's data and checks its CRC and size. Exit 0 when all are good; 1 with
// one line per bad entry naming it and the reason.
int runTest(const CommandLine& line, const Reporter& reporter);

// A stored name for a line of the listing: '\' as "\\", TAB, LF and CR as "\t", "\n", "\r",
// other control bytes and bytes that are not part of valid UTF-8 as "\xHH".
std::string escapedName(const std::string& stored);

} // namespace archiver
