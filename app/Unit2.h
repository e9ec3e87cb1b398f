#pragma once
// The path dialog: asks for the firmware folder once at start-up when none came on the
// command line. Its create handler reads config.ini and sets the main window's start state.
#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm2(TForm1* form1);

    void FormCreate();
    void Button1Click(); // OK
    void Button2Click(); // "..."

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    TForm1* m_form1;
};
