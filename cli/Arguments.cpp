/*
 * Turns the command line into a Request, or throws a UsageError whose text names the mistake. One
 * pass over the arguments fills in the options and sets the other words aside. Those words are
 * then consumed from the front, first the command, then the firmware folder where the command
 * takes one, and the rest are items. Options that belong to one command are checked only after the
 * pass, so they may stand before or after the command word. The lookups between words and commands
 * share one table, and the help text is kept by hand beside it.
 */
#include "cli/Arguments.h"

#include "commands/Locations.h"

#include <array>
#include <utility>

namespace cli {

namespace {

// Read in both directions, by commandNamed for parsing and by commandName for messages, so each
// name and each command may appear only once. The array size is written out and has to grow with a
// new entry.
constexpr std::array<std::pair<const char*, Command>, 9> kCommands{{
    {"items", Command::Items},
    {"scan", Command::Scan},
    {"list", Command::List},
    {"measure", Command::Measure},
    {"backup", Command::Backup},
    {"delete", Command::Delete},
    {"restore", Command::Restore},
    {"survey", Command::Survey},
    {"verify", Command::Verify},
}};

// The comparison is exact and respects letter case: "scan" is found, "Scan" gives nullopt, which
// parseArguments reports as an unknown command.
std::optional<Command> commandNamed(const QString& word) {
    for (const auto& [name, command] : kCommands)
        if (word == QLatin1String(name))
            return command;
    return std::nullopt;
}

// "--name=value" or "--name value"; the value may not be empty.
QString optionValue(const QString& name, const QString& inlineValue, bool hasInline,
                    const QStringList& arguments, qsizetype& index, const QString& what = QStringLiteral("a folder")) {
    QString value;
    // An inline value wins without looking at the next argument, so "--lists=" ends in the
    // empty-text error below instead of swallowing the word after it.
    if (hasInline) {
        value = inlineValue;
    } else {
        // With the arguments "survey", "--lists" the index is 1 and the size 2, so 1 + 1 >= 2 and
        // the missing value is reported before at() could read past the end.
        if (index + 1 >= arguments.size())
            throw UsageError(name + QStringLiteral(" needs ") + what);
        // Moves the caller's loop index onto the value, so that the loop's own increment steps
        // past it and the value is not read again as a word or an option. The next argument is
        // taken whatever it looks like, even when it starts with a dash.
        value = arguments.at(++index);
    }
    if (value.isEmpty())
        throw UsageError(name + QStringLiteral(" needs ") + what + QStringLiteral(", not an empty text"));
    return value;
}

// Consulted only for the "--name=value" form. An option read through optionValue but absent here
// would still work as "--name value", while its inline form would be refused as taking no value.
const QStringList kValueOptions = {QStringLiteral("--lists"), QStringLiteral("--backups"),
                                   QStringLiteral("--items-from"), QStringLiteral("--write-list"),
                                   QStringLiteral("--wait")};

// Accepts 0 up to and including 86400 * 365 = 31536000 seconds, fractions too. The test is written
// as !(seconds >= 0) because every comparison with NaN is false: "nan" parses as a number, and
// seconds < 0 would let it through. An infinite value falls to the upper limit.
double secondsValue(const QString& name, const QString& value) {
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok || !(seconds >= 0) || seconds > 86400 * 365)
        throw UsageError(QStringLiteral("%1 needs a number of seconds, not \"%2\"").arg(name, value));
    return seconds;
}

} // namespace

// Phrased as an exclusion, as takesItems is: a command added to the enum counts as taking a
// firmware folder and items until it is named here.
bool takesFirmware(Command command) {
    return command != Command::Items;
}

bool takesItems(Command command) {
    return command != Command::Items && command != Command::Scan && command != Command::Survey;
}

// Lists its commands positively, so a new command that writes or deletes files has to be added
// here by hand.
bool changesFiles(Command command) {
    return command == Command::Backup || command == Command::Delete || command == Command::Restore;
}

// The reverse of commandNamed; a command without a table entry yields an empty text, which would
// leave the usage errors without a name.
QString commandName(Command command) {
    for (const auto& [name, each] : kCommands)
        if (each == command)
            return QLatin1String(name);
    return {};
}

