#pragma once
#include <QString>

namespace firmwaretree {

// Deletes the object at `path` ('\' or '/'): a folder with everything below it, silently and
// for good. Symbolic links are removed as links and never followed, so nothing outside the
// tree is touched; a path that is itself a link or a plain file loses just that entry. The
// file-system root is refused. Returns true when nothing is left at `path`.
bool RemoveFolder(const QString& path);

} // namespace firmwaretree
