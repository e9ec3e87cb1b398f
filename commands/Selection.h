#pragma once
// A plain selection: a set of catalogue items that the window's check boxes and a command
// line can both fill, and that a command running off the window's thread can read.
#include "catalogue/Selection.h"

#include <QList>
#include <QStringView>
#include <bitset>
#include <cstddef>
#include <optional>

namespace commands {

class ItemSet : public catalogue::Selection {
  public:
    ItemSet() = default;
    // The ticks of the 46 catalogue boxes of `boxes`, read once.
    static ItemSet copyOf(const catalogue::Selection& boxes);
    static ItemSet all();

    // catalogue::Selection by box number; boxes outside the catalogue are never ticked.
    bool isTicked(int checkBox) const override;
    void setTicked(int checkBox, bool ticked) override;

    // By catalogue index.
    bool contains(std::size_t index) const { return index < m_items.size() && m_items.test(index); }
    void insert(std::size_t index) { m_items.set(index); }
    bool isEmpty() const { return m_items.none(); }
    int size() const { return int(m_items.count()); }
    // The items in catalogue order.
    QList<std::size_t> indices() const;

    bool operator==(const ItemSet& other) const { return m_items == other.m_items; }

  private:
    std::bitset<46> m_items;
};

// The catalogue index of the item called `name`: its archive name ("zip_manager") or its
// English caption ("ZIP Manager"), letter case ignored; nothing when no item has that name.
std::optional<std::size_t> findItem(QStringView name);

} // namespace commands
