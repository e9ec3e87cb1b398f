#pragma once
// Where things are for one run: the firmware folder and the program's own folders and files.
// The window and the command line fill one of these and hand it to every command; a caller
// (a test, a command-line option) may replace any field.
#include <QString>

#include <optional>

namespace commands {

struct Locations {
    QString firmware;  // the firmware folder as the user gave it
    QString lists;     // the list files (SISDel)
    QString backups;   // the backup archives (back)
    QString staging;   // staging folder of Backup (temp), removed at close
    QString languages; // the language files (lang)
    QString guard;     // the tables of libraries other programs need (guard), beside lang
    QString config;    // config.ini
    QString log;       // the action log, beside config.ini
    QString locks;     // the firmware locks: the runtime folder, else the cache folder
    QString archiver;  // the archiver program; empty: the one beside the executable, or the installed one
};

// Two ways the program's files can lie on disk.
// Portable: a folder the user unpacked or built; the executable's folder holds SISDel/ and is
//   writable. Lists and backups are found through the current folder; staging, language files,
//   config.ini and the log lie beside the executable.
// Installed: the executable in <prefix>/bin, read-only data in <prefix>/share/romsweep (or in
//   the executable's folder when that holds SISDel/ but cannot be written); everything the
//   program writes lies in the user's XDG folders.
enum class Layout { Portable, Installed };

// What the choice of layout looks at, gathered from the running system.
struct LayoutInputs {
    QString executableFolder;
    bool executableFolderHoldsLists = false; // <executable folder>/SISDel is a folder
    bool executableFolderWritable = false;
    bool sharedDataHoldsLists = false; // <executable folder>/../share/romsweep/SISDel is a folder
    QString currentFolder;
    QString home; // absolute, or empty when no home folder is known (see homeFolder)
    // The environment's values, empty when unset.
    QString xdgConfigHome, xdgDataHome, xdgCacheHome, xdgRuntimeDir;
};

struct LayoutChoice {
    Layout layout = Layout::Portable;
    Locations where;
    // Why the per-user folders cannot be placed (no home folder and no absolute XDG value);
    // those folders are then left empty, so nothing is written under a guessed folder.
    QString problem;
};

// The user's home folder: HOME when it is an absolute path, else the password database's
// entry when that is absolute, else an empty text.
QString homeFolder(const QString& homeVariable, const QString& passwordDatabaseHome);

// The installed data folder for an executable folder: <prefix>/share/romsweep.
QString sharedDataFolder(const QString& executableFolder);

// The pure choice. Portable when the executable's folder holds SISDel/ and is writable, and
// also when no installed data is found at all (a build or test folder behaves as always).
// XDG values that are not absolute paths are ignored, as the XDG rules ask. The firmware locks
// lie in $XDG_RUNTIME_DIR/romsweep, else in the cache folder, in either layout, so every
// window and command line of the user meets the same locks.
LayoutChoice chooseLayout(const LayoutInputs& inputs);

// The program's folders for this run, absolute and native. In the installed layout the
// missing per-user folders are created with the user's rights, and staging is a private
// folder (mode 0700) made once per run under $XDG_CACHE_HOME/romsweep and removed when the
// program ends.
Locations programLocations();

// Why this run cannot place its per-user files, or nothing: the front ends refuse to start on
// it before anything is written.
std::optional<QString> locationsProblem();

// A place as the help texts show it: the path, or why there is none (a per-user folder with
// no home folder known).
QString shownPlace(const QString& path);

} // namespace commands
