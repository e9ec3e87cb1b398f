/*
 * Finds the folder by counting only arguments that still hold text once their quotation marks are
 * gone.
 */
#include "app/CommandLine.h"

std::optional<QString> firmwareFolderFromArguments(const QStringList& arguments) {
    QStringList counted;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        argument.remove(QLatin1Char('"'));
        if (!argument.isEmpty())
            counted.append(argument);
    }
    if (counted.size() < 2)
        return std::nullopt;
    QString folder = counted.at(1);
    // The order matters: "fw/\" becomes "fw", while "fw\/" keeps its backslash.
    if (folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}
