#pragma once
// Reading the interface texts from a language file. Reading never fails: a missing file or
// key gives the row's built-in English default.
#include "texts/TextTables.h"

#include <QString>
#include <QStringList>
#include <span>

namespace texts {

// ch.lng in the language folder for selector index 0 ("简体中文"), en.lng for any other
// index.
QString languageFilePath(const QString& languagesFolder, int languageIndex);

// The texts of `rows` in row order, read from the language file at `path`.
QStringList readTexts(const QString& path, std::span<const TextRow> rows);

// The texts of the main window (kMainWindowTexts), in row order.
QStringList readMainWindowTexts(const QString& path);
// The path dialog's three texts (kPathDialogTexts), in row order.
QStringList readPathDialogTexts(const QString& path);
// The item window's texts (kItemWindowTexts), in row order.
QStringList readItemWindowTexts(const QString& path);

} // namespace texts
