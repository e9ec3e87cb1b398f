#pragma once
// The two command lines Backup and Return give the archiver, as argument lists:
//   a -o+ -ep1 -r -dw <archive> <source folder>\*
//   x -o+ <archive> <destination folder>
// and the two that read an archive only: l <archive> (list) and t <archive> (test).
// Switches come before the paths; "--" ends the switches. Arguments are taken as the bytes
// they are.
#include <string>
#include <vector>

namespace archiver {

struct CommandLine {
    enum class Command { None, Add, Extract, List, Test };
    Command command = Command::None;
    bool overwrite = false;     // -o+
    bool storeRelative = false; // -ep1: names relative to the source folder
    bool recurse = false;       // -r
    bool wipeAfter = false;     // -dw: delete the staged files once archived
    std::string archive;        // as given, for messages
    std::string target;         // source pattern (a) or destination folder (x), as given; empty for l and t
    std::string error;          // set when the line is not accepted
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

} // namespace archiver