// Works on a copy of nothing but its own Request, and any UsageError leaves the caller without a
// partial result. Item names are passed on as typed, with no check against the catalogue here.
Request parseArguments(const QStringList& arguments) {
    Request request;
    Arguments& args = request.arguments;
    QStringList words; // the command and what follows it, in order
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" counts as a word, and after "--" everything does, which is how an item or
        // folder whose name starts with a dash can be given.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            words.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Only double-dash options are split, at the first equals sign: "--lists=a=b" gives the
        // name "--lists" and the value "a=b". "-q=1" stays whole and ends as an unknown option.
        const bool hasInline = argument.startsWith(QLatin1String("--")) && equals > 0;
        const QString name = hasInline ? argument.left(equals) : argument;
        const QString inlineValue = hasInline ? argument.mid(equals + 1) : QString();
        const bool takesValue = kValueOptions.contains(name);
        // Runs before the names are compared, so a misspelt option with an inline value, such as
        // "--lsts=x", is also reported as taking no value.
        if (hasInline && !takesValue)
            throw UsageError(QStringLiteral("option %1 takes no value").arg(name));
        // Help beats version in either order, as the version branch keeps a kind that is already
        // Help. Of the options with values, --items-from collects each file given, while for the
        // others the last one counts.
        if (name == QLatin1String("--help") || name == QLatin1String("-h"))
            request.kind = Request::Kind::Help;
        else if (name == QLatin1String("--version"))
            request.kind = request.kind == Request::Kind::Help ? request.kind : Request::Kind::Version;
        else if (name == QLatin1String("--all"))
            args.all = true;
        else if (name == QLatin1String("--present"))
            args.present = true;
        else if (name == QLatin1String("--dry-run"))
            args.dryRun = true;
        else if (name == QLatin1String("--delete-protected"))
            args.deleteProtected = true;
        else if (name == QLatin1String("--verified"))
            args.verified = true;
        else if (name == QLatin1String("--json"))
            args.json = true;
        else if (name == QLatin1String("--quiet") || name == QLatin1String("-q"))
            args.quiet = true;
        else if (name == QLatin1String("--lists"))
            args.lists = optionValue(name, inlineValue, hasInline, arguments, i);
        else if (name == QLatin1String("--backups"))
            args.backups = optionValue(name, inlineValue, hasInline, arguments, i);
        else if (name == QLatin1String("--items-from"))
            args.itemsFrom.append(optionValue(name, inlineValue, hasInline, arguments, i, QStringLiteral("a file")));
        else if (name == QLatin1String("--write-list"))
            args.writeList = optionValue(name, inlineValue, hasInline, arguments, i);
        else if (name == QLatin1String("--wait"))
            args.waitSeconds =
                secondsValue(name, optionValue(name, inlineValue, hasInline, arguments, i, QStringLiteral("seconds")));
        else
            throw UsageError(QStringLiteral("unknown option %1").arg(argument));
    }
    // Help and version need no command, so the checks below are skipped. The loop has already run
    // to its end, though, so an unknown option beside --help is still an error.
    if (request.kind != Request::Kind::Run)
        return request;

    if (words.isEmpty())
        throw UsageError(QStringLiteral("no command given"));
    // Taking the word out leaves the firmware folder, if there is one, at the front of the list
    // for the next step.
    const QString word = words.takeFirst();
    const std::optional<Command> command = commandNamed(word);
    if (!command)
        throw UsageError(QStringLiteral("unknown command \"%1\"").arg(word));
    args.command = *command;
    const QString name = commandName(args.command);

    if (args.deleteProtected && args.command != Command::Delete)
        throw UsageError(QStringLiteral("--delete-protected belongs to delete, not to ") + name);
    // Must come before the items are assigned: for "backup fw Notes" it removes "fw", and only
    // "Notes" remains as an item.
    if (takesFirmware(args.command)) {
        if (words.isEmpty())
            throw UsageError(name + QStringLiteral(": the firmware folder is missing"));
        args.firmware = words.takeFirst();
        // An empty argument, as a shell passes for a quoted unset variable, is present in the list
        // and so gets past the isEmpty test on the words.
        if (args.firmware.isEmpty())
            throw UsageError(name + QStringLiteral(": the firmware folder is an empty text"));
    }
    if (args.verified && args.command != Command::Delete)
        throw UsageError(name + QStringLiteral(" takes no --verified (only delete does)"));
    if (takesItems(args.command)) {
        args.items = words;
        // Named items, --all, --present and --items-from may be combined; only giving none of them
        // is refused, so that a bare "delete fw" never counts as everything.
        if (args.items.isEmpty() && !args.all && !args.present && args.itemsFrom.isEmpty())
            throw UsageError(name + QStringLiteral(": name the items, or give --all, --present or --items-from"));
    } else {
        // For scan and survey the firmware folder is already gone from the words, so a leftover
        // here is a surplus argument; the first one is quoted.
        if (!words.isEmpty())
            throw UsageError(name + QStringLiteral(" takes no items, but got \"%1\"").arg(words.first()));
        if (args.all || args.present || !args.itemsFrom.isEmpty())
            throw UsageError(name + QStringLiteral(" takes no items, but got %1")
                                        .arg(args.all       ? QStringLiteral("--all")
                                             : args.present ? QStringLiteral("--present")
                                                            : QStringLiteral("--items-from")));
    }
    if (args.writeList && args.command != Command::Survey)
        throw UsageError(QStringLiteral("--write-list belongs to survey, not to ") + name);
    return request;
}

