/*
 * Turns the argument list into a CommandLine. The first argument picks the command, the rest is
 * split into switches and paths, and both are then checked against what that command accepts.
 * Nothing is thrown: a refused line comes back with its error field set, and the other fields may
 * then be only partly filled.
 */
#include "archiver/CommandLine.h"

namespace archiver {

namespace {
// Commands and switches are ASCII; no other character lowers to one of their letters.
std::string lowered(std::string text) {
    for (char& byte : text)
        if (byte >= 'A' && byte <= 'Z')
            byte = char(byte - 'A' + 'a');
    return text;
}
} // namespace

std::string usageText() {
    return "usage: romsweep-archiver a -o+ -ep1 -r -dw <archive> <folder>\\* | "
           "romsweep-archiver x -o+ <archive> <folder> | "
           "romsweep-archiver l <archive> | romsweep-archiver t <archive>";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    if (arguments.empty()) {
        line.error = "no command given; " + usageText();
        return line;
    }
    const std::string command = lowered(arguments.front());
    if (command == "a")
        line.command = CommandLine::Command::Add;
    else if (command == "x")
        line.command = CommandLine::Command::Extract;
    else if (command == "l")
        line.command = CommandLine::Command::List;
    else if (command == "t")
        line.command = CommandLine::Command::Test;

    std::vector<std::string> switches;
    std::vector<std::string> paths;
    bool switchesEnded = false;
    // A switch is recognised only before the first path, so "x -- -old.zip out" gives the paths
    // "-old.zip" and "out", and "x a.zip -o+" treats "-o+" as the destination. A lone "-" counts
    // as a path too.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!switchesEnded && paths.empty() && argument == "--")
            switchesEnded = true;
        else if (!switchesEnded && paths.empty() && argument.size() > 1 && argument[0] == '-')
            switches.push_back(argument);
        else
            paths.push_back(argument);
    }
    // Messages name the archive whenever the line gives one.
    if (!paths.empty())
        line.archive = paths.front();

    // Refused only after the split above, so the message can still name the archive.
    if (line.command == CommandLine::Command::None) {
        line.error = "unknown command \"" + arguments.front() + "\"; " + usageText();
        return line;
    }
    const bool adding = line.command == CommandLine::Command::Add;
    const bool reading = line.command == CommandLine::Command::List || line.command == CommandLine::Command::Test;
    // What is accepted depends on the command: a takes all four switches, x only -o+, l and t
    // none. Matching ignores ASCII case, but the message repeats the switch as it was typed.
    for (const std::string& option : switches) {
        const std::string lower = lowered(option);
        if (!reading && lower == "-o+")
            line.overwrite = true;
        else if (adding && lower == "-ep1")
            line.storeRelative = true;
        else if (adding && lower == "-r")
            line.recurse = true;
        else if (adding && lower == "-dw")
            line.wipeAfter = true;
        else {
            line.error = "unknown switch \"" + option + "\" for command " + arguments.front() + "; " + usageText();
            return line;
        }
    }
    const std::string count = std::to_string(paths.size());
    if (reading) {
        if (paths.size() != 1)
            line.error = "expected an archive, got " + count + " path argument(s); " + usageText();
        else if (paths[0].empty())
            line.error = "the archive name is empty";
        return line;
    }
    if (paths.size() != 2) {
        line.error = std::string("expected an archive and a ") +
                     (adding ? "source pattern" : "destination folder") + ", got " + count +
                     " path argument(s); " + usageText();
        return line;
    }
    if (paths[0].empty()) {
        line.error = "the archive name is empty";
        return line;
    }
    if (paths[1].empty()) {
        line.error = adding ? "the source pattern is empty" : "the destination folder is empty";
        return line;
    }
    // Set only once every check has passed, so target stays empty on any refused line.
    line.target = paths[1];
    return line;
}

} // namespace archiver
