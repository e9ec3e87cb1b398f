#include "ops/Delete.h"

#include "ops/RemoveFolder.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ops {

namespace {

constexpr int kPathsShown = 5;

// Whether the folded absolute path `path` lies below `folder` (also folded, absolute). The
// comparison ignores letter case like every other path test; the real-path check that follows
// tells apart folders that differ only in case.
bool liesBelow(const QString& path, const QString& folder) {
    return platform::isWithin(path, folder, Qt::CaseInsensitive) &&
           path.compare(folder, Qt::CaseInsensitive) != 0;
}

bool lstatPath(const QString& nativePath, struct stat* info) {
    return ::lstat(QFile::encodeName(nativePath).constData(), info) == 0;
}

void splitLast(const QString& path, QString* parent, QString* name) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    *parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    *name = path.mid(slash + 1);
}

class Deleter {
  public:
    Deleter(const QString& firmwareFolder, DeleteMode mode)
        : m_mode(mode), m_currentFolder(QDir::currentPath()), m_firmware(fold(firmwareFolder)),
          m_realFirmware(platform::realPath(m_resolver.resolve(m_firmware))) {}

    void deleteLine(const QString& line, DeleteReport& report) {
        const QString absolute = fold(line);
        if (!liesBelow(absolute, m_firmware)) {
            report.outside.append(line);
            return;
        }
        // Spelled as on disk, the common case: one unlink through the folder's real path. Once
        // the resolver has listed the folder, its listing answers instead, with no failed
        // unlink for a name in another letter case.
        QString parent, name;
        splitLast(absolute, &parent, &name);
        const QString realParent = m_resolver.knowsFolder(parent) ? QString() : realFolder(parent);
        if (!realParent.isEmpty()) {
            if (!platform::isWithin(realParent, m_realFirmware)) {
                report.outside.append(line);
                return;
            }
            if (removeFile(platform::joinPath(realParent, name))) {
                report.deleted.append(line);
                return;
            }
            if (errno != ENOENT) { // a folder named as a file, no permission
                notDeleted(line, platform::systemReason(errno), report);
                return;
            }
        }
        // Another letter case somewhere on the way, or missing.
        bool outside = false;
        const QString target = locate(absolute, &outside);
        if (outside)
            report.outside.append(line);
        else if (target.isEmpty())
            return;
        else if (removeFile(target))
            report.deleted.append(line);
        else if (errno != ENOENT)
            notDeleted(line, platform::systemReason(errno), report);
    }

    void removeFixedFolder(const FixedFolder& folder, DeleteReport& report) {
        const QString path =
            fold(m_firmware + QString::fromLatin1(folder.relative.data(), qsizetype(folder.relative.size())));
        bool outside = false;
        const QString target = locate(path, &outside);
        if (outside) {
            report.outside.append(path);
            return;
        }
        struct stat info;
        if (target.isEmpty() || !lstatPath(target, &info))
            return; // a missing folder is no failure
        if (m_mode == DeleteMode::DryRun || RemoveFolder(target)) {
            report.removedFolders.append(target);
        } else {
            notDeleted(path, QStringLiteral("the folder could not be removed whole"), report);
        }
    }

  private:
    static void notDeleted(const QString& path, const QString& reason, DeleteReport& report) {
        report.notDeleted.append(path);
        report.notDeletedReasons.append(reason);
    }

