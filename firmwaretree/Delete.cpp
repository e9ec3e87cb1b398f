#include "firmwaretree/Delete.h"

#include "firmwaretree/RemoveFolder.h"
#include "platform/FileDescriptor.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/NativeName.h"
#include "platform/Paths.h"
#include "platform/StopRequest.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace firmwaretree {

namespace {

constexpr int kPathsShown = 5;

// Whether a file in the folded absolute folder `folder` (empty for "/") lies below `firmware`
// (also folded, absolute). The comparison ignores letter case like every other path test; the
// real-path check that follows tells apart folders that differ only in case.
bool liesBelow(QStringView folder, const QString& firmware) {
    if (firmware == QLatin1String("/"))
        return true;
    return folder.size() >= firmware.size() &&
           (folder.size() == firmware.size() || folder.at(firmware.size()) == u'/') &&
           platform::equalIgnoringCase(folder.first(firmware.size()), firmware);
}

bool lstatPath(const QString& nativePath, struct stat* info) {
    return ::lstat(QFile::encodeName(nativePath).constData(), info) == 0;
}

class Deleter {
  public:
    Deleter(const QString& firmwareFolder, DeleteMode mode)
        : m_mode(mode), m_currentFolder(QDir::currentPath()), m_given(firmwareFolder),
          m_firmware(fold(firmwareFolder)), m_realFirmware(platform::realPath(m_resolver.resolve(m_firmware))),
          m_rows(firmwareFolder, m_currentFolder) {}

    void deleteLine(const QString& line, DeleteReport& report) {
        const platform::RowFolders::Split row = m_rows.split(line);
        // Lines come folder by folder: the folder of the line before serves again.
        if (!row.sameFolder || !m_rowFolder) {
            m_rowBelow = liesBelow(row.folder, m_firmware);
            m_rowFolder = &folderOf(row.folder.isEmpty() ? QStringView(u"/") : row.folder);
        }
        if (!m_rowBelow || row.name.isEmpty()) {
            report.outside.append(line);
            return;
        }
        // Spelled as on disk, the common case: one unlink in the folder's real path. Once the
        // resolver has listed the folder, its listing answers instead, with no failed unlink
        // for a name in another letter case.
        Folder& folder = *m_rowFolder;
        if (!folder.listed && folder.resolvesSeen != m_resolves) { // only a look-up lists a folder
            folder.listed = m_resolver.knowsFolder(folder.asked);
            folder.resolvesSeen = m_resolves;
        }
        if (!folder.listed && !folder.real.isEmpty()) {
            if (!folder.inside) {
                report.outside.append(line);
                return;
            }
            if (removeFile(folder, row.name)) {
                report.deleted.append(line);
                return;
            }
            if (errno != ENOENT) { // a folder named as a file, no permission
                notDeleted(line, platform::systemReason(errno), report);
                return;
            }
        }
        // The folder's listing answers for the name: no path to join and resolve whole.
        if (folder.listed) {
            const platform::PathResolver::FoundIn in = m_resolver.resolveIn(folder.asked, row.name);
            if (in.known) {
                if (in.name.isEmpty())
                    return; // missing
                Folder& real = folderOf(in.folder);
                if (real.real.isEmpty() || !real.inside)
                    report.outside.append(line);
                else if (removeFile(real, in.name))
                    report.deleted.append(line);
                else if (errno != ENOENT)
                    notDeleted(line, platform::systemReason(errno), report);
                return;
            }
        }
        // Another letter case somewhere on the way, or missing.
        const Located found = locate(row.absolute());
        if (found.outside)
            report.outside.append(line);
        else if (!found.folder)
            return;
        else if (removeFile(*found.folder, found.name()))
            report.deleted.append(line);
        else if (errno != ENOENT)
            notDeleted(line, platform::systemReason(errno), report);
    }

