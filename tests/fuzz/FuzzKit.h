#pragma once
// What the fuzz targets share: a scratch folder for the process, writing an input to a file,
// removing a tree without following links, and ending the run on a broken property.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzzkit {

// A folder of this process's own below $TMPDIR, made on first use and removed at exit.
const QString& scratch();

// Writes the input to `name` below scratch() and returns the file's path.
QString writeInput(const QString& name, const std::uint8_t* data, std::size_t size);

// Removes `path` and everything below it; a link is removed, never followed.
void removeTree(const QString& path);

// A broken property: prints what and where, then aborts, which the fuzzer records as a finding.
[[noreturn]] void fail(const char* property, const QString& detail);

} // namespace fuzzkit
