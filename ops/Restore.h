#pragma once
// Return: for each ticked row of the restore table, extract the item's archive into the
// firmware folder, or say that the archive is missing.
#include "catalogue/Selection.h"

#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

namespace platform {
class Dialogs;
class ProgramLauncher;
} // namespace platform

namespace ops {

struct RestoreRow {
    int checkBox;
    std::string_view archiveName;
};

// The order in which Return visits the items. The last row, Help, restores the archive that
// Backup writes for it.
// clang-format off
inline constexpr std::array<RestoreRow, 46> kRestoreTable{{
    {2, "filebrowser"}, {18, "activenotes"}, {14, "Chat"}, {6, "Drawing"}, {5, "musicshop"},
    {4, "podcasting"}, {21, "OVI Sync"}, {15, "Notes"}, {3, "settingwizard"}, {32, "Radio"},
    {33, "dictionary"}, {34, "Calc"}, {11, "search"}, {36, "browser"}, {37, "email"},
    {35, "voicerecorder"}, {20, "VOICECOMMANDS"}, {40, "SlideUnlock"}, {41, "Accessery"},
    {25, "Operator Menu"}, {1, "zip_manager"}, {8, "quickoffice"}, {7, "adobereader"},
    {26, "Welcome2"}, {16, "My Nokia"}, {13, "about"}, {39, "OviContact"}, {42, "Switch"},
    {49, "Speeddial"}, {19, "TTS + Message Reader"}, {43, "OnlineSupport"}, {9, "NokiaMaps"},
    {12, "ovi_store"}, {22, "share online_sbaeo"}, {45, "ImageEditor"}, {48, "Conversation"},
    {23, "Converter"}, {44, "ImagePrint"}, {46, "VideoCall"}, {30, "ApplicationUpdate"},
    {10, "Pink"}, {50, "Blue"}, {24, "Light"}, {27, "Dark"}, {28, "White"},
    {17, "help"},
}};
// clang-format on

QStringList extractArguments(const QString& archiveName, const QString& firmwareFolder);
QString extractParameterText(const QString& archiveName, const QString& firmwareFolder);

// Starts the extraction of back\<name>.rsis into `firmwareFolder`, or shows
// "<name>.rsis - " + `packageNotFound` in an error box when no such file exists.
void RestoreItem(const QString& archiveName, const QString& firmwareFolder, const QString& packageNotFound,
                 platform::Dialogs& dialogs, platform::ProgramLauncher& launcher);

// Walks the restore table and restores every ticked row.
void RestoreSelected(const catalogue::Selection& selection, const QString& firmwareFolder,
                     const QString& packageNotFound, platform::Dialogs& dialogs,
                     platform::ProgramLauncher& launcher);

} // namespace ops
