#pragma once
// The rules for native paths, written once for any character type: the archiver applies them to
// byte strings (char), the Qt side of the platform layer to QString's UTF-16 (char16_t). They
// touch only '/', '\' and '.', which are one unit in both forms, so either form gives the same
// path. Header only: the Qt functions wrap these without copying their texts.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::rules {

template <class C>
using View = std::basic_string_view<C>;

// '\' becomes '/' ("\sys\bin\x.dll" -> "/sys/bin/x.dll"), in place.
template <class C>
void toNativeSeparators(C* begin, C* end) {
    for (C* at = begin; at != end; ++at)
        if (*at == C('\\'))
            *at = C('/');
}

// How "folder/name" is formed without a doubled separator: an empty folder or "." gives the
// name alone, a folder that ends with '/' takes the name directly, any other one a '/' first.
enum class Joining { NameAlone, Adjoined, WithSeparator };
template <class C>
Joining joiningOf(View<C> folder) {
    if (folder.empty() || (folder.size() == 1 && folder[0] == C('.')))
        return Joining::NameAlone;
    return folder.back() == C('/') ? Joining::Adjoined : Joining::WithSeparator;
}

template <class C>
std::basic_string<C> joined(View<C> folder, View<C> name) {
    const Joining joining = joiningOf(folder);
    if (joining == Joining::NameAlone)
        return std::basic_string<C>(name);
    std::basic_string<C> path;
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder);
    if (joining == Joining::WithSeparator)
        path.push_back(C('/'));
    path.append(name);
    return path;
}

// The length of the path without its trailing '/'; the root "/" keeps its one.
template <class C>
std::size_t lengthWithoutTrailingSeparators(View<C> path) {
    std::size_t size = path.size();
    while (size > 1 && path[size - 1] == C('/'))
        --size;
    return size;
}

// Whether cleanPath could change the path: a doubled or trailing separator, or a "." or ".."
// component. False means it is clean as it stands, so callers may keep it without a copy.
template <class C>
bool needsCleaning(View<C> path) {
    const std::size_t size = path.size();
    if (size > 1 && path[size - 1] == C('/'))
        return true;
    for (std::size_t start = 0; start < size;) {
        std::size_t end = start;
        while (end < size && path[end] != C('/'))
            ++end;
        const std::size_t length = end - start;
        // An empty component is a doubled separator, except for the root's own.
        if (length == 0 && start > 0)
            return true;
        if ((length == 1 || length == 2) && path[start] == C('.') && (length == 1 || path[start + 1] == C('.')))
            return true;
        start = end + 1;
    }
    return false;
}

// The path with doubled and trailing separators gone and "." and ".." folded, as QDir::cleanPath
// gives it: ".." takes away the name before it, and stays where there is none (also at the root:
// "/../a" is kept); what folds to nothing is "." (or "/"), an empty path stays empty.
template <class C>
std::basic_string<C> cleanPath(View<C> path) {
    if (path.empty())
        return {};
    const bool absolute = path[0] == C('/');
    std::basic_string<C> out;
    out.reserve(path.size());
    if (absolute)
        out.push_back(C('/'));
    const std::size_t base = out.size(); // components start here
    std::size_t components = 0;          // in `out`
    std::size_t ups = 0;                 // how many of them, from the first, are ".."
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = start;
        while (end < path.size() && path[end] != C('/'))
            ++end;
        const View<C> part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || (part.size() == 1 && part[0] == C('.')))
            continue;
        const bool up = part.size() == 2 && part[0] == C('.') && part[1] == C('.');
        if (up && components > ups) {
            // Takes away the last component and the separator before it.
            const std::size_t slash = out.rfind(C('/'));
            out.resize(slash == std::basic_string<C>::npos || slash < base ? base : slash);
            --components;
            continue;
        }
        if (out.size() > base)
            out.push_back(C('/'));
        out.append(part);
        ++components;
        if (up)
            ++ups;
    }
    if (out.empty())
        out.push_back(C('.'));
    return out;
}

} // namespace platform::rules
