#include "commands/ItemNames.h"

#include "commands/Selection.h"
#include "texts/LanguageFile.h"
#include "texts/TextTables.h"

#include <algorithm>

namespace commands {

LanguageCaptions languageCaptions(const Locations& where) {
    LanguageCaptions captions;
    for (const int languageIndex : {0, 1}) {
        texts::LanguageTexts read = texts::readTexts(texts::languageFilePath(where.languages, languageIndex),
                                                     texts::kCatalogueCaptions);
        if (read.refused)
            captions.refused.append(*read.refused);
        else
            captions.files.append(std::move(read.values));
    }
    return captions;
}

QList<std::size_t> itemsNamed(QStringView name, const LanguageCaptions& captions) {
    if (const std::optional<std::size_t> item = findItem(name))
        return {*item};
    const QStringView wanted = name.trimmed();
    QList<std::size_t> items;
    if (wanted.isEmpty())
        return items;
    for (const QStringList& file : captions.files)
        for (qsizetype i = 0; i < file.size(); ++i)
            if (file.at(i).compare(wanted, Qt::CaseInsensitive) == 0 && !items.contains(std::size_t(i)))
                items.append(std::size_t(i));
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace commands
