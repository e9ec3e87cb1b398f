#include "app/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

QStringList qtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are taken in pairs, so a last description without a pattern is dropped: "A
    // (*.a)|*.a|B" gives one entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Show the description with the pattern Qt matches on, keeping the text as written.
        QString description = parts.at(i);
        const QString pattern = parts.at(i + 1);
        // "Text|*.txt" becomes "Text (*.txt)". A description that already has a bracket stays as
        // it is, and Qt then matches on what its brackets hold.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        entries.append(description);
    }
    return entries;
}

namespace {

constexpr int kWideBoxWidth = 640;

QString caption() {
    return QApplication::applicationDisplayName();
}

platform::FileChoice runFileDialog(QWidget* owner, const QString& filter, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(mode);
    // Open too takes any name: a typed name of a missing file fails when it is read.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = qtFilters(filter);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), int(filters.indexOf(dialog.selectedNameFilter()))};
}

// A message box sizes itself to its text, and the title bar then cuts a longer title to
// "...": the box is held at least as wide as its title plus the title bar's icon and buttons.
void holdWidth(QMessageBox& box, int width) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(qMax(width, messageBoxMinimumWidth(box.windowTitle())), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

int showBox(QWidget* owner, QMessageBox::Icon icon, const QString& text,
            QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption(), text, buttons, owner);
    if (buttons.testFlag(QMessageBox::Cancel)) {
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    holdWidth(box, 0);
    return box.exec();
}

} // namespace

int messageBoxMinimumWidth(const QString& title) {
    QFont titleFont = QApplication::font("QMessageBox");
    titleFont.setBold(true);               // title bars often draw bold
    constexpr int kTitleBarControls = 120; // window icon, close button, margins
    // A title 200 pixels wide asks for 320.
    return QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarControls;
}

void QtDialogs::error(const QString& text) {
    showBox(m_owner, QMessageBox::Critical, text, QMessageBox::Ok);
}

bool QtDialogs::errorOkCancel(const QString& text) {
    // Escape counts as Cancel and gives false.
    return showBox(m_owner, QMessageBox::Critical, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

void QtDialogs::information(const QString& text) {
    showBox(m_owner, QMessageBox::Information, text, QMessageBox::Ok);
}

platform::Dialogs::Choice QtDialogs::warningChoice(const QString& text, const QString& defaultButton,
                                                   const QString& otherButton, const QString& cancelButton) {
    QMessageBox box(QMessageBox::Warning, caption(), text, QMessageBox::NoButton, m_owner);
    QPushButton* keep = box.addButton(defaultButton, QMessageBox::AcceptRole);
    QPushButton* other = box.addButton(otherButton, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(cancelButton, QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(cancel);
    // Wide enough for a firmware path and who needs the file on one line each.
    holdWidth(box, kWideBoxWidth);
    box.exec();
    if (box.clickedButton() == keep)
        return Choice::Default;
    if (box.clickedButton() == other)
        return Choice::Other;
    return Choice::Cancel;
}

platform::FileChoice QtDialogs::openFile(const QString& filter) {
    return runFileDialog(m_owner, filter, QFileDialog::AcceptOpen);
}

platform::FileChoice QtDialogs::saveFile(const QString& filter) {
    return runFileDialog(m_owner, filter, QFileDialog::AcceptSave);
}

QString QtDialogs::pickFolder(const QString& title) {
    return QFileDialog::getExistingDirectory(m_owner, title, QString(), QFileDialog::ShowDirsOnly);
}
