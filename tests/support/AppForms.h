#pragma once
// The two windows built as the program builds them: the main window, then the path dialog
// (whose create handler reads config.ini and sets the window's start state).
#include "app/Unit1.h"
#include "app/Unit2.h"

#include <memory>

namespace testkit {

struct AppForms {
    AppForms() : form1(std::make_unique<TForm1>()), form2(new TForm2(form1.get())) { form1->setForm2(form2); }
    std::unique_ptr<TForm1> form1;
    TForm2* form2; // owned by form1
};

} // namespace testkit
