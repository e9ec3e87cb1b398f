#pragma once
// Dialogs answered from a script, for tests: every box shown is recorded, and each question
// takes the next scripted answer of its kind. A question without a scripted answer is
// answered as if the user cancelled, and is recorded as unanswered so a test can fail on it.
#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <QString>

namespace testkit {

using platform::FileChoice;

class ScriptedDialogs : public platform::Dialogs {
  public:
    enum class Kind { Error, ErrorOkCancel, Information, WarningChoice, OpenFile, SaveFile, PickFolder };
    struct Shown {
        Kind kind;
        QString text;        // message, filter or title
        QStringList buttons; // the captions of a warningChoice box, default first
    };

    void answerOkCancel(bool ok) { m_okCancel.enqueue(ok); }
    void answerChoice(Choice choice) { m_choices.enqueue(choice); }
    void answerFile(const QString& path, int filterIndex = 0) { m_files.enqueue({path, filterIndex}); }
    void answerFolder(const QString& folder) { m_folders.enqueue(folder); }

    const QList<Shown>& shown() const { return m_shown; }
    // The texts of the boxes of one kind, in the order shown.
    QStringList texts(Kind kind) const;
    int unanswered() const { return m_unanswered; }
    void reset();

    void error(const QString& text) override;
    bool errorOkCancel(const QString& text) override;
    void information(const QString& text) override;
    Choice warningChoice(const QString& text, const QString& defaultButton, const QString& otherButton,
                         const QString& cancelButton) override;
    FileChoice openFile(const QString& filter) override;
    FileChoice saveFile(const QString& filter) override;
    QString pickFolder(const QString& title) override;

  private:
    QList<Shown> m_shown;
    QQueue<bool> m_okCancel;
    QQueue<Choice> m_choices;
    QQueue<FileChoice> m_files;
    QQueue<QString> m_folders;
    int m_unanswered = 0;
};

} // namespace testkit
