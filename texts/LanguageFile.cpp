/*
 * Looks up each row's section and key in one ini file and returns the strings so that result i
 * belongs to row i of the table.
 */
#include "texts/LanguageFile.h"
#include "platform/Strings.h"

#include "platform/IniFile.h"

namespace texts {

QString languageFilePath(const QString& folder, int languageIndex) {
    // Index 0 with folder "languages" gives "languages/ch.lng"; 1, 2 and even -1 give
    // "languages/en.lng", so no index is rejected.
    const QString code = languageIndex == 0 ? QStringLiteral("ch") : QStringLiteral("en");
    return folder + QLatin1Char('/') + code + QStringLiteral(".lng");
}

QStringList readTexts(const QString& path, std::span<const TextRow> rows) {
    const platform::IniFile file(path);
    QStringList result;
    result.reserve(qsizetype(rows.size()));
    for (const TextRow& row : rows)
        result.append(file.readString(platform::toQString(row.section), platform::toQString(row.key),
                                      platform::toQString(row.defaultText)));
    return result;
}

QStringList readMainWindowTexts(const QString& path) {
    return readTexts(path, kMainWindowTexts);
}

QStringList readPathDialogTexts(const QString& path) {
    return readTexts(path, kPathDialogTexts);
}

} // namespace texts
