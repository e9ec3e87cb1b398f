#pragma once
// Naming catalogue items outside the window: by archive name or English name, which never
// change, or by the caption a language file present gives the item's box ("File manager" for
// FileBrowser in the English file). Letter case is ignored. Whichever language files are
// installed, the stable names keep working, so a script never breaks when they change.
#include "commands/Locations.h"
#include "platform/FileError.h"

#include <QList>
#include <QStringList>
#include <QStringView>
#include <cstddef>

namespace commands {

// The captions the window's language files give the 46 items.
struct LanguageCaptions {
    QList<QStringList> files;           // per language file, the captions in catalogue order
    QList<platform::FileError> refused; // files that are there but could not be read
};

// Reads the captions of both language files in `where.languages`; a missing file gives
// nothing beyond the English names.
LanguageCaptions languageCaptions(const Locations& where);

// The items `name` names, in catalogue order: the one whose archive or English name it is;
// failing that, each item a language file gives that caption (more than one when the files
// disagree); none when nothing matches.
QList<std::size_t> itemsNamed(QStringView name, const LanguageCaptions& captions);

} // namespace commands
