/*
 * Writes a command's Outcome to the two standard streams and derives the exit status from its
 * failures. deliver() puts the result on standard output, as JSON or as plain lines, and then
 * sends each failure through writeFailure() to standard error, whatever the style. usageError()
 * has a status of its own, 2.
 */
#include "cli/Output.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace cli {

namespace {

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

} // namespace

int deliver(const Outcome& outcome, const OutputStyle& style) {
    if (style.json) {
        QJsonObject document = outcome.json;
        // Inserted after the copy, so these three keys replace any of the same name in the
        // command's own document.
        document.insert(QStringLiteral("command"), outcome.command);
        document.insert(QStringLiteral("ok"), outcome.ok());
        QJsonArray failures;
        for (const Failure& failure : outcome.failures)
            failures.append(QJsonObject{{QStringLiteral("path"), failure.path},
                                        {QStringLiteral("reason"), failure.reason}});
        document.insert(QStringLiteral("failures"), failures);
        const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    } else if (!style.quiet) {
        for (const QString& line : outcome.lines)
            write(stdout, line + QLatin1Char('\n'));
    }
    std::fflush(stdout);
    for (const Failure& failure : outcome.failures)
        writeFailure(failure);
    return outcome.ok() ? 0 : 1;
}

void writeFailure(const Failure& failure) {
    // Both texts go in with one arg() call, so a path that itself holds "%2" is printed as it is.
    write(stderr, QStringLiteral("romsweep-cli: %1: %2\n").arg(failure.path, failure.reason));
    std::fflush(stderr);
}

int usageError(const QString& message) {
    write(stderr, QStringLiteral("romsweep-cli: %1\n(see romsweep-cli --help)\n").arg(message));
    return 2;
}

} // namespace cli
