// Presence scan, select-all, Add and the removal-list commands of the main window.
#include "app/Unit1.h"

#include <QCheckBox>

void TForm1::CheckBox9Click() {
    CheckBox(38)->setEnabled(CheckBox(9)->isChecked());
}

void TForm1::CheckBox29Click() { catalogue::SetAllChecks(*this, CheckBox(29)->isChecked()); }

// STUB: the presence scan.
void TForm1::CheckApps() {}
// STUB: Save, Open, Clear, Add.
void TForm1::SpeedButton1Click() {}
void TForm1::SpeedButton2Click() {}
void TForm1::SpeedButton3Click() {}
void TForm1::SpeedButton5Click() {}
