#pragma once
// The dialogs of the running program: Qt's message boxes, file dialogs and folder picker.
#include "platform/Dialogs.h"

class QWidget;

class QtDialogs : public platform::Dialogs {
  public:
    void setOwner(QWidget* owner) { m_owner = owner; }

    void error(const QString& text) override;
    bool errorOkCancel(const QString& text) override;
    void information(const QString& text) override;
    Choice warningChoice(const QString& text, const QString& defaultButton, const QString& otherButton,
                         const QString& cancelButton) override;
    platform::FileChoice openFile(const QString& filter) override;
    platform::FileChoice saveFile(const QString& filter) override;
    QString pickFolder(const QString& title) override;

  private:
    QWidget* m_owner = nullptr;
};

// The least width of a message box with this title, so that the title bar shows it whole.
int messageBoxMinimumWidth(const QString& title);

// "Text (*.txt)|*.txt|All (*.*)|*.*" -> the Qt form "Text (*.txt);;All (*.*)" (one entry each).
QStringList qtFilters(const QString& filter);
