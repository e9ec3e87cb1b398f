#pragma once
// Paths inside the program are written with '\' as the list files and literals show them;
// where a path meets the file system it is mapped to the native form.
#include <QString>
#include <QStringView>

namespace platform {

// "\sys\bin\x.dll" -> "/sys/bin/x.dll"; a native path passes unchanged. Only for paths the
// program writes with '\' (list lines, literals): a folder the user names is native as given,
// where '\' is a character of a name like any other.
QString toNative(const QString& path);

// A firmware file's path: the firmware folder exactly as given, then the firmware-relative
// path ('\' or '/') in native form.
QString firmwarePath(const QString& firmwareFolder, QStringView relative);

// The folder of the running executable (native, no trailing separator).
QString executableFolder();
// Tests place the program's folder elsewhere; an empty text restores the real one.
void setExecutableFolderForTesting(const QString& folder);

// QDir::cleanPath of a native path: '.' and '..' folded, doubled and trailing separators gone.
QString cleanNative(const QString& path);

// The absolute form of a path against the current folder, '.' and '..' folded, native.
QString absoluteNative(const QString& path);
// The same for a native path used as given ('\' part of a name), such as a firmware folder.
QString absolutePath(const QString& nativePath);

// A removal-list row in native form: the firmware folder as given (letter case as the row has
// it), and after it a firmware-relative part that may still be written with '\' (a row of an
// opened list file). Any other row is taken as it stands: '\' is a character of a Linux name.
QString nativeRow(const QString& firmwareFolder, const QString& row);

// The absolute form of nativeRow(firmwareFolder, row) with '.' and '..' folded, row after row,
// split at its last '/': the folder (empty for a file right in "/") and the file's name. A list's rows come folder by
// folder, so a row that differs from the one before only in its name takes that row's folder
// as it is, with no path folded and nothing allocated.
class RowFolders {
  public:
    // Relative rows are taken against `currentFolder` (absolute), by default the current
    // folder of the moment this is made.
    explicit RowFolders(QString firmwareFolder, QString currentFolder = QString());

    struct Split {
        QStringView folder; // valid until the next split()
        QStringView name;   // a view of the row, or of the folded path
        // Whether the folder is the one the split before gave.
        bool sameFolder = false;
        QString absolute() const;
    };
    Split split(const QString& row);

  private:
    QString m_firmware;
    QString m_current;
    QString m_prefix; // the last row up to its name, as given; empty when nothing is kept
    QString m_folder; // its folder, folded
    QString m_whole;  // the last row folded whole, when its name was not a plain one
};

// "folder/name" without a doubled separator; an empty folder or "." gives the name alone.
QString joinPath(const QString& folder, const QString& name);

// Whether the native path `path` is `folder` or lies below it. Both must already be in the
// same form (folded, or real paths); nothing is resolved here. An empty folder holds nothing.
bool isWithin(const QString& path, const QString& folder, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Whether two texts are equal when letter case is ignored, as QString::compare with
// Qt::CaseInsensitive tells, with ASCII letters folded in place: resolving and Delete ask this
// for every listed file.
bool equalIgnoringCase(QStringView a, QStringView b);

// The canonical form of an existing path, every link resolved; empty when it cannot be
// resolved.
QString realPath(const QString& path);

// A native path without trailing '/'; the root stays "/".
QString trimTrailingSeparators(QString path);

} // namespace platform
