/*
 * Reads item names from a text file, numbering lines before blank and '#' lines are skipped, so
 * number 3 means the file's third line.
 */
#include "commands/SelectionFile.h"

#include "platform/TextFile.h"

namespace commands {

QList<SelectionLine> readSelectionFile(const QString& path) {
    const QStringList lines = platform::readTextLines(path);
    QList<SelectionLine> names;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = lines.at(i).trimmed();
        if (name.isEmpty() || name.startsWith(QLatin1Char('#')))
            continue;
        names.append({int(i + 1), name});
    }
    return names;
}

} // namespace commands
