#pragma once
// Every modal question the program asks goes through this interface: the application shows
// real boxes and file dialogs, tests answer them from a script.
#include <QString>

namespace platform {

struct FileChoice {
    QString path;        // empty when the user cancelled
    int filterIndex = 0; // which entry of the filter was selected, from 0
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Error box with a single OK button.
    virtual void error(const QString& text) = 0;
    // Error box with OK (the default) and Cancel; Esc and closing count as Cancel.
    // Returns true for OK.
    virtual bool errorOkCancel(const QString& text) = 0;
    // Information box with a single OK button.
    virtual void information(const QString& text) = 0;
    // Warning box with three buttons, captioned as given: the first is the default (Enter);
    // Esc and closing the box count as the third, which cancels.
    enum class Choice { Default, Other, Cancel };
    virtual Choice warningChoice(const QString& text, const QString& defaultButton, const QString& otherButton,
                                 const QString& cancelButton) = 0;
    // Open and save dialogs for text files. `filter` is in the form
    // "Text files (*.txt)|*.txt|All files (*.*)|*.*".
    virtual FileChoice openFile(const QString& filter) = 0;
    virtual FileChoice saveFile(const QString& filter) = 0;
    // The folder picker; an empty text when the user cancels.
    virtual QString pickFolder(const QString& title) = 0;
};

// The dialogs the running program uses; set once by the application or by a test.
Dialogs& dialogs();
void setDialogs(Dialogs* dialogs);

} // namespace platform