    // unlink(); in a dry run, whether unlink() would remove a file there, with errno set as it
    // would set it.
    bool removeFile(const QString& path) const {
        const QByteArray name = QFile::encodeName(path);
        if (m_mode == DeleteMode::Delete)
            return ::unlink(name.constData()) == 0;
        struct stat info;
        if (::lstat(name.constData(), &info) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        return true;
    }

    // The absolute native form with '.' and '..' folded, against the current folder of the
    // moment Delete started.
    QString fold(const QString& path) const {
        const QString native = platform::toNative(path);
        return QDir::cleanPath(
            native.startsWith(QLatin1Char('/')) ? native : m_currentFolder + QLatin1Char('/') + native);
    }

    // realpath() of a folder, once per folder and command; empty when it cannot be resolved.
    QString realFolder(const QString& folder) {
        auto found = m_realFolders.constFind(folder);
        if (found == m_realFolders.constEnd())
            found = m_realFolders.insert(folder, platform::realPath(folder));
        return found.value();
    }

    // The path, through its folder's real path, of the existing object that `absolute` names
    // ignoring letter case, when that folder lies inside the firmware folder. Empty when
    // nothing is there; sets *outside when it exists but is reached from outside.
    QString locate(const QString& absolute, bool* outside) {
        *outside = false;
        const QString actual = m_resolver.resolve(absolute);
        if (actual.isEmpty())
            return {};
        QString parent, name;
        splitLast(actual, &parent, &name);
        const QString realParent = realFolder(parent);
        if (m_realFirmware.isEmpty() || realParent.isEmpty() ||
            !platform::isWithin(realParent, m_realFirmware)) {
            *outside = true;
            return {};
        }
        return platform::joinPath(realParent, name);
    }

    platform::PathResolver m_resolver;
    DeleteMode m_mode;
    QString m_currentFolder;
    QString m_firmware;
    QString m_realFirmware;
    QHash<QString, QString> m_realFolders;
};

void appendGroup(QString& text, const QStringList& paths, const QString& heading) {
    text += QStringLiteral("\n\n") + heading;
    for (qsizetype i = 0; i < paths.size() && i < kPathsShown; ++i)
        text += QLatin1Char('\n') + paths.at(i);
    if (paths.size() > kPathsShown)
        text += QStringLiteral("\n... and %1 more").arg(paths.size() - kPathsShown);
}

} // namespace

bool removedWith(const FixedFolder& folder, const catalogue::Selection& selection) {
    return selection.isTicked(folder.checkBox) &&
           (folder.alsoCheckBox == 0 || selection.isTicked(folder.alsoCheckBox));
}

bool backedUpWith(const FixedFolder& folder, int checkBox, const catalogue::Selection& selection) {
    if (!selection.isTicked(folder.checkBox))
        return false;
    if (folder.alsoCheckBox != 0 && selection.isTicked(folder.alsoCheckBox))
        return checkBox == folder.alsoCheckBox;
    return checkBox == folder.checkBox;
}

DeleteReport DeleteListed(const QStringList& lines, const QString& firmwareFolder,
                          const catalogue::Selection& selection, DeleteMode mode,
                          const DeleteProgress& progress) {
    DeleteReport report;
    Deleter deleter(firmwareFolder, mode);
    const int total = int(lines.size());
    for (int i = 0; i < total; ++i) {
        if (progress && i % 256 == 0)
            progress(i, total);
        deleter.deleteLine(lines.at(i), report);
    }
    if (progress)
        progress(total, total);
    for (const FixedFolder& folder : kFixedFolders) {
        if (removedWith(folder, selection))
            deleter.removeFixedFolder(folder, report);
    }
    return report;
}

QString describeFailures(const DeleteReport& report, const QString& doneText, const QString& firmwareFolder) {
    QString text = doneText;
    if (!report.notDeleted.isEmpty()) {
        const qsizetype n = report.notDeleted.size();
        appendGroup(text, report.notDeleted,
                    n == 1 ? QStringLiteral("1 entry could not be deleted:")
                           : QStringLiteral("%1 entries could not be deleted:").arg(n));
    }
    if (!report.outside.isEmpty()) {
        const qsizetype n = report.outside.size();
        const QString where = QStringLiteral("outside the firmware folder \"%1\"").arg(firmwareFolder);
        appendGroup(text, report.outside,
                    n == 1 ? QStringLiteral("1 entry was passed over as it lies %1:").arg(where)
                           : QStringLiteral("%1 entries were passed over as they lie %2:").arg(n).arg(where));
    }
    return text.trimmed();
}

} // namespace ops
