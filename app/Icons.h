#pragma once
// The pictures of the five picture buttons, drawn by the program itself.
#include <QIcon>

namespace icons {
QIcon openList();
QIcon saveList();
QIcon clearList();
QIcon addToList();
QIcon deleteFiles();
} // namespace icons
