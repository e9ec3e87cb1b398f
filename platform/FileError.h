#pragma once
// A failure that ends the running command: it carries the file it concerns and the
// system's reason, and the general error handler shows both in one error box.
#include <QString>
#include <stdexcept>

namespace platform {

class FileError : public std::runtime_error {
  public:
    FileError(QString file, QString reason, QString action = QStringLiteral("Cannot open file"))
        : std::runtime_error("file error"), m_file(std::move(file)), m_reason(std::move(reason)),
          m_action(std::move(action)) {}

    const QString& file() const { return m_file; }
    const QString& reason() const { return m_reason; }
    // The text of the error box, e.g.: Cannot open file "/x/SISDel/a.txt". No such file or directory
    QString message() const;

  private:
    QString m_file;
    QString m_reason;
    QString m_action;
};

// The reason text for the current errno value.
QString systemReason(int errnoValue);

} // namespace platform
