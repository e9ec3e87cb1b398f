/*
 * Picks the language file for a selector index and reads a table of interface texts from it. The
 * three window readers go through readTexts and differ only in the table they pass.
 */
#include "texts/LanguageFile.h"
#include "platform/Strings.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace texts {

QString languageFilePath(const QString& languagesFolder, int languageIndex) {
    const QString code = languageIndex == 0 ? QStringLiteral("ch") : QStringLiteral("en");
    return platform::joinPath(languagesFolder, code + QStringLiteral(".lng"));
}

LanguageTexts readTexts(const QString& path, std::span<const TextRow> rows) {
    const platform::IniFile file(path);
    // A load error is handed on and does not end the call: the loop still runs, so values has an
    // entry for each row and can be indexed like the table.
    LanguageTexts result{{}, file.loadError()};
    result.values.reserve(qsizetype(rows.size()));
    for (const TextRow& row : rows)
        result.values.append(file.readString(platform::toQString(row.section), platform::toQString(row.key),
                                             platform::toQString(row.defaultText)));
    return result;
}

LanguageTexts readMainWindowTexts(const QString& path) {
    return readTexts(path, kMainWindowTexts);
}

LanguageTexts readPathDialogTexts(const QString& path) {
    return readTexts(path, kPathDialogTexts);
}

LanguageTexts readItemWindowTexts(const QString& path) {
    return readTexts(path, kItemWindowTexts);
}

} // namespace texts
