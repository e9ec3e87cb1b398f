#include "commands/Locations.h"

#include "ops/RemoveFolder.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace commands {

namespace {

const QString kLists = QStringLiteral("SISDel");
const QString kProgramFolder = QStringLiteral("romsweep");

// An XDG base folder: the environment's value when it is an absolute path, else the default
// below the home folder.
QString xdgFolder(const QString& value, const QString& home, const QString& fallback) {
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home + QLatin1Char('/') + fallback);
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

// The private staging folders this process made, one per parent; removed when the program
// ends, so a run that stops without closing a window leaves nothing behind either.
class PrivateStaging {
  public:
    ~PrivateStaging() {
        for (const QString& folder : std::as_const(m_made))
            ops::RemoveFolder(folder);
    }
    QString in(const QString& parent) {
        if (m_made.contains(parent))
            return m_made.value(parent);
        QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/staging-XXXXXX"));
        // mkdtemp makes the folder with mode 0700 under a name nobody else can have chosen.
        if (::mkdtemp(pattern.data()) == nullptr)
            // Backup then fails on this folder with the system's reason, naming it.
            return parent + QStringLiteral("/staging");
        const QString made = QFile::decodeName(pattern);
        m_made.insert(parent, made);
        return made;
    }

  private:
    QMap<QString, QString> m_made;
};

PrivateStaging& privateStaging() {
    static PrivateStaging staging;
    return staging;
}

LayoutInputs probeInputs() {
    LayoutInputs inputs;
    inputs.executableFolder = platform::executableFolder();
    inputs.executableFolderHoldsLists = isFolder(inputs.executableFolder + QLatin1Char('/') + kLists);
    inputs.executableFolderWritable = isWritable(inputs.executableFolder);
    inputs.sharedDataHoldsLists =
        isFolder(sharedDataFolder(inputs.executableFolder) + QLatin1Char('/') + kLists);
    inputs.currentFolder = QDir::currentPath();
    inputs.home = qEnvironmentVariable("HOME", QDir::homePath());
    inputs.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    inputs.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    inputs.xdgCacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    return inputs;
}

} // namespace

QString sharedDataFolder(const QString& executableFolder) {
    return QDir::cleanPath(executableFolder + QStringLiteral("/" ROMSWEEP_DATA_FROM_BIN));
}

LayoutChoice chooseLayout(const LayoutInputs& in) {
    LayoutChoice choice;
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
    const QString config =
        xdgFolder(in.xdgConfigHome, in.home, QStringLiteral(".config")) + QLatin1Char('/') + kProgramFolder;
    choice.layout = Layout::Installed;
    choice.where.lists = data + QLatin1Char('/') + kLists;
    choice.where.languages = data + QStringLiteral("/lang");
    choice.where.guard = data + QStringLiteral("/guard");
    choice.where.config = config + QStringLiteral("/config.ini");
    choice.where.log = config + QStringLiteral("/romsweep.log");
    choice.where.backups = xdgFolder(in.xdgDataHome, in.home, QStringLiteral(".local/share")) +
                           QLatin1Char('/') + kProgramFolder + QStringLiteral("/back");
    choice.stagingParent =
        xdgFolder(in.xdgCacheHome, in.home, QStringLiteral(".cache")) + QLatin1Char('/') + kProgramFolder;
    return choice;
}

Locations programLocations() {
    LayoutChoice choice = chooseLayout(probeInputs());
    if (choice.layout == Layout::Installed) {
        // Folders that cannot be made are reported by the command that writes into them.
        for (const QString& folder :
             {QFileInfo(choice.where.config).path(), choice.where.backups, choice.stagingParent})
            makeUserFolders(folder);
        choice.where.staging = privateStaging().in(choice.stagingParent);
    }
    return choice.where;
}

} // namespace commands
