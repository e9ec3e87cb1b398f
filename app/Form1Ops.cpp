// Delete and Calculate of the main window.
#include "app/Unit1.h"

// STUB: Calculate.
void TForm1::Button2Click() {}
// STUB: Delete.
void TForm1::SpeedButton4Click() {}
