/*
 * Resolves a typed name to a catalogue index, trying the built-in names before the captions read
 * from the English language file.
 */
#include "commands/ItemNames.h"

#include "commands/Selection.h"
#include "texts/LanguageFile.h"
#include "texts/TextTables.h"

namespace commands {

QStringList englishCaptions(const Locations& where) {
    return texts::readTexts(where.languages + QStringLiteral("/en.lng"), texts::kCatalogueCaptions);
}

std::optional<std::size_t> findItemOrCaption(QStringView name, const QStringList& captions) {
    if (const std::optional<std::size_t> item = findItem(name))
        return item;
    // The position in `captions` is returned as the catalogue index, so the list must stay in
    // catalogue order.
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (captions.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return std::size_t(i);
    return std::nullopt;
}

} // namespace commands
