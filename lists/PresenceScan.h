#pragma once
// The test behind the presence scan: does the firmware hold any file a list names?
#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>

namespace lists {

// True when the firmware holds at least one file that the list at `listPath` names (the
// firmware folder text followed by the line). The lines are tested in file order and the
// first file found ends the test; folders do not count; an empty list gives false.
// `scratch` holds the list's lines during the test and is empty afterwards.
// A list that cannot be read throws platform::FileError.
bool ListPresent(const QString& listPath, const QString& firmwareFolder, platform::PathResolver& resolver,
                 QStringList& scratch);

} // namespace lists
