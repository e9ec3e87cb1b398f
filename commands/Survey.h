#pragma once
// The survey: one read-only pass over a firmware that tells what the lists find in it and what
// else it carries. Per catalogue item its files and stale lines; the firmware's languages,
// size and file count; and the applications it registers that no item's lists name, each with
// the files that follow the platform's naming for it.
#include "commands/Firmware.h"
#include "commands/ItemContents.h"
#include "commands/Locations.h"
#include "platform/FileError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace commands {

// An application registered in the firmware (a `<name>_reg.rsc` in \private\10003a3f\apps\ or
// \private\10003a3f\import\apps\) whose executable and registration no list names. Its files:
// the registrations, \sys\bin\<name>.exe, in \resource\apps\ the icons <name>.mif/.mbm and the
// resources <name>.rsc/.rNN (each also as <name>_<anything>, unless a longer registered name
// claims it), and every file below \private\<uid>\ when its UID is known. A file that any
// item's list names is never among them.
struct ApplicationFiles {
    QString name;               // as its registration file spells it
    std::optional<quint32> uid; // from the registration resource, or from a name that carries it
    QList<FoundFile> files;     // sorted by path
    qint64 bytes() const;
};

struct SurveyReport {
    FirmwareCheck firmware = FirmwareCheck::Usable; // anything else: nothing was surveyed
    QStringList languages;                          // codes carried, in table order
    qint64 files = 0;                               // regular files in the firmware
    qint64 bytes = 0;                               // their sizes
    QList<ItemContents> items;                      // every catalogue item, in catalogue order
    QList<ApplicationFiles> unknownApplications;    // largest first, then by name
    // List files, folders and registration files that could not be read (each item's own
    // failure is in its contents too).
    QList<platform::FileError> failures;
};

// Surveys `where.firmware` with the lists below `where.lists`. Reads only.
SurveyReport surveyFirmware(const Locations& where);

// Whether `folder` is `firmware` or lies inside it, symbolic links resolved as far as the
// folders exist.
bool liesInFirmware(const QString& folder, const QString& firmware);

struct ListWriteReport {
    QStringList written;                 // the list files written, in application order
    QList<platform::FileError> failures; // each list that was not written, and why
};

// Writes one removal list per application into `folder` (made when missing): "<name>.txt"
// with the full path of each of its files, one a line, as Save writes the removal list, so
// Open takes the paths as they stand. A file already there is never replaced, and a folder
// inside `firmware` is refused.
ListWriteReport writeApplicationLists(const QString& folder, const QString& firmware,
                                      const QList<ApplicationFiles>& applications);

} // namespace commands
