#pragma once
// One function per command: it calls the command's operation and turns the report into an
// Outcome. No function here touches a file itself.
#include "cli/Output.h"
#include "commands/Locations.h"
#include "commands/Selection.h"

#include <optional>

namespace cli {

class Progress;

// The catalogue, each item with its built-in English caption: the same lines whichever
// language files are installed.
Outcome listItems();
Outcome scan(const commands::Locations& where);
Outcome list(const commands::Locations& where, const commands::ItemSet& items);
Outcome measure(const commands::Locations& where, const commands::ItemSet& items);
Outcome backup(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
               Progress& progress);
Outcome deleteItems(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
                    bool deleteProtected, Progress& progress);
Outcome restore(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
                Progress& progress);
// The survey; with `listFolder`, one removal list per unknown application written there.
Outcome survey(const commands::Locations& where, const std::optional<QString>& listFolder);

} // namespace cli
