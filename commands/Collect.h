#pragma once
// The list-building commands: the selection's entries for the removal list (Add), and the
// space they take (Calculate).
#include "catalogue/Selection.h"
#include "commands/Firmware.h"
#include "commands/Locations.h"
#include "platform/FileError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace commands {

struct ListEntry {
    QString path;     // the full path, firmware folder first, native separators
    std::size_t item; // catalogue index of the item whose list named it
};

struct CollectReport {
    // Per ticked item in catalogue order: its fixed-list entries in file order, then its
    // language entries grouped by code. The same path may occur more than once.
    QList<ListEntry> entries;
    // A list file that could not be read: the walk stopped there; entries before stay.
    std::optional<platform::FileError> failure;

    QStringList paths() const;
};

// Expands the lists of every ticked item (Add). The firmware folder is not checked: an empty
// one gives the firmware-relative lines alone.
CollectReport collectSelected(const Locations& where, const catalogue::Selection& selection);

struct ItemSize {
    std::size_t item; // catalogue index
    double bytes = 0; // the sizes of its entries, a file named twice counted twice
    int files = 0;    // entries naming a file the firmware holds
    int entries = 0;  // entries its lists gave
};

struct MeasureReport {
    FirmwareCheck firmware = FirmwareCheck::Usable; // anything else: nothing was measured
    double totalBytes = 0;
    QList<ItemSize> items; // the ticked items in catalogue order
    QStringList entries;   // the full paths measured, in walk order (up to a failure)
    // A list file that could not be read: nothing is measured.
    std::optional<platform::FileError> failure;

    bool measured() const { return firmware == FirmwareCheck::Usable && !failure; }
    // The total as Calculate shows it, "12.350"; `decimalPoint` is the locale's separator.
    QString megabytes(const QString& decimalPoint) const;
};

// Sums the sizes of the files the ticked items' lists name (Calculate); missing files count 0.
MeasureReport measureSelected(const Locations& where, const catalogue::Selection& selection);

} // namespace commands
