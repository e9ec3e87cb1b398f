#pragma once
// What a command has to say, and the one place where it is written out: lines on standard
// output, or one JSON document; failures on standard error, each naming the path and the
// reason. The command functions fill an Outcome from their report and hand it to deliver().
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace cli {

struct Failure {
    QString path;
    QString reason;
};

struct Outcome {
    explicit Outcome(QString name) : command(std::move(name)) {}

    QString command;
    QStringList lines; // standard output without --json
    QJsonObject json;  // the document with --json ("command", "ok" and "failures" are added)
    QList<Failure> failures;

    void fail(const QString& path, const QString& reason) { failures.append({path, reason}); }
    bool ok() const { return failures.isEmpty(); }
};

struct OutputStyle {
    bool json = false;
    bool quiet = false;
};

// Writes the outcome and returns the exit status: 0 when nothing failed, 1 otherwise.
int deliver(const Outcome& outcome, const OutputStyle& style);

// One failure on standard error, as deliver() writes each: "romsweep-cli: <path>: <reason>".
void writeFailure(const Failure& failure);

// A usage error on standard error, with the pointer to --help; returns the exit status 2.
int usageError(const QString& message);

} // namespace cli