    void removeFixedFolder(const FixedFolder& folder, DeleteReport& report) {
        const QString path = fold(platform::firmwarePath(
            m_firmware, QString::fromLatin1(folder.relative.data(), qsizetype(folder.relative.size()))));
        const Located found = locate(path);
        if (found.outside) {
            report.outside.append(path);
            return;
        }
        const QString target = found.folder ? platform::joinPath(found.folder->real, found.name().toString()) : QString();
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
    // A folder that lines name, as asked and as it really is.
    struct Folder {
        QString asked;
        QString real;                        // realpath(), empty when it cannot be resolved
        bool inside = false;                 // the real folder lies inside the real firmware folder
        bool listed = false;                 // the resolver answers for its names from a listing
        int resolvesSeen = -1;               // m_resolves when `listed` was last asked
        platform::FileDescriptor descriptor; // the real folder, open for unlinkat()
    };
    static constexpr int kOpenFolders = 128; // beyond these, files are removed by path

    static void notDeleted(const QString& path, const QString& reason, DeleteReport& report) {
        report.notDeleted.append(path);
        report.notDeletedReasons.append(reason);
    }

    // The folder holding the absolute `path`; *slash tells where its name starts.
    Folder& folderHolding(const QString& path, qsizetype* slash) {
        *slash = path.lastIndexOf(QLatin1Char('/'));
        return folderOf(QStringView(path).first(qMax<qsizetype>(*slash, 1)));
    }

    // The folder `path` names, resolved once per command. Lines come grouped by folder, so the
    // last one answers most calls without a look-up.
    Folder& folderOf(QStringView path) {
        if (m_lastFolder && m_lastFolder->asked == path)
            return *m_lastFolder;
        const QString asked = path.toString();
        auto found = m_folders.find(asked);
        if (found == m_folders.end()) {
            auto folder = std::make_unique<Folder>();
            folder->asked = asked;
            folder->real = platform::realPath(asked);
            folder->inside = !m_realFirmware.isEmpty() && !folder->real.isEmpty() &&
                             platform::isWithin(folder->real, m_realFirmware);
            // Opened through the real path, so the unlink happens in the folder that was
            // checked even if a link on the way is changed meanwhile.
            if (folder->inside && m_openFolders < kOpenFolders) {
                folder->descriptor =
                    platform::FileDescriptor(::open(QFile::encodeName(folder->real).constData(),
                                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                m_openFolders += folder->descriptor.isOpen();
            }
            found = m_folders.emplace(asked, std::move(folder)).first;
        }
        m_lastFolder = found->second.get();
        return *m_lastFolder;
    }

    // unlink() of `name` in `folder`; in a dry run, whether unlink() would remove a file there,
    // with errno set as it would set it.
    bool removeFile(const Folder& folder, QStringView name) const {
        if (folder.descriptor.isOpen())
            return removeAt(folder.descriptor.get(), platform::NativeName(name).get());
        return removeAt(AT_FDCWD,
                        platform::NativeName(platform::joinPath(folder.real, name.toString())).get());
    }

    bool removeAt(int folder, const char* name) const {
        if (m_mode == DeleteMode::Delete)
            return ::unlinkat(folder, name, 0) == 0;
        struct stat info;
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        return true;
    }

    // The absolute form of a native path (lines and the firmware folder are used as given) with
    // '.' and '..' folded, against the current folder of the moment Delete started.
    QString fold(const QString& path) const {
        return platform::cleanNative(
            path.startsWith(QLatin1Char('/')) ? path : m_currentFolder + QLatin1Char('/') + path);
    }

    // The existing object that `absolute` names ignoring letter case: its folder, when that
    // lies inside the firmware folder, and its real name there. No folder when nothing is
    // there; `outside` when it exists but is reached from outside.
    struct Located {
        Folder* folder = nullptr;
        QString path; // its real path
        qsizetype slash = 0;
        bool outside = false;
        QStringView name() const { return QStringView(path).sliced(slash + 1); }
    };
    Located locate(const QString& absolute) {
        ++m_resolves;
        Located found;
        found.path = m_resolver.resolve(absolute);
        if (found.path.isEmpty())
            return found;
        Folder& folder = folderHolding(found.path, &found.slash);
        if (folder.real.isEmpty() || !folder.inside)
            return {nullptr, QString(), 0, true};
        found.folder = &folder;
        return found;
    }

    platform::PathResolver m_resolver;
    DeleteMode m_mode;
    QString m_currentFolder;
    QString m_given; // the firmware folder as given
    QString m_firmware;
    QString m_realFirmware;
    std::unordered_map<QString, std::unique_ptr<Folder>, platform::QStringHash> m_folders;
    Folder* m_lastFolder = nullptr;
    int m_resolves = 0; // look-ups made through m_resolver so far
    int m_openFolders = 0;
    platform::RowFolders m_rows;
    Folder* m_rowFolder = nullptr; // the folder of the last line
    bool m_rowBelow = false;       // the last line's folder is or lies in the firmware folder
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
    report.deleted.reserve(lines.size());
    Deleter deleter(firmwareFolder, mode);
    const int total = int(lines.size());
    for (int i = 0; i < total; ++i) {
        if (progress && i % 256 == 0)
            progress(i, total);
        if (platform::stopRequested()) {
            report.stopped = true;
            return report;
        }
        if (i + 1 < total)
            platform::prefetch(lines.at(i + 1));
        deleter.deleteLine(lines.at(i), report);
    }
    if (progress)
        progress(total, total);
    for (const FixedFolder& folder : kFixedFolders) {
        if (platform::stopRequested()) {
            report.stopped = true;
            return report;
        }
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

} // namespace firmwaretree
