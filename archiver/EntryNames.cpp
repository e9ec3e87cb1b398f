#include "archiver/EntryNames.h"

#include <algorithm>
#include <cstdio>
#include <locale.h>
#include <wctype.h>

namespace archiver {

namespace {

bool isCapital(char byte) {
    return byte >= 'A' && byte <= 'Z';
}

std::string asciiLowered(std::string_view name) {
    std::string lowered(name);
    for (char& byte : lowered)
        if (isCapital(byte))
            byte = char(byte - 'A' + 'a');
    return lowered;
}

// The code point of the valid sequence of `length` bytes at `at`.
char32_t decodeAt(std::string_view bytes, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(bytes[at + i])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
    case 3:
        return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
    default:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3f) << 12) | ((byte(2) & 0x3f) << 6) | (byte(3) & 0x3f);
    }
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xc0 | (code >> 6));
        out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += char(0xe0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    } else {
        out += char(0xf0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3f));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    }
}

// Unicode's lower case of one character, locale-independent: the C.UTF-8 locale's tables,
// whatever locale the archiver runs in (a Turkish one lowers 'I' to a dotless i).
char32_t lowerOf(char32_t code) {
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (code < 0x80)
        return isCapital(char(code)) ? code - 'A' + 'a' : code;
    return unicode ? char32_t(::towlower_l(wint_t(code), unicode)) : code;
}

// Where Unicode's simple case folding differs from the lower case: a character without a
// capital that folds to another one (µ to μ, final ς to σ, long ſ to s), the Cherokee letters,
// whose folded form is the capital one, and İ, which keeps its dot. Each range maps its first
// character to `to`, the others in step.
struct FoldRange {
    char32_t first, last, to;
};
constexpr FoldRange kFoldedOtherwise[] = {
    {0x00B5, 0x00B5, 0x03BC}, {0x0130, 0x0130, 0x0130}, {0x017F, 0x017F, 0x0073}, {0x0345, 0x0345, 0x03B9},
    {0x03C2, 0x03C2, 0x03C3}, {0x03D0, 0x03D0, 0x03B2}, {0x03D1, 0x03D1, 0x03B8}, {0x03D5, 0x03D5, 0x03C6},
    {0x03D6, 0x03D6, 0x03C0}, {0x03F0, 0x03F0, 0x03BA}, {0x03F1, 0x03F1, 0x03C1}, {0x03F5, 0x03F5, 0x03B5},
    {0x13A0, 0x13F5, 0x13A0}, {0x13F8, 0x13FD, 0x13F0}, {0x1C80, 0x1C80, 0x0432}, {0x1C81, 0x1C81, 0x0434},
    {0x1C82, 0x1C82, 0x043E}, {0x1C83, 0x1C84, 0x0441}, {0x1C85, 0x1C85, 0x0442}, {0x1C86, 0x1C86, 0x044A},
    {0x1C87, 0x1C87, 0x0463}, {0x1C88, 0x1C88, 0xA64B}, {0x1E9B, 0x1E9B, 0x1E61}, {0x1FBE, 0x1FBE, 0x03B9},
    {0xAB70, 0xABBF, 0x13A0},
};

char32_t foldOf(char32_t code) {
    if (code >= 0xB5)
        for (const FoldRange& range : kFoldedOtherwise)
            if (code >= range.first && code <= range.last)
                return range.to + (code - range.first);
    return lowerOf(code);
}

// A valid UTF-8 name with `map` applied to each character; İ lowers to two (i and a combining
// dot), as Unicode's full lower case has it.
template <typename Map>
std::string mappedUtf8(std::string_view name, Map map, bool lowering) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = utf8Length(name, at);
        const char32_t code = decodeAt(name, at, length);
        at += length;
        if (lowering && code == 0x0130)
            out += "i\xcc\x87";
        else
            appendUtf8(out, map(code));
    }
    return out;
}

} // namespace

bool isAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

std::size_t utf8Length(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf; // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // overlong
        else if (lead == 0xed)
            high = 0x9f; // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f; // beyond U+10FFFF
    } else
        return 0;
    if (at + length > s.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    return length;
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8Length(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// In a name that is not UTF-8 a byte from 0x81 up starts a two-byte character, and its second
// byte is never a separator.
std::vector<std::string> storedComponents(std::string_view stored) {
    const bool utf8 = isUtf8(stored);
    std::vector<std::string> parts;
    std::string part;
    auto endPart = [&] {
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    };
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto byte = static_cast<unsigned char>(stored[i]);
        if (byte == '/' || byte == '\\') {
            endPart();
        } else if (!utf8 && byte >= 0x81 && byte <= 0xFE && i + 1 < stored.size() &&
                   static_cast<unsigned char>(stored[i + 1]) >= 0x40 && stored[i + 1] != 0x7F) {
            part += stored[i]; // lead and trail byte of one character
            part += stored[++i];
        } else {
            part += stored[i];
        }
    }
    endPart();
    return parts;
}

std::string normalizedName(std::string_view stored) {
    std::string name;
    name.reserve(stored.size());
    for (const std::string& part : storedComponents(stored)) {
        if (!name.empty())
            name += '/';
        name += part;
    }
    return name;
}

std::string foldedName(std::string_view stored) {
    const std::string name = normalizedName(stored);
    if (isAscii(name) || !isUtf8(name))
        return asciiLowered(name);
    return mappedUtf8(name, foldOf, false);
}

CheckedName checkStoredName(std::string_view stored) {
    CheckedName checked;
    if (!stored.empty() && (stored[0] == '/' || stored[0] == '\\')) {
        checked.refusal = "absolute name";
        return checked;
    }
    const auto letter = [](char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); };
    if (stored.size() >= 2 && stored[1] == ':' && letter(stored[0])) {
        checked.refusal = "name with a drive letter";
        return checked;
    }
    std::vector<std::string> parts = storedComponents(stored);
    if (std::find(parts.begin(), parts.end(), "..") != parts.end()) {
        checked.refusal = "name with a \"..\" component";
        return checked;
    }
    if (parts.empty()) {
        checked.refusal = "empty name";
        return checked;
    }
    checked.parts = std::move(parts);
    return checked;
}

// Every name of a listed folder passes here: an ASCII name (nearly all of them) is folded byte
// by byte.
std::string foldedBytes(std::string_view name) {
    if (!isAscii(name) && isUtf8(name))
        return mappedUtf8(name, lowerOf, true);
    return asciiLowered(name);
}

std::string printableBytes(std::string_view name) {
    if (isUtf8(name))
        return std::string(name);
    std::string text;
    for (const char byte : name) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80 && value >= 0x20) {
            text += byte;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(value));
            text += hex;
        }
    }
    return text;
}

} // namespace archiver
