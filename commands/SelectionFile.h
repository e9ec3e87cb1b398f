#pragma once
// A selection kept in a file, to use again on another firmware: one item name a line
// (archive name or caption), blank lines and lines starting with '#' left out. The output of
// the scan is such a file.
#include <QList>
#include <QString>

namespace commands {

struct SelectionLine {
    int number = 0; // the line's number in the file, from 1
    QString name;   // trimmed
};

// The names in the selection file at `path`, in file order. Throws platform::FileError naming
// the file and the reason when it cannot be read.
QList<SelectionLine> readSelectionFile(const QString& path);

} // namespace commands
