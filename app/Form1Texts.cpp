// Interface language of the main window.
#include "app/Unit1.h"

#include "commands/Locations.h"
#include "texts/LanguageFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Reads the texts for the selected language and hands each to its receiver. The values run
// parallel to kMainWindowTexts, so value i belongs to row i, and row.number picks the widget or
// string within its kind.
void TForm1::Lang() {
    const QStringList values = texts::readMainWindowTexts(
        texts::languageFilePath(commands::programLocations().languages, ComboBox1->currentIndex()));
    // Slot 0 is a null filler so that a row's number equals the number in the widget's name: 4
    // gives Label4. A row numbered 0 must not occur for labels, buttons or speed buttons.
    QLabel* const labels[] = {nullptr, Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8};
    QPushButton* const buttons[] = {nullptr, Button1, Button2, Button3, Button4};
    QToolButton* const speedButtons[] = {nullptr,      SpeedButton1, SpeedButton2,
                                         SpeedButton3, SpeedButton4, SpeedButton5};
    // Counted from 0, unlike the widget arrays: 0 is MsgNoPath and 2 is MsgDone. The order must
    // agree with the numbers in the text table, so a new string has to be added in both places at
    // the same position.
    QString* const interfaceTexts[] = {
        &MsgNoPath,          &MsgPackageNotFound,   &MsgDone,        &MsgListEmpty,
        &MsgDeleteSetWiz,    &MsgDeleteBrowser,     &LblWillBeFreed, &MsgSpecifyDirectory,
        &MsgFirmwareMissing, &MsgFirmwareNotFolder, &HintItemFiles,  &HintItemOneFile,
        &MsgLogNotWritten,   &MsgProtectedFiles,    &MsgProtectedNeededBy, &MsgAndMore,
        &MsgProtectedQuestion, &MsgProtectedKept,   &BtnKeepProtected, &BtnDeleteProtected,
        &BtnCancel,          &HintProtected};

    for (std::size_t i = 0; i < texts::kMainWindowTexts.size(); ++i) {
        const texts::TextRow& row = texts::kMainWindowTexts[i];
        const QString& text = values.at(qsizetype(i));
        switch (row.receiver) {
        case texts::Receiver::CheckBoxCaption:
            CheckBox(row.number)->setText(text);
            break;
        case texts::Receiver::ButtonCaption:
            buttons[row.number]->setText(text);
            break;
        case texts::Receiver::LabelCaption:
            // Label4 gets its plain caption here too, which clears an estimate result.
            labels[row.number]->setText(text);
            labels[row.number]->adjustSize();
            break;
        case texts::Receiver::SpeedButtonHint:
            speedButtons[row.number]->setToolTip(text);
            break;
        case texts::Receiver::InterfaceText:
            *interfaceTexts[row.number] = text;
            break;
        case texts::Receiver::DialogLabelCaption:
        case texts::Receiver::DialogCaption:
            break; // only the path dialog's own rows carry these
        }
    }
    // These steps come after the loop because they work with the new captions and hint texts.
    fitCheckBoxCaptions();
    showItemSizes();       // the size lines follow the interface language
    showProtectedLines(); // and so do the removal list's tooltips
}

// Lang() reads the selected index from ComboBox1 itself, so nothing has to be passed on.
void TForm1::ComboBox1Change() {
    Lang();
}
