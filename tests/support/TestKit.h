#pragma once
// Helpers shared by the tests: a scratch folder and small file fixtures.
#include "commands/Locations.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

namespace testkit {

// Writes `bytes` to `folder`/`relative` ('/' or '\'), creating missing folders.
void writeFile(const QString& folder, const QString& relative, const QByteArray& bytes = "x");
// Reads a whole file; an empty array when it is missing.
QByteArray readFile(const QString& path);
// Every regular file below `folder`, relative with '/', sorted.
QStringList filesBelow(const QString& folder);
// The permission bits of a file or folder (e.g. 0700); 0 when it does not exist.
unsigned fileMode(const QString& path);
// The file names stored in a ZIP archive (read with unzip), sorted; one "<unreadable: ...>"
// entry when it cannot be read.
QStringList archiveNames(const QString& archive);

// The fixed folders that Delete removes, in removal order, as they lie on disk: spelled with
// other letter case than the program's literals where those use capitals.
extern const QStringList kFixedOnDisk;

// What a program run as a process gave back; exitCode is -1 when it did not end normally.
struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList lines() const; // the lines of `out`, empty ones left out
};
// Runs `program` with `arguments` under `process`'s working folder and environment, and waits.
ProcessResult runProcess(QProcess& process, const QString& program, const QStringList& arguments,
                         int timeoutMs = 180000);

// INI files (language files, config.ini) the reader refuses, for QFETCH tables:
// addRefusedIniRows() adds the columns "kind" and "reason" (words of the reason the reader
// gives) and a row per kind; makeRefusedIniFile() puts that kind at `path`: a folder, a FIFO
// without a writer (a blocking read would hang the test), or a sparse file one byte over the
// limit that starts with `text`. False when it could not be made.
void addRefusedIniRows();
bool makeRefusedIniFile(const QString& path, const QString& kind, const QByteArray& text);

// How the catalogue fixture names an item inside its list lines.
enum class ListNaming { ByArchiveName, ByListFile };
// Writes a small SISDel under `folder`: per catalogue item two fixed lines
// (\sys\bin\<n>.exe, \resource\apps\<n>.mif) and, where it has one, a language list with the
// line \resource\apps\<n>. ByListFile names the list file that holds the line, so the Light
// box lists Dark.exe.
void writeCatalogueLists(const QString& folder, ListNaming naming);

// Puts the guard's tables (data/guard of the source tree) into `programFolder`, where the
// portable layout looks for them beside the executable.
void installGuardTables(const QString& programFolder);

// A scratch folder that is also made the current folder for the life of the object, so
// relative paths such as SISDel\... and back\... resolve inside it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const;

  private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Where every command of a run finds its files inside `scratch`: the catalogue's lists (named
// by archive name) in data/SISDel, the firmware fw/ (made empty), backups in archives/, staging
// in cache/temp, the given archiver and the guard's tables of the source tree. Nothing lies
// under the current folder's SISDel or back, so a command that does not follow it fails.
commands::Locations scratchLocations(const ScratchFolder& scratch, const QString& archiver);

} // namespace testkit
