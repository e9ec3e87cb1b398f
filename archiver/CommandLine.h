#pragma once
// The two command lines Backup and Return give the archiver, as argument lists:
//   a -o+ -ep1 -r -dw <archive> <source folder>\*
//   x -o+ <archive> <destination folder>
// and the two that read an archive only: l <archive> (list) and t <archive> (test).
// Switches come before the paths; "--" ends the switches.
#include <QString>
#include <QStringList>

namespace archiver {

struct CommandLine {
    enum class Command { None, Add, Extract, List, Test };
    Command command = Command::None;
    bool overwrite = false;     // -o+
    bool storeRelative = false; // -ep1: names relative to the source folder
    bool recurse = false;       // -r
    bool wipeAfter = false;     // -dw: delete the staged files once archived
    QString archive;            // as given, for messages
    QString target;             // source pattern (a) or destination folder (x), as given; empty for l and t
    QString error;              // set when the line is not accepted
};

CommandLine parseCommandLine(const QStringList& arguments);

QString usageText();

} // namespace archiver
