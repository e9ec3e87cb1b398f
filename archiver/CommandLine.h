#pragma once
// The two command lines Backup and Return give the archiver, as argument lists:
//   a -o+ -ep1 -r -dw <archive> <source folder>\*
//   x -o+ <archive> <destination folder>
// Switches come before the two paths; "--" ends the switches.
#include <QString>
#include <QStringList>

namespace archiver {

struct CommandLine {
    enum class Command { None, Add, Extract };
    Command command = Command::None;
    bool overwrite = false;     // -o+
    bool storeRelative = false; // -ep1: names relative to the source folder
    bool recurse = false;       // -r
    bool wipeAfter = false;     // -dw: delete the staged files once archived
    QString archive;            // as given, for messages
    QString target;             // source pattern (a) or destination folder (x), as given
    QString error;              // set when the line is not accepted
};

CommandLine parseCommandLine(const QStringList& arguments);

QString usageText();

} // namespace archiver
