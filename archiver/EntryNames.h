#pragma once
// Stored names inside archives. Backups are written with '/' but names made on Windows may
// carry '\'; the phone's file system ignores letter case, so namesakes are compared folded.
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace archiver {

// '\' taken as '/', leading separators, empty and "." components dropped: "\sys\bin\x.dll"
// and "sys//bin/./x.dll" both give "sys/bin/x.dll". ".." is kept as it is.
QString normalizedName(const QString& stored);

// The name as the phone compares it: normalized and case-folded.
QString foldedName(const QString& stored);

// The components to create below the destination, or the reason a name is refused: absolute
// names, drive letters and ".." components could reach outside it. The name is taken as the
// archive stores it, byte for byte: a name that is not valid UTF-8 keeps its bytes. '/' always separates
// folders; '\\' does too, except as the second byte of a two-byte character of the East Asian code pages
// (0x83 0x5C is one character in Shift-JIS), which only a name that is not valid UTF-8 can hold.
struct CheckedName {
    QByteArrayList parts;
    QString refusal;
};
CheckedName checkStoredName(const QByteArray& stored);
// The components of a stored name or link target by the same rule, ".." kept.
QByteArrayList storedComponents(const QByteArray& stored);

// The form two names are compared in, as the phone ignores letter case: a valid UTF-8 name
// in lower case, any other name with only its ASCII letters lowered (its code page is unknown).
QByteArray foldedBytes(const QByteArray& name);

// Whether every byte is ASCII: such a name folds byte by byte.
bool isAscii(const QByteArray& bytes);

// A name for messages: UTF-8 as it is, any other byte as \xNN.
QString printableBytes(const QByteArray& name);

} // namespace archiver
