#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// The firmware folder named on the command line: the second argument after the program's own
// path, with quotation marks removed and empty arguments skipped; one trailing backslash is
// removed, then one trailing slash. nullopt when there is no such argument.
std::optional<QString> firmwareFolderFromArguments(const QStringList& arguments);
