#pragma once
// Stored names inside archives and names on disk, as bytes. Backups are written with '/' but
// names made on Windows may carry '\'; the phone's file system ignores letter case, so
// namesakes are compared folded.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace archiver {

// The components of a stored name or link target: '/' always separates them; '\' does too,
// except as the second byte of a two-byte character of the East Asian code pages (0x83 0x5C is
// one character in Shift-JIS), which only a name that is not valid UTF-8 can hold. Empty and "."
// components are dropped, ".." is kept.
std::vector<std::string> storedComponents(std::string_view stored);

// The components joined with '/': "\sys\bin\x.dll" and "sys//bin/./x.dll" both give
// "sys/bin/x.dll". ".." is kept as it is.
std::string normalizedName(std::string_view stored);

// The name as the add command compares namesakes: normalized and case-folded.
std::string foldedName(std::string_view stored);

// The components to create below the destination, or the reason a name is refused: absolute
// names, drive letters and ".." components could reach outside it. The name is taken as the
// archive stores it, byte for byte: a name that is not valid UTF-8 keeps its bytes.
struct CheckedName {
    std::vector<std::string> parts;
    std::string refusal;
};
CheckedName checkStoredName(std::string_view stored);

// The form two names on disk are compared in, as the phone ignores letter case: a valid UTF-8
// name in lower case, any other name with only its ASCII letters lowered (its code page is
// unknown).
std::string foldedBytes(std::string_view name);

// Whether every byte is ASCII: such a name folds byte by byte.
bool isAscii(std::string_view bytes);
// Whether the bytes are valid UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
bool isUtf8(std::string_view bytes);
// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
std::size_t utf8Length(std::string_view bytes, std::size_t at);

// A name for messages: UTF-8 as it is, any other byte as \xNN.
std::string printableBytes(std::string_view name);

} // namespace archiver
