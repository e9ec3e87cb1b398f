#include "archiver/CommandLine.h"

namespace archiver {

QString usageText() {
    return QStringLiteral("usage: romsweep-archiver a -o+ -ep1 -r -dw <archive> <folder>\\* | "
                          "romsweep-archiver x -o+ <archive> <folder> | "
                          "romsweep-archiver l <archive> | romsweep-archiver t <archive>");
}

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    if (arguments.isEmpty()) {
        line.error = QStringLiteral("no command given; ") + usageText();
        return line;
    }
    const QString command = arguments.first().toLower();
    if (command == QLatin1String("a"))
        line.command = CommandLine::Command::Add;
    else if (command == QLatin1String("x"))
        line.command = CommandLine::Command::Extract;
    else if (command == QLatin1String("l"))
        line.command = CommandLine::Command::List;
    else if (command == QLatin1String("t"))
        line.command = CommandLine::Command::Test;

    QStringList switches;
    QStringList paths;
    bool switchesEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!switchesEnded && paths.isEmpty() && argument == QLatin1String("--"))
            switchesEnded = true;
        else if (!switchesEnded && paths.isEmpty() && argument.startsWith(QLatin1Char('-')) &&
                 argument.size() > 1)
            switches.append(argument);
        else
            paths.append(argument);
    }
    // Messages name the archive whenever the line gives one.
    if (!paths.isEmpty())
        line.archive = paths.first();

    if (line.command == CommandLine::Command::None) {
        line.error = QStringLiteral("unknown command \"%1\"; ").arg(arguments.first()) + usageText();
        return line;
    }
    const bool adding = line.command == CommandLine::Command::Add;
    const bool reading = line.command == CommandLine::Command::List || line.command == CommandLine::Command::Test;
    for (const QString& option : switches) {
        const QString lower = option.toLower();
        if (!reading && lower == QLatin1String("-o+"))
            line.overwrite = true;
        else if (adding && lower == QLatin1String("-ep1"))
            line.storeRelative = true;
        else if (adding && lower == QLatin1String("-r"))
            line.recurse = true;
        else if (adding && lower == QLatin1String("-dw"))
            line.wipeAfter = true;
        else {
            line.error =
                QStringLiteral("unknown switch \"%1\" for command %2; ").arg(option, arguments.first()) +
                usageText();
            return line;
        }
    }
    if (reading) {
        if (paths.size() != 1)
            line.error = QStringLiteral("expected an archive, got %1 path argument(s); ").arg(paths.size()) +
                         usageText();
        else if (paths.at(0).isEmpty())
            line.error = QStringLiteral("the archive name is empty");
        return line;
    }
    if (paths.size() != 2) {
        line.error =
            QStringLiteral("expected an archive and a %1, got %2 path argument(s); ")
                .arg(adding ? QStringLiteral("source pattern") : QStringLiteral("destination folder"))
                .arg(paths.size()) +
            usageText();
        return line;
    }
    if (paths.at(0).isEmpty()) {
        line.error = QStringLiteral("the archive name is empty");
        return line;
    }
    if (paths.at(1).isEmpty()) {
        line.error = adding ? QStringLiteral("the source pattern is empty")
                            : QStringLiteral("the destination folder is empty");
        return line;
    }
    line.target = paths.at(1);
    return line;
}

} // namespace archiver
