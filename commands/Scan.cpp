/*
 * Tests the catalogue items one by one against the firmware and records whether each is present. A
 * list file that cannot be read ends the scan, but the results gathered before it stay in the
 * report.
 */
#include "commands/Scan.h"

#include "catalogue/Catalogue.h"
#include "lists/Collect.h"
#include "lists/PresenceScan.h"

namespace commands {

// Absent and untested items look alike in this set; `tested` tells them apart.
ItemSet ScanReport::found() const {
    ItemSet set;
    for (const ItemPresence& presence : tested)
        if (presence.present)
            set.insert(presence.item);
    return set;
}

ScanReport scanPresence(const Locations& where) {
    ScanReport report;
    platform::PathResolver resolver;
    QStringList scratch;
    for (int index : catalogue::kScanOrder) {
        const catalogue::CatalogueItem& item = catalogue::kCatalogue[std::size_t(index)];
        try {
            // If this throws, the append below is skipped, so the failing item gets no entry.
            const bool present = lists::ListPresent(lists::catalogueListPath(where.lists, item.fixedList),
                                                    where.firmware, resolver, scratch);
            report.tested.append({std::size_t(index), present});
        } catch (const platform::FileError& error) {
            report.failure = error;
            break;
        }
    }
    return report;
}

} // namespace commands
