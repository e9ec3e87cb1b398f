#pragma once
// The presence scan as a command: which catalogue items the firmware holds.
#include "commands/Locations.h"
#include "commands/Selection.h"
#include "platform/FileError.h"

#include <QList>
#include <optional>

namespace commands {

struct ItemPresence {
    std::size_t item; // catalogue index
    bool present;     // the firmware holds a file the item's fixed list names
};

struct ScanReport {
    // The items tested, in scan order, up to the first list that could not be read.
    QList<ItemPresence> tested;
    // That list: it ends the scan, and its item and the later ones are not tested.
    std::optional<platform::FileError> failure;

    // The items found present.
    ItemSet found() const;
};

// Tests every catalogue item in scan order against `where.firmware`, reading the fixed lists
// below `where.lists`. The firmware folder is not checked: an empty one tests each line alone.
ScanReport scanPresence(const Locations& where);

} // namespace commands
