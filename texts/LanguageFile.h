#pragma once
// Reading the interface texts from a language file. Reading never fails: a missing file or
// key gives the row's built-in English default, and so does a file that is there but refused
// (not a regular file, too large), which the caller is told about.
#include "platform/FileError.h"
#include "texts/TextTables.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace texts {

// ch.lng in the language folder for selector index 0 ("简体中文"), en.lng for any other
// index.
QString languageFilePath(const QString& languagesFolder, int languageIndex);

struct LanguageTexts {
    QStringList values; // one per row, in row order
    // The file that was there but could not be read, and why; every value is then its default.
    std::optional<platform::FileError> refused;
};

// The texts of `rows`, read from the language file at `path`.
LanguageTexts readTexts(const QString& path, std::span<const TextRow> rows);

// The texts of the main window (kMainWindowTexts).
LanguageTexts readMainWindowTexts(const QString& path);
// The path dialog's three texts (kPathDialogTexts).
LanguageTexts readPathDialogTexts(const QString& path);
// The item window's texts (kItemWindowTexts).
LanguageTexts readItemWindowTexts(const QString& path);

} // namespace texts
