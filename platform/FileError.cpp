#include "platform/FileError.h"

#include "platform/bytes/Paths.h"

namespace platform {

QString FileError::message() const {
    QString text = m_action + QStringLiteral(" \"") + m_file + QStringLiteral("\".");
    if (!m_reason.isEmpty())
        text += QLatin1Char(' ') + m_reason;
    return text;
}

QString systemReason(int errnoValue) {
    return QString::fromLocal8Bit(bytes::systemReason(errnoValue));
}

} // namespace platform
