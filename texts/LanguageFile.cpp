#include "texts/LanguageFile.h"
#include "platform/Strings.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace texts {

QString languageFilePath(const QString& languagesFolder, int languageIndex) {
    const QString code = languageIndex == 0 ? QStringLiteral("ch") : QStringLiteral("en");
    return platform::joinPath(languagesFolder, code + QStringLiteral(".lng"));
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

QStringList readItemWindowTexts(const QString& path) {
    return readTexts(path, kItemWindowTexts);
}

} // namespace texts
