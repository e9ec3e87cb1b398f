#pragma once
// The command line of romsweep-cli, read into one value before anything is touched:
//   romsweep-cli [OPTIONS] COMMAND [FIRMWARE] [ITEM...]
#include "commands/Locations.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace cli {

enum class Command { Items, Scan, List, Measure, Backup, Delete, Restore, Survey, Verify };

struct Arguments {
    Command command = Command::Items;
    QString firmware;     // as given; empty for `items`
    QStringList items;    // item words as given: archive names or English captions
    bool all = false;     // --all: the whole catalogue
    bool present = false; // --present: what the presence scan finds
    bool dryRun = false;
    bool deleteProtected = false; // delete: files other programs need go too
    bool verified = false; // delete --verified: only files their item's archive holds unchanged
    bool json = false;
    bool quiet = false;
    std::optional<QString> lists;   // --lists DIR
    std::optional<QString> backups; // --backups DIR
    QStringList itemsFrom;            // --items-from FILE, each time it is given
    std::optional<QString> writeList; // survey --write-list DIR
    double waitSeconds = 0;         // --wait SECONDS: how long to wait for a busy firmware
};

// What the command line asks for: a command to run, or one of the two texts.
struct Request {
    enum class Kind { Run, Help, Version };
    Kind kind = Kind::Run;
    Arguments arguments;
};

// A command line that cannot be run; the message says what is wrong with it.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(QString message) : std::runtime_error("usage"), m_message(std::move(message)) {}
    const QString& message() const { return m_message; }

  private:
    QString m_message;
};

// Reads the arguments after the program name. Options may stand anywhere; "--" ends them.
// Throws UsageError for an unknown command or option, a missing value, a missing FIRMWARE,
// items where the command takes none, and a command that needs items but names none.
Request parseArguments(const QStringList& arguments);

// Whether the command works on a firmware folder and on a selection of items.
bool takesFirmware(Command command);
bool takesItems(Command command);
// Whether the command writes to the firmware or the backup folder.
bool changesFiles(Command command);

QString commandName(Command command);

// The text of --help, naming the folders used when --lists and --backups are not given.
QString helpText(const commands::Locations& defaults);

} // namespace cli
