#pragma once
// Naming catalogue items outside the window: by archive name, by English name, or by the
// caption the English language file gives the item's box ("File manager" for FileBrowser).
#include "commands/Locations.h"

#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <optional>

namespace commands {

// The captions of the 46 items in catalogue order, from the English language file in
// `where.languages`; an item the file lacks keeps its English name.
QStringList englishCaptions(const Locations& where);

// findItem, and failing that the item whose English caption is `name`, letter case ignored.
std::optional<std::size_t> findItemOrCaption(QStringView name, const QStringList& captions);

} // namespace commands
