/*
 * Builds the error box text, leaving out an empty reason, and turns errno values into the system's
 * wording.
 */
#include "platform/FileError.h"

#include <cstring>

namespace platform {

QString FileError::message() const {
    QString text = m_action + QStringLiteral(" \"") + m_file + QStringLiteral("\".");
    if (!m_reason.isEmpty())
        text += QLatin1Char(' ') + m_reason;
    return text;
}

QString systemReason(int errnoValue) {
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

} // namespace platform
