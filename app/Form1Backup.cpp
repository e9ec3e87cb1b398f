// Backup and Return of the main window.
#include "app/Unit1.h"

// STUB: Return.
void TForm1::Button1Click() {}
// STUB: Backup.
void TForm1::Button4Click() {}
