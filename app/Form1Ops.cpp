// Delete, Calculate, Backup and Return of the main window.
#include "app/Unit1.h"

// STUB: Return.
void TForm1::Button1Click() {}
// STUB: Calculate.
void TForm1::Button2Click() {}
// STUB: Backup.
void TForm1::Button4Click() {}
// STUB: Delete.
void TForm1::SpeedButton4Click() {}
