#include "commands/ItemSizes.h"

#include "lists/Estimate.h"
#include "platform/Strings.h"
#include "texts/TextTables.h"

namespace commands {

QString sizeLine(int files, double bytes, const QString& manyFiles, const QString& oneFile,
                 const QString& decimalPoint) {
    // Megabytes are binary: 1572864 bytes become 1.5.
    const QString megabytes = lists::formatMegabytes(bytes / 1024 / 1024, decimalPoint);
    // Zero files take the `manyFiles` text too.
    return (files == 1 ? oneFile : manyFiles).arg(QString::number(files), megabytes);
}

QString checkBoxToolTip(int checkBox, const QString& sizeLine, const QString& backupLine) {
    QStringList lines;
    for (const texts::FixedHint& hint : texts::kFixedCheckBoxHints)
        if (hint.checkBox == checkBox)
            lines << platform::toQString(hint.text);
    if (!sizeLine.isEmpty())
        lines << sizeLine;
    if (!backupLine.isEmpty())
        lines << backupLine;
    return lines.join(QLatin1Char('\n'));
}

} // namespace commands
