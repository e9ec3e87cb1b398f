#pragma once
// What a start of the window program asks for, decided before any window system is touched:
// --help and --version answer on standard output, and a start without a display says so
// instead of letting the window system abort.
#include "commands/Locations.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

enum class StartRequest { Window, Help, Version };

// `arguments` as the process got them, the program's own path first.
StartRequest startRequest(const QStringList& arguments);

// The usage text of --help, with the places the program reads and writes its files.
QString usageText(const commands::Locations& where);
// The text of --version: the program's title, then its build details.
QString versionText();

// Whether the window can be shown: a display in the environment, or a Qt platform plug-in
// (QT_QPA_PLATFORM, or -platform on the command line) that needs none.
bool displayAvailable(const QProcessEnvironment& environment, const QStringList& arguments);

// Answers the starts that need no window: prints the help or the version, or says that a
// display is needed. Returns the exit code then; nullopt when the window should start.
std::optional<int> answerWithoutWindow(int argc, char* argv[]);
