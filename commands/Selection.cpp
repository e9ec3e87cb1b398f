/*
 * Keeps a selection as one bit per catalogue index and translates box numbers to indices on the
 * way in and out. findItem gives the same kind of index for a typed name.
 */
#include "commands/Selection.h"

#include "catalogue/Catalogue.h"
#include "platform/Strings.h"

namespace commands {

ItemSet ItemSet::copyOf(const catalogue::Selection& boxes) {
    ItemSet set;
    // The index must stay below the bitset's 46 bits, since insert() throws std::out_of_range
    // beyond them.
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i)
        if (boxes.isTicked(catalogue::kCatalogue[i].checkBox))
            set.insert(i);
    return set;
}

ItemSet ItemSet::all() {
    ItemSet set;
    set.m_items.set();
    return set;
}

bool ItemSet::isTicked(int checkBox) const {
    // A box with no catalogue item has no index and so reads as unticked; setTicked ignores such a
    // box.
    const auto index = catalogue::indexOfBox(checkBox);
    return index && contains(*index);
}

void ItemSet::setTicked(int checkBox, bool ticked) {
    if (const auto index = catalogue::indexOfBox(checkBox))
        m_items.set(*index, ticked);
}

QList<std::size_t> ItemSet::indices() const {
    QList<std::size_t> result;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items.test(i))
            result.append(i);
    return result;
}

std::optional<std::size_t> findItem(QStringView name) {
    const QStringView wanted = name.trimmed();
    // Both names of an item are tried before the next item, so the earliest match in catalogue
    // order wins.
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i) {
        const catalogue::CatalogueItem& item = catalogue::kCatalogue[i];
        if (wanted.compare(platform::toQString(item.archiveName), Qt::CaseInsensitive) == 0 ||
            wanted.compare(platform::toQString(item.englishName), Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

} // namespace commands
