#pragma once
// One function per command: it calls the command's operation and turns the report into an
// Outcome. No function here touches a file itself.
#include "cli/Output.h"
#include "commands/FirmwareLock.h"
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
// Backup and Return hand `lock` to their run, which holds it while any archiver runs.
Outcome backup(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
               Progress& progress, commands::FirmwareLock lock);
// `verified`: only the files their item's archive holds unchanged; every other one is kept
// and named as a failure.
Outcome deleteItems(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
                    bool deleteProtected, bool verified, Progress& progress);
// Each item's archive against the firmware: a summary line per item, then every path that is
// not the same; a failure per item whose listed files are not all held unchanged.
Outcome verify(const commands::Locations& where, const commands::ItemSet& items);
// A dry run names every file Return would create or overwrite.
Outcome restore(const commands::Locations& where, const commands::ItemSet& items, bool dryRun,
                Progress& progress, commands::FirmwareLock lock);
// The survey; with `listFolder`, one removal list per unknown application written there.
Outcome survey(const commands::Locations& where, const std::optional<QString>& listFolder);

} // namespace cli
