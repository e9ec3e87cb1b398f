#pragma once
// Stored names inside archives. Backups are written with '/' but names made on Windows may
// carry '\'; the phone's file system ignores letter case, so namesakes are compared folded.
#include <QString>
#include <QStringList>

namespace archiver {

// '\' taken as '/', leading separators, empty and "." components dropped: "\sys\bin\x.dll"
// and "sys//bin/./x.dll" both give "sys/bin/x.dll". ".." is kept as it is.
QString normalizedName(const QString& stored);

// The name as the phone compares it: normalized and case-folded.
QString foldedName(const QString& stored);

// The components to create below the destination, or the reason a name is refused:
// absolute names, drive letters and ".." components could reach outside it.
struct CheckedName {
    QStringList parts;
    QString refusal;
};
CheckedName checkStoredName(const QString& stored);

} // namespace archiver
