#include "commands/Locations.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace commands {

namespace {

const QString kLists = QStringLiteral("SISDel");
const QString kProgramFolder = QStringLiteral("romsweep");

bool isAbsolute(const QString& path) {
    return path.startsWith(QLatin1Char('/'));
}

// An XDG base folder: the environment's value when it is an absolute path, else the default
// below the home folder; empty when neither is known.
QString xdgFolder(const QString& value, const QString& home, const QString& fallback) {
    if (isAbsolute(value))
        return QDir::cleanPath(value);
    if (!isAbsolute(home))
        return {};
    return QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

// A folder below an XDG base folder; empty when the base is unknown.
QString below(const QString& base, const QString& relative) {
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + relative;
}

QString passwordDatabaseHome() {
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

bool isWritable(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

// Makes `folder` and its missing parents, readable by the user alone as the XDG rules ask.
void makeUserFolders(const QString& folder) {
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return;
    makeUserFolders(QFileInfo(folder).path());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
}

LayoutInputs probeInputs() {
    LayoutInputs inputs;
    inputs.executableFolder = platform::executableFolder();
    inputs.executableFolderHoldsLists = isFolder(inputs.executableFolder + QLatin1Char('/') + kLists);
    inputs.executableFolderWritable = isWritable(inputs.executableFolder);
    inputs.sharedDataHoldsLists =
        isFolder(sharedDataFolder(inputs.executableFolder) + QLatin1Char('/') + kLists);
    inputs.currentFolder = QDir::currentPath();
    const QString homeVariable = qEnvironmentVariable("HOME");
    inputs.home = homeFolder(homeVariable, isAbsolute(homeVariable) ? QString() : passwordDatabaseHome());
    inputs.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    inputs.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    inputs.xdgCacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    inputs.xdgRuntimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return inputs;
}

} // namespace

QString homeFolder(const QString& homeVariable, const QString& passwordDatabaseHome) {
    if (isAbsolute(homeVariable))
        return QDir::cleanPath(homeVariable);
    if (isAbsolute(passwordDatabaseHome))
        return QDir::cleanPath(passwordDatabaseHome);
    return {};
}

QString sharedDataFolder(const QString& executableFolder) {
    return QDir::cleanPath(executableFolder + QStringLiteral("/" ROMSWEEP_DATA_FROM_BIN));
}

LayoutChoice chooseLayout(const LayoutInputs& in) {
    LayoutChoice choice;
    const QString cache = xdgFolder(in.xdgCacheHome, in.home, QStringLiteral(".cache"));
    choice.where.locks = isAbsolute(in.xdgRuntimeDir)
                             ? QDir::cleanPath(in.xdgRuntimeDir) + QLatin1Char('/') + kProgramFolder
                             : below(cache, kProgramFolder + QStringLiteral("/locks"));
    const bool portable =
        in.executableFolderHoldsLists ? in.executableFolderWritable : !in.sharedDataHoldsLists;
    if (portable) {
        const QString exe = in.executableFolder;
        const QDir current(in.currentFolder);
        choice.layout = Layout::Portable;
        choice.where.lists = current.absoluteFilePath(kLists);
        choice.where.backups = current.absoluteFilePath(QStringLiteral("back"));
        choice.where.staging = exe + QStringLiteral("/temp");
        choice.where.languages = exe + QStringLiteral("/lang");
        choice.where.guard = exe + QStringLiteral("/guard");
        choice.where.config = exe + QStringLiteral("/config.ini");
        choice.where.log = exe + QStringLiteral("/romsweep.log");
        return choice;
    }
    // A read-only folder that holds the lists is itself the data folder.
    const QString data =
        in.executableFolderHoldsLists ? in.executableFolder : sharedDataFolder(in.executableFolder);
    const QString config = below(xdgFolder(in.xdgConfigHome, in.home, QStringLiteral(".config")), kProgramFolder);
    choice.layout = Layout::Installed;
    choice.where.lists = data + QLatin1Char('/') + kLists;
    choice.where.languages = data + QStringLiteral("/lang");
    choice.where.guard = data + QStringLiteral("/guard");
    choice.where.config = below(config, QStringLiteral("config.ini"));
    choice.where.log = below(config, QStringLiteral("romsweep.log"));
    choice.where.backups = below(xdgFolder(in.xdgDataHome, in.home, QStringLiteral(".local/share")),
                                 kProgramFolder + QStringLiteral("/back"));
    // One staging folder for every process: each Backup stages in a locked run folder of its
    // own inside it, so the next Backup can sweep what a crashed one left.
    choice.where.staging = below(cache, kProgramFolder + QStringLiteral("/staging"));
    if (config.isEmpty() || choice.where.backups.isEmpty() || choice.where.staging.isEmpty())
        choice.problem = QStringLiteral(
            "No home folder is known: HOME is unset or not an absolute path and the password database "
            "names none; set HOME, or XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME, to absolute "
            "paths.");
    return choice;
}

Locations programLocations() {
    LayoutChoice choice = chooseLayout(probeInputs());
    if (choice.layout == Layout::Installed && choice.problem.isEmpty()) {
        // Folders that cannot be made are reported by the command that writes into them.
        for (const QString& folder :
             {QFileInfo(choice.where.config).path(), choice.where.backups, choice.where.staging})
            makeUserFolders(folder);
    }
    return choice.where;
}

std::optional<QString> locationsProblem() {
    const LayoutChoice choice = chooseLayout(probeInputs());
    if (choice.problem.isEmpty())
        return std::nullopt;
    return choice.problem;
}

QString shownPlace(const QString& path) {
    return path.isEmpty() ? QStringLiteral("none: no home folder is known") : path;
}

} // namespace commands
