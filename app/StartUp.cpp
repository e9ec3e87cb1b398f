/*
 * Decides from the raw arguments and the environment whether the window should start, and answers
 * on the console when it should not. answerWithoutWindow decodes the arguments and lets
 * startRequest choose; only a window start goes on to displayAvailable, so help and version also
 * work without a display. The texts are built as strings, apart from the printing.
 */
#include "app/StartUp.h"

#include "commands/ProgramInfo.h"

#include <QTextStream>
#include <cstdio>

namespace {

// Qt's platform plug-ins that draw on a display server; every other one (offscreen, minimal,
// vnc, linuxfb, eglfs, ...) runs without DISPLAY or WAYLAND_DISPLAY.
bool needsDisplayServer(const QString& plugin) {
    // The prefix also takes names such as "wayland-egl", while "xcb" has to match in full.
    return plugin == QLatin1String("xcb") || plugin.startsWith(QLatin1String("wayland"));
}

} // namespace

StartRequest startRequest(const QStringList& arguments) {
    // value(1) is empty when there is no such argument, so a bare start falls through to the
    // window. Later positions are not looked at: "-- --help" asks for the window.
    const QString first = arguments.value(1);
    if (first == QLatin1String("--help") || first == QLatin1String("-h"))
        return StartRequest::Help;
    if (first == QLatin1String("--version"))
        return StartRequest::Version;
    return StartRequest::Window;
}

QString usageText(const commands::Locations& where) {
    QString text;
    QTextStream out(&text);
    out << "Usage: romsweep [-- FOLDER]\n"
           "       romsweep --help | --version\n"
           "\n"
           "Removes pre-installed applications and themes from an unpacked Symbian firmware folder:\n"
           "tick the items, add their files to the removal list, back them up, delete them, and\n"
           "bring them back from their backups.\n"
           "\n"
           "FOLDER, the firmware folder, is the second argument; the first is not read, so put \"--\"\n"
           "before the folder:\n"
           "    romsweep -- /home/me/firmware\n"
           "One trailing \"\\\" and then one trailing \"/\" are taken off. Without a folder, a dialog\n"
           "asks for it, filled in with the folder of the last run.\n"
           "\n"
           "Options:\n"
           "  -h, --help    print this help and exit\n"
           "  --version     print the version and build details and exit\n"
           "\n"
           "Where the files are for a start from the current folder:\n"
        << "  list files (SISDel)     " << commands::shownPlace(where.lists) << '\n'
        << "  backups                 " << commands::shownPlace(where.backups) << "  (one <item>.rsis archive per item)\n"
        << "  language files (lang)   " << commands::shownPlace(where.languages) << '\n'
        << "  settings                " << commands::shownPlace(where.config) << '\n'
        << "  log                     " << commands::shownPlace(where.log) << '\n'
        << "  staging for backups     " << commands::shownPlace(where.staging)
        << "  (a folder per Backup, removed when it ends)\n"
        << "\n"
           "Without a display, use the command-line front end romsweep-cli.\n";
    return text;
}

QString versionText() {
    return commands::programTitle() + QLatin1Char('\n') + commands::buildDetails() + QLatin1Char('\n') +
           commands::licenceNotice() + QLatin1Char('\n');
}

bool displayAvailable(const QProcessEnvironment& environment, const QStringList& arguments) {
    // A variable that is set but empty counts as unset.
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return true;
    QString plugins = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // A -platform option (Qt takes "--platform" too) wins over the environment.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == QLatin1String("-platform") || arguments.at(i) == QLatin1String("--platform"))
            plugins = arguments.at(i + 1);
    // Qt tries the plug-ins of a ';'-separated list in turn; one that needs no display will do.
    for (const QString& entry : plugins.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Options after the first colon are cut off: "vnc:size=800x600" is tested as "vnc". With
        // "xcb;offscreen" the second entry decides.
        const QString plugin = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!plugin.isEmpty() && !needsDisplayServer(plugin))
            return true;
    }
    // Also reached when no plug-in is named at all, as the loop then has nothing to try.
    return false;
}

std::optional<int> answerWithoutWindow(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    switch (startRequest(arguments)) {
    case StartRequest::Help:
        // The temporary stream flushes when it is destroyed at the end of the statement, so the
        // text is out before the return.
        QTextStream(stdout) << usageText(commands::programLocations());
        return 0;
    case StartRequest::Version:
        QTextStream(stdout) << versionText();
        return 0;
    case StartRequest::Window:
        break;
    }
    if (displayAvailable(QProcessEnvironment::systemEnvironment(), arguments))
        return std::nullopt;
    QTextStream(stderr) << "romsweep: the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY "
                           "is set; without a display, use the command-line front end romsweep-cli.\n";
    return 1;
}
