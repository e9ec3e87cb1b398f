#include "commands/AppRegistration.h"

#include <array>

namespace commands {

namespace {

constexpr quint32 kResourceFileUid = 0x101F4A6B;          // a resource file that carries UIDs
constexpr quint32 kCompressedResourceFileUid = 0x101F5010; // the same, dictionary-compressed
constexpr quint32 kRegistrationResourceUid = 0x101F8021;   // the second UID of a registration
constexpr quint32 kAppArchitectureUid = 0x10003A3F;        // the registrations' own folder

quint32 littleEndian(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// CRC-CCITT (polynomial 0x1021, start 0), as the platform checks its UIDs with.
quint16 crcCcitt(const std::array<unsigned char, 6>& bytes) {
    quint16 crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= quint16(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// The check value of twelve UID bytes: the CRC of the odd bytes above the CRC of the even ones.
quint32 uidCheck(const QByteArray& uids) {
    std::array<unsigned char, 6> even{}, odd{};
    for (int i = 0; i < 6; ++i) {
        even[std::size_t(i)] = static_cast<unsigned char>(uids.at(2 * i));
        odd[std::size_t(i)] = static_cast<unsigned char>(uids.at(2 * i + 1));
    }
    return (quint32(crcCcitt(odd)) << 16) | crcCcitt(even);
}

void appendLittleEndian(QByteArray& bytes, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

bool isHex(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

} // namespace

QString registeredName(QStringView fileName) {
    static const QString suffix = QStringLiteral("_reg.rsc");
    if (fileName.size() <= suffix.size() || !fileName.endsWith(suffix, Qt::CaseInsensitive))
        return {};
    return fileName.chopped(suffix.size()).toString();
}

std::optional<quint32> registrationUid(const QByteArray& header) {
    if (header.size() < 16)
        return std::nullopt;
    const quint32 first = littleEndian(header, 0), second = littleEndian(header, 4),
                  third = littleEndian(header, 8);
    if ((first != kResourceFileUid && first != kCompressedResourceFileUid) || second != kRegistrationResourceUid)
        return std::nullopt;
    if (littleEndian(header, 12) != uidCheck(header.left(12)))
        return std::nullopt;
    if (third == 0 || third == kAppArchitectureUid)
        return std::nullopt;
    return third;
}

QByteArray registrationHeader(quint32 uid) {
    QByteArray header;
    appendLittleEndian(header, kResourceFileUid);
    appendLittleEndian(header, kRegistrationResourceUid);
    appendLittleEndian(header, uid);
    appendLittleEndian(header, uidCheck(header));
    return header;
}

std::optional<quint32> uidInName(QStringView name) {
    const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'));
    if (underscore < 1)
        return std::nullopt;
    QStringView digits = name.sliced(underscore + 1);
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.sliced(2);
    if (digits.size() != 8 || !isHex(digits))
        return std::nullopt;
    const quint32 uid = digits.toString().toUInt(nullptr, 16);
    if (uid == 0 || uid == kAppArchitectureUid)
        return std::nullopt;
    return uid;
}

QString uidFolderName(quint32 uid) {
    return QStringLiteral("%1").arg(uid, 8, 16, QLatin1Char('0'));
}

} // namespace commands
