#pragma once
// The presence scan: ticks every catalogue item of which the firmware holds at least one
// file named in the item's fixed list, and unticks every other.
#include "catalogue/Selection.h"
#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>

namespace catalogue {

// True when the firmware holds at least one file that the list at `listPath` names (the
// firmware folder text followed by the line). The lines are tested in file order and the
// first file found ends the test; folders do not count; an empty list gives false.
// `scratch` holds the list's lines during the test and is empty afterwards.
// A list that cannot be read throws platform::FileError.
bool ListPresent(const QString& listPath, const QString& firmwareFolder, platform::PathResolver& resolver,
                 QStringList& scratch);

// Visits the catalogue in scan order and sets each item's box right after its test. A list
// that cannot be read ends the scan at that item: the items before it keep their new state,
// it and the later ones their old state.
void ScanPresence(Selection& selection, const QString& firmwareFolder, QStringList& scratch);

} // namespace catalogue
