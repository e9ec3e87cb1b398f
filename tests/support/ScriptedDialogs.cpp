#include "support/ScriptedDialogs.h"

namespace testkit {

QStringList ScriptedDialogs::texts(Kind kind) const {
    QStringList result;
    for (const Shown& s : m_shown)
        if (s.kind == kind)
            result.append(s.text);
    return result;
}

void ScriptedDialogs::reset() {
    m_shown.clear();
    m_okCancel.clear();
    m_choices.clear();
    m_files.clear();
    m_folders.clear();
    m_unanswered = 0;
}

void ScriptedDialogs::error(const QString& text) {
    m_shown.append({Kind::Error, text, {}});
}

bool ScriptedDialogs::errorOkCancel(const QString& text) {
    m_shown.append({Kind::ErrorOkCancel, text, {}});
    if (m_okCancel.isEmpty()) {
        ++m_unanswered;
        return false;
    }
    return m_okCancel.dequeue();
}

void ScriptedDialogs::information(const QString& text) {
    m_shown.append({Kind::Information, text, {}});
}

platform::Dialogs::Choice ScriptedDialogs::warningChoice(const QString& text, const QString& defaultButton,
                                                         const QString& otherButton, const QString& cancelButton) {
    m_shown.append({Kind::WarningChoice, text, {defaultButton, otherButton, cancelButton}});
    if (m_choices.isEmpty()) {
        ++m_unanswered;
        return Choice::Cancel;
    }
    return m_choices.dequeue();
}

FileChoice ScriptedDialogs::openFile(const QString& filter) {
    m_shown.append({Kind::OpenFile, filter, {}});
    if (m_files.isEmpty()) {
        ++m_unanswered;
        return {};
    }
    return m_files.dequeue();
}

FileChoice ScriptedDialogs::saveFile(const QString& filter) {
    m_shown.append({Kind::SaveFile, filter, {}});
    if (m_files.isEmpty()) {
        ++m_unanswered;
        return {};
    }
    return m_files.dequeue();
}

QString ScriptedDialogs::pickFolder(const QString& title) {
    m_shown.append({Kind::PickFolder, title, {}});
    if (m_folders.isEmpty()) {
        ++m_unanswered;
        return {};
    }
    return m_folders.dequeue();
}

} // namespace testkit
