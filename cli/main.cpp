// romsweep-cli: every command of the Romsweep window without a window, for scripted firmware
// builds. It reads its whole command line and checks the firmware folder and the items before
// it touches anything.
#include "catalogue/Catalogue.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "cli/StopSignals.h"
#include "commands/ActionLog.h"
#include "commands/Firmware.h"
#include "commands/FirmwareLock.h"
#include "commands/ItemNames.h"
#include "commands/Locations.h"
#include "commands/ProgramInfo.h"
#include "commands/Scan.h"
#include "commands/Selection.h"
#include "commands/SelectionFile.h"
#include "commands/Survey.h"
#include "platform/FileError.h"
#include "platform/Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QString absolute(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

commands::Locations locationsFor(const cli::Arguments& args) {
    commands::Locations where = commands::programLocations();
    // Absolute, so every path the commands print is a full path whatever the current folder.
    where.firmware = args.firmware.isEmpty() ? QString() : absolute(args.firmware);
    if (args.lists)
        where.lists = absolute(*args.lists);
    if (args.backups)
        where.backups = absolute(*args.backups);
    return where;
}

void checkFirmware(const cli::Arguments& args) {
    switch (commands::checkFirmwareFolder(args.firmware)) {
    case commands::FirmwareCheck::Usable:
        return;
    case commands::FirmwareCheck::Empty:
        throw cli::UsageError(QStringLiteral("the firmware folder is an empty text"));
    case commands::FirmwareCheck::Missing:
        throw cli::UsageError(args.firmware + QStringLiteral(": no such firmware folder"));
    case commands::FirmwareCheck::NotAFolder:
        throw cli::UsageError(args.firmware + QStringLiteral(": not a folder"));
    case commands::FirmwareCheck::NotExact:
        throw cli::UsageError(commands::notExactMessage(args.firmware));
    }
}

// An argument is used byte for byte: one whose bytes do not read back the same through the
// program's texts (not valid UTF-8) would name another file, so it is refused.
void checkArgumentBytes(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (QFile::encodeName(QFile::decodeName(bytes)) == bytes)
            continue;
        QString shown;
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            shown += byte < 0x80 ? QString(QLatin1Char(c)) : QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        }
        throw cli::UsageError(
            QStringLiteral("\"%1\" is not valid UTF-8 and cannot be kept byte for byte; rename it").arg(shown));
    }
}

// The name the action log and the lock give the command.
QString loggedName(cli::Command command) {
    switch (command) {
    case cli::Command::Backup:
        return QStringLiteral("Backup");
    case cli::Command::Delete:
        return QStringLiteral("Delete");
    default:
        return QStringLiteral("Return");
    }
}

// The item a name given on the command line or in a selection file stands for; `where` says
// where the name came from in the usage error.
std::size_t itemNamed(const QString& name, const commands::LanguageCaptions& captions, const QString& where) {
    const QList<std::size_t> named = commands::itemsNamed(name, captions);
    if (named.isEmpty())
        throw cli::UsageError(where + QStringLiteral("unknown item \"%1\" (see romsweep-cli items)").arg(name));
    if (named.size() > 1) {
        QStringList archiveNames;
        for (std::size_t item : named)
            archiveNames.append(platform::toQString(catalogue::kCatalogue[item].archiveName));
        throw cli::UsageError(where + QStringLiteral("item \"%1\" is ambiguous: the language files give that "
                                                     "caption to %2; use the archive name")
                                          .arg(name, archiveNames.join(QStringLiteral(", "))));
    }
    return named.first();
}

// The named items; every name is checked before the scan of --present reads anything.
commands::ItemSet namedItems(const cli::Arguments& args, const commands::Locations& where) {
    commands::ItemSet items = args.all ? commands::ItemSet::all() : commands::ItemSet();
    if (args.items.isEmpty() && args.itemsFrom.isEmpty())
        return items;
    const commands::LanguageCaptions captions = commands::languageCaptions(where);
    // Only that file's captions are lost; the stable names still work, so the run goes on.
    for (const platform::FileError& refused : captions.refused)
        cli::writeFailure({refused.file(), QStringLiteral("language file not read: ") + refused.reason()});
    for (const QString& name : args.items)
        items.insert(itemNamed(name, captions, QString()));
    for (const QString& file : args.itemsFrom) {
        QList<commands::SelectionLine> lines;
        try {
            lines = commands::readSelectionFile(file);
        } catch (const platform::FileError& error) {
            throw cli::UsageError(QStringLiteral("--items-from %1: %2").arg(error.file(), error.reason()));
        }
        for (const commands::SelectionLine& line : lines)
            items.insert(itemNamed(line.name, captions, QStringLiteral("%1, line %2: ").arg(file).arg(line.number)));
    }
    return items;
}

