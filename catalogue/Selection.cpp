/*
 * Sets the catalogue's boxes to one state through the interface, item by item.
 */
#include "catalogue/Selection.h"

#include "catalogue/Catalogue.h"

namespace catalogue {

void SetAllChecks(Selection& selection, bool ticked) {
    for (const CatalogueItem& item : kCatalogue)
        selection.setTicked(item.checkBox, ticked);
}

} // namespace catalogue
