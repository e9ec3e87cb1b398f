// romsweep-cli: every command of the Romsweep window without a window, for scripted firmware
// builds. It reads its whole command line and checks the firmware folder and the items before
// it touches anything.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "commands/Firmware.h"
#include "commands/FirmwareLock.h"
#include "commands/ItemNames.h"
#include "commands/Locations.h"
#include "commands/ProgramInfo.h"
#include "commands/Scan.h"
#include "commands/Selection.h"
#include "ops/RemoveFolder.h"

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
    // A staging folder of this run's own, so a window or another run backing up the same item
    // at the same time never mixes its files with ours; removed when the backup has ended.
    where.staging += QStringLiteral("/cli-") + QString::number(QCoreApplication::applicationPid());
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

// The named items; every name is checked before the scan of --present reads anything.
commands::ItemSet namedItems(const cli::Arguments& args, const QStringList& captions) {
    commands::ItemSet items = args.all ? commands::ItemSet::all() : commands::ItemSet();
    for (const QString& name : args.items) {
        const std::optional<std::size_t> item = commands::findItemOrCaption(name, captions);
        if (!item)
            throw cli::UsageError(QStringLiteral("unknown item \"%1\" (see romsweep-cli items)").arg(name));
        items.insert(*item);
    }
    return items;
}

int run(const cli::Arguments& args) {
    const cli::OutputStyle style{args.json, args.quiet};
    if (const std::optional<QString> problem = commands::locationsProblem())
        throw cli::UsageError(*problem);
    const commands::Locations where = locationsFor(args);
    const QStringList captions = commands::englishCaptions(where);
    if (args.command == cli::Command::Items)
        return cli::deliver(cli::listItems(captions), style);

    checkFirmware(args);
    commands::ItemSet items = namedItems(args, captions);
    if (args.command == cli::Command::Scan)
        return cli::deliver(cli::scan(where), style);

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
    if (cli::changesFiles(args.command) && !args.dryRun) {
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
    switch (args.command) {
    case cli::Command::List:
        return cli::deliver(cli::list(where, items), style);
    case cli::Command::Measure:
        return cli::deliver(cli::measure(where, items), style);
    case cli::Command::Backup: {
        const cli::Outcome outcome = cli::backup(where, items, args.dryRun, progress);
        ops::RemoveFolder(where.staging);
        return cli::deliver(outcome, style);
    }
    case cli::Command::Delete:
        return cli::deliver(cli::deleteItems(where, items, args.dryRun, args.deleteProtected, progress), style);
    case cli::Command::Restore:
        return cli::deliver(cli::restore(where, items, args.dryRun, progress), style);
    case cli::Command::Items:
    case cli::Command::Scan:
        break;
    }
    return 0;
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
                        commands::buildDetails() + QLatin1Char('\n'))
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
