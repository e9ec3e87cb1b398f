#pragma once
// Where things are for one run: the firmware folder and the program's own folders and files.
// The window and the command line fill one of these and hand it to every command; a caller
// (a test, a command-line option) may replace any field.
#include <QString>

namespace commands {

struct Locations {
    QString firmware;  // the firmware folder as the user gave it
    QString lists;     // the list files (SISDel)
    QString backups;   // the backup archives (back)
    QString staging;   // staging folder of Backup (temp), removed at close
    QString languages; // the language files (lang)
    QString config;    // config.ini
    QString log;       // the action log, beside config.ini
    QString archiver;  // the archiver program; empty: the one beside the executable
};

// The program's folders: list and backup folders through the current folder; staging,
// language files, config.ini and the log beside the executable. Absolute native paths.
Locations programLocations();

} // namespace commands
