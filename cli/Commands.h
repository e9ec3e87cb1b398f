#pragma once
// One function per command: it calls the command's operation and turns the report into an
// Outcome. No function here touches a file itself.
#include "cli/Output.h"
#include "commands/Locations.h"
#include "commands/Selection.h"

namespace cli {

class Progress;

// The catalogue, each item with its caption of the English language file.
Outcome listItems(const QStringList& captions);
Outcome scan(const commands::Locations& where);
Outcome list(const commands::Locations& where, const commands::ItemSet& items);
Outcome measure(const commands::Locations& where, const commands::ItemSet& items);
Outcome backup(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
               Progress& progress);
Outcome deleteItems(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
                    bool deleteProtected, Progress& progress);
Outcome restore(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
                Progress& progress);

} // namespace cli