// Delete, Backup and Return that a process did not finish (killed, crashed, stopped), as the
// log shows them: said once, on standard error, whatever this run is asked to do.
void warnOfUnfinishedCommands(const commands::Locations& where) {
    for (const commands::UnfinishedCommand& command : commands::unfinishedCommands(where.log))
        std::fputs(("romsweep-cli: " + commands::unfinishedNotice(command) + QLatin1Char('\n')).toLocal8Bit().constData(),
                   stderr);
}

bool changesFirmware(const cli::Arguments& args) {
    return !args.dryRun && cli::changesFiles(args.command);
}

int runCommand(const cli::Arguments& args, const commands::Locations& where, const commands::ItemSet& items,
               const cli::OutputStyle& style, cli::Progress& progress, commands::FirmwareLock& lock) {
    switch (args.command) {
    case cli::Command::List:
        return cli::deliver(cli::list(where, items), style);
    case cli::Command::Measure:
        return cli::deliver(cli::measure(where, items), style);
    case cli::Command::Backup:
        return cli::deliver(cli::backup(where, items, args.dryRun, progress, std::move(lock)), style);
    case cli::Command::Delete:
        return cli::deliver(
            cli::deleteItems(where, items, args.dryRun, args.deleteProtected, args.verified, progress), style);
    case cli::Command::Restore:
        return cli::deliver(cli::restore(where, items, args.dryRun, progress, std::move(lock)), style);
    case cli::Command::Verify:
        return cli::deliver(cli::verify(where, items), style);
    case cli::Command::Items:
    case cli::Command::Scan:
    case cli::Command::Survey:
        break;
    }
    return 0;
}

int run(const cli::Arguments& args) {
    const cli::OutputStyle style{args.json, args.quiet};
    if (const std::optional<QString> problem = commands::locationsProblem())
        throw cli::UsageError(*problem);
    const commands::Locations where = locationsFor(args);
    warnOfUnfinishedCommands(where);
    if (args.command == cli::Command::Items)
        return cli::deliver(cli::listItems(), style);

    checkFirmware(args);
    commands::ItemSet items = namedItems(args, where);
    if (args.command == cli::Command::Scan)
        return cli::deliver(cli::scan(where), style);
    if (args.command == cli::Command::Survey) {
        const std::optional<QString> listFolder =
            args.writeList ? std::optional<QString>(absolute(*args.writeList)) : std::nullopt;
        if (listFolder && commands::liesInFirmware(*listFolder, where.firmware))
            throw cli::UsageError(*listFolder + QStringLiteral(": --write-list names a folder inside the firmware"));
        return cli::deliver(cli::survey(where, listFolder), style);
    }

    if (args.present) {
        const commands::ScanReport found = commands::scanPresence(where);
        if (found.failure) {
            cli::Outcome outcome{cli::commandName(args.command)};
            outcome.fail(found.failure->file(), found.failure->reason());
            return cli::deliver(outcome, style);
        }
        for (std::size_t item : found.found().indices())
            items.insert(item);
    }
    // One writer per firmware: held until the command, its archivers included, has ended.
    commands::FirmwareLock lock;
    if (changesFirmware(args)) {
        lock = commands::FirmwareLock::take(where, loggedName(args.command), args.waitSeconds);
        if (!lock.held()) {
            cli::Outcome outcome{cli::commandName(args.command)};
            outcome.fail(where.firmware, lock.status() == commands::FirmwareLock::Status::Busy
                                             ? QStringLiteral("busy: %1 is running on it").arg(lock.holder())
                                             : lock.reason());
            return cli::deliver(outcome, style);
        }
    }
    cli::Progress progress(!args.quiet);
    // From here a signal lets the command finish the file in hand and write its record.
    if (changesFirmware(args))
        cli::stopOnSignals();
    const int status = runCommand(args, where, items, style, progress, lock);
    const int stopped = cli::stopExitStatus();
    return stopped != 0 ? stopped : status;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("romsweep-cli"));
    try {
        checkArgumentBytes(argc, argv);
        const cli::Request request = cli::parseArguments(QCoreApplication::arguments().mid(1));
        switch (request.kind) {
        case cli::Request::Kind::Help:
            std::fputs(cli::helpText(commands::programLocations()).toLocal8Bit().constData(), stdout);
            return 0;
        case cli::Request::Kind::Version:
            std::fputs((commands::programTitle() + QStringLiteral(" (romsweep-cli)\n") +
                        commands::buildDetails() + QLatin1Char('\n') + commands::licenceNotice() +
                        QLatin1Char('\n'))
                           .toLocal8Bit()
                           .constData(),
                       stdout);
            return 0;
        case cli::Request::Kind::Run:
            return run(request.arguments);
        }
    } catch (const cli::UsageError& error) {
        return cli::usageError(error.message());
    }
    return 0;
}
