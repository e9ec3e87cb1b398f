#pragma once
// The order in which Return visits the items, by their boxes; each item's archive is the one
// the catalogue names for it, the archive Backup writes.
#include "catalogue/Catalogue.h"

#include <array>

namespace firmwaretree {

// The last one, Help, restores the archive that Backup writes for it.
// clang-format off
inline constexpr std::array<int, 46> kRestoreOrder{{
     2, 18, 14,  6,  5,  4, 21, 15,  3, 32, 33, 34, 11, 36, 37, 35, 20, 40, 41, 25,  1,  8,  7,
    26, 16, 13, 39, 42, 49, 19, 43,  9, 12, 22, 45, 48, 23, 44, 46, 30, 10, 50, 24, 27, 28, 17,
}};
// clang-format on

namespace detail {
// Every catalogue item is restored once.
constexpr bool everyItemOnce() {
    std::array<int, catalogue::kCatalogue.size()> seen{};
    for (int box : kRestoreOrder) {
        const auto index = catalogue::indexOfBox(box);
        if (!index)
            return false;
        ++seen[*index];
    }
    for (int count : seen)
        if (count != 1)
            return false;
    return true;
}
static_assert(everyItemOnce());
} // namespace detail

} // namespace firmwaretree
