// romsweep-archiver: the archiver that Backup and Return start, detached, with an
// argument list. See CommandLine.h for the two command lines it accepts.
#include "archiver/AddCommand.h"
#include "archiver/CommandLine.h"
#include "archiver/Common.h"
#include "archiver/ExtractCommand.h"

#include <QStringList>
#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(archiver::decoded(argv[i]));

    const archiver::CommandLine line = archiver::parseCommandLine(arguments);
    const archiver::Reporter reporter(line.archive);
    if (!line.error.isEmpty()) {
        reporter.line(line.error);
        return archiver::ExitCommandLine;
    }
    try {
        if (line.command == archiver::CommandLine::Command::Add) return archiver::runAdd(line, reporter);
        return archiver::runExtract(line, reporter);
    } catch (const archiver::Failure& failure) {
        reporter.line(failure.reason());
        return failure.code();
    } catch (const std::exception& error) {
        reporter.line(QString::fromLocal8Bit(error.what()));
        return archiver::ExitFatal;
    }
}