// Both folders go into a single arg() call, which fills %1 and %2 in one pass, so a folder name
// that itself contains "%2" is not expanded. A percent sign followed by a digit elsewhere in the
// text would be taken for a marker.
QString helpText(const commands::Locations& defaults) {
    return QStringLiteral(
               "Usage: romsweep-cli [OPTIONS] COMMAND [FIRMWARE] [ITEM...]\n"
               "\n"
               "Cleans an unpacked Symbian firmware folder without a window, on the same list files\n"
               "and backups as the Romsweep window.\n"
               "\n"
               "Commands:\n"
               "  items                      the catalogue: archive name, a tab, the English caption\n"
               "  scan FIRMWARE              the items the firmware holds, by archive name\n"
               "  list FIRMWARE ITEM...      the files Add lists for the items, one full path a line\n"
               "  measure FIRMWARE ITEM...   bytes and files per item, the total, and the megabytes\n"
               "                             Calculate shows\n"
               "  backup FIRMWARE ITEM...    writes <backups>/<archive name>.rsis for each item\n"
               "  delete FIRMWARE ITEM...    deletes the items' listed files and fixed folders; nothing\n"
               "                             outside FIRMWARE is touched; keeps listed libraries that\n"
               "                             other programs need (exit status 1, each named)\n"
               "  restore FIRMWARE ITEM...   extracts each item's archive into FIRMWARE\n"
               "  survey FIRMWARE            reads only: the languages, size and file count; per item\n"
               "                             its files, bytes and stale list lines; applications the\n"
               "                             firmware registers that no list names, with their files\n"
               "  verify FIRMWARE ITEM...    compares each item's archive with the firmware, file by file\n"
               "                             (size and CRC-32): what differs, what the archive lacks,\n"
               "                             what only the archive holds\n"
               "\n"
               "Items: archive names (filebrowser, \"My Nokia\"), English captions (FileBrowser) or the\n"
               "captions of the language files in lang/ (\"File manager\"), letter case ignored, or:\n"
               "  --all                      every catalogue item\n"
               "  --present                  the items the presence scan finds in FIRMWARE\n"
               "  --items-from FILE          the items named in FILE, one a line; blank lines and\n"
               "                             lines starting with # are left out (scan writes such a\n"
               "                             file)\n"
               "\n"
               "Options:\n"
               "  --dry-run                  backup, delete, restore: print what would be staged,\n"
               "                             deleted, removed or extracted, and touch nothing; restore\n"
               "                             names each file it would create or overwrite\n"
               "  --delete-protected         delete: delete listed libraries other programs need too\n"
               "  --verified                 delete: only the files their item's archive holds\n"
               "                             unchanged; every other file is kept and named\n"
               "  --json                     one JSON document on standard output instead of the lines\n"
               "  --lists DIR                the list files (default: %1)\n"
               "  --backups DIR              the backup archives (default: %2)\n"
               "  --write-list DIR           survey: one removal list per unknown application into\n"
               "                             DIR (<name>.txt, full paths, for the window's Open);\n"
               "                             an existing file is never replaced\n"
               "  --wait SECONDS             backup, delete, restore: while another command works on\n"
               "                             FIRMWARE, wait up to SECONDS for it (default: refuse at once)\n"
               "  -q, --quiet                no lines and no progress; failures still go to standard\n"
               "                             error\n"
               "  -h, --help                 this text\n"
               "  --version                  the program's version\n"
               "\n"
               "Exit status: 0 all done; 1 the command ran but something failed (each failure on\n"
               "standard error), or FIRMWARE was busy; 2 the command line is wrong, nothing was touched.\n")
        .arg(commands::shownPlace(defaults.lists), commands::shownPlace(defaults.backups));
}

} // namespace cli
