#include "app/Unit2.h"

#include "app/Config.h"
#include "app/Unit1.h"
#include "commands/Locations.h"
#include "platform/ErrorHandler.h"
#include "texts/LanguageFile.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
const QColor kMaroon(0x80, 0x00, 0x00);
}

// The main window is both the Qt parent and the target of the settings. main declares this dialog
// after it on the stack, so the dialog is destroyed first and detaches itself; in the other order
// the parent would delete a stack object.
TForm2::TForm2(TForm1* form1) : QDialog(form1), m_form1(form1) {
    setObjectName(QStringLiteral("Form2"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(219, 109);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont prompt = font;
    prompt.setPixelSize(13);
    prompt.setBold(true);
    Label1->setFont(prompt);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, kMaroon);
    Label1->setPalette(palette);
    Label1->move(8, 18);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(7, 40, 171, 21);

    Button2 = new QPushButton(QStringLiteral("..."), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(178, 40, 36, 21);
    // A focused auto-default button clicks itself on Enter before the dialog's keyPressEvent sees
    // the key, so this is needed for Enter to stay without effect.
    Button2->setAutoDefault(false);

    Button1 = new QPushButton(QStringLiteral("ОК"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(63, 76, 75, 25);
    Button1->setAutoDefault(false);

    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { platform::runHandler([this] { Button2Click(); }); });
    FormCreate();
}

// Reads config.ini and the dialog's texts, then puts the main window into its stored state.
void TForm2::FormCreate() {
    const config::Settings settings = config::read(Edit1->text());
    Edit1->setText(settings.fwPath);
    m_form1->PanelExpanded = settings.minimizeWindowPatch;
    // Selecting from code raises no change event: ComboBox1Change is bound to user picks only.
    m_form1->ComboBox1->setCurrentIndex(settings.languageIndex);

    // These texts stay in the start-up language for the whole run. A refused file is named
    // once, by the main window's Lang(), which reads the same file before anything is shown.
    const QStringList dialogTexts =
        texts::readPathDialogTexts(texts::languageFilePath(commands::programLocations().languages,
                                                           m_form1->ComboBox1->currentIndex()))
            .values;
    // Sized when the dialog shows: with a folder on the command line it never does, and
    // measuring the prompt costs the main window's start a few milliseconds of font loading.
    Label1->setText(dialogTexts.at(0));
    setWindowTitle(dialogTexts.at(1));
    m_form1->MsgSpecifyDirectory = dialogTexts.at(2);

    m_form1->SpeedButton6Click();
}

void TForm2::Button1Click() {
    QString folder = Edit1->text();
    // An empty path leaves the dialog open without a message.
    if (folder.isEmpty())
        return;
    // Removes a single trailing backslash: "Z:\rom\" becomes "Z:\rom". A trailing "/" is kept.
    if (folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    Edit1->setText(folder);
    m_form1->Edit1->setText(folder);
    m_form1->CheckApps();
    // Ends the exec() in TForm1::FormShow. If CheckApps throws, this is not reached and the dialog
    // stays open.
    accept();
}

void TForm2::Button2Click() {
    Edit1->setText(m_form1->OpenFolderDlg());
}

void TForm2::showEvent(QShowEvent* event) {
    Label1->adjustSize();
    // Centred in the work area of the screen: the main window is not on screen yet.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

// QDialog would reject on Escape and click a default button on Enter, so these keys must not reach
// the base class. The title bar's close button still ends the dialog, leaving the main window's
// path as it was.
void TForm2::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape have no special meaning in this dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
