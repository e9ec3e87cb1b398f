#include "lists/Estimate.h"

#include <charconv>
#include <cmath>

namespace lists {

std::optional<qint64> existingFileSize(const QString& path, platform::PathResolver& resolver,
                                       const QString& root) {
    // One lstat of the file, found in any letter case; a link is not what deleting frees.
    const auto status = resolver.status(path);
    if (status && status->isFile && !status->isLink &&
        (root.isEmpty() || !resolver.linkOnTheWay(root, status->path)))
        return status->size;
    return std::nullopt;
}

qint64 FileSizeOf(const QString& path, platform::PathResolver& resolver) {
    return existingFileSize(path, resolver).value_or(0);
}

QString formatMegabytes(double megabytes, const QString& decimalPoint) {
    if (!std::isfinite(megabytes))
        return QString::number(megabytes);
    const bool negative = megabytes < 0;
    // The shortest decimal form that reads back as the same double: rounding works on the
    // digits a person would write, so 1.0625 rounds up and 2.0005 does not fall to 2.000.
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(megabytes), std::chars_format::scientific);
    Q_UNUSED(ec);
    const std::string_view text(buffer, size_t(end - buffer)); // "d.ddddde+XX"
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.')
            digits += c;
    // value = 0.<digits> * 10^point: `point` digits stand before the decimal point.
    int point = std::stoi(std::string(text.substr(e + 1))) + 1;
    if (digits == "0")
        digits.clear();

    // Keep at most four significant digits and at most three decimals, rounding half up.
    const int keep = std::min(4, point + 3);
    if (keep < 0 || int(digits.size()) <= keep) {
        if (keep < 0)
            digits.clear();
    } else {
        const bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[size_t(i)] == '9')
                digits[size_t(i--)] = '0';
            if (i >= 0) {
                ++digits[size_t(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();

    QString result = negative && !digits.empty() ? QStringLiteral("-") : QString();
    if (digits.empty() || point <= 4) {
        // Fixed form: integer digits (0 when below one), separator, three decimals.
        QString integer, fraction;
        for (int i = 0; i < point; ++i)
            integer += QLatin1Char(i < int(digits.size()) ? digits[size_t(i)] : '0');
        for (int i = point; i < point + 3; ++i)
            fraction += QLatin1Char(i >= 0 && i < int(digits.size()) ? digits[size_t(i)] : '0');
        if (integer.isEmpty() || digits.empty())
            integer = QStringLiteral("0");
        return result + integer + decimalPoint + fraction;
    }
    // Scientific form: 10,000 and more.
    result += QLatin1Char(digits[0]);
    if (digits.size() > 1)
        result += decimalPoint + QString::fromLatin1(digits.data() + 1, qsizetype(digits.size() - 1));
    return result + QStringLiteral("E") + QStringLiteral("%1").arg(point - 1, 3, 10, QLatin1Char('0'));
}

} // namespace lists
