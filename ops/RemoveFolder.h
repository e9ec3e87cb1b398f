#pragma once
#include <QString>

namespace ops {

// Deletes the folder at `path` ('\' or '/') with everything below it, silently and for good.
// Symbolic links inside the tree are removed as links, never followed. Returns true when the
// folder is gone.
bool RemoveFolder(const QString& path);

} // namespace ops
