/*
 * Sets a selection's boxes from the firmware's contents: the scan reads each item's fixed list
 * into one shared scratch list, stops at the first listed file that exists, and uses one path
 * resolver for the whole walk.
 */
#include "catalogue/PresenceScan.h"

#include "catalogue/Catalogue.h"
#include "lists/Collect.h"

namespace catalogue {

namespace {
// Empties the scratch list however the test ends.
struct ScratchGuard {
    QStringList& list;
    ~ScratchGuard() { list.clear(); }
};
} // namespace

bool ListPresent(const QString& listPath, const QString& firmwareFolder, platform::PathResolver& resolver,
                 QStringList& scratch) {
    // Declared before the list is read, so the caller's scratch is emptied even when readListFile
    // throws.
    ScratchGuard guard{scratch};
    scratch = lists::readListFile(listPath);
    for (const QString& line : std::as_const(scratch))
        if (resolver.isFile(firmwareFolder + line))
            return true;
    return false;
}

void ScanPresence(Selection& selection, const QString& firmwareFolder, QStringList& scratch) {
    platform::PathResolver resolver;
    for (int index : kScanOrder) {
        const CatalogueItem& item = kCatalogue[std::size_t(index)];
        const QString listPath = QString::fromUtf8(item.fixedList.data(), qsizetype(item.fixedList.size()));
        const bool present = ListPresent(listPath, firmwareFolder, resolver, scratch);
        selection.setTicked(item.checkBox, present);
    }
}

} // namespace catalogue
