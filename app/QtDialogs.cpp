#include "app/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

QStringList qtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Show the description with the pattern Qt matches on, keeping the text as written.
        QString description = parts.at(i);
        const QString pattern = parts.at(i + 1);
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        entries.append(description);
    }
    return entries;
}

namespace {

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

} // namespace

void QtDialogs::error(const QString& text) {
    QMessageBox::critical(m_owner, caption(), text);
}

bool QtDialogs::errorOkCancel(const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption(), text, QMessageBox::Ok | QMessageBox::Cancel, m_owner);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void QtDialogs::information(const QString& text) {
    QMessageBox::information(m_owner, caption(), text);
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
