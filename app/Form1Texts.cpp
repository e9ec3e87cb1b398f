// Interface language of the main window.
#include "app/Unit1.h"

// STUB: the interface texts come from the language files once they are read.
void TForm1::Lang() {}

void TForm1::ComboBox1Change() { Lang(); }
