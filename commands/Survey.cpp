/*
 * Compares a firmware's file tree with the catalogue's lists and groups the files of applications
 * that the lists do not name. surveyFirmware checks the folder and runs Survey, which reads the
 * lists, walks the tree and then matches the two, since matching needs both results. Files pass
 * between the steps as indices into the stored walk, and findings and read failures gather in the
 * caller's SurveyReport. writeApplicationLists can then turn the unknown applications into text
 * files, after liesInFirmware has ruled out a target inside the firmware.
 */
#include "commands/Survey.h"

#include "catalogue/Catalogue.h"
#include "commands/AppRegistration.h"
#include "platform/FileTree.h"
#include "platform/NativeName.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace commands {

namespace {

// Both folders must stay lower case and without a leading or trailing '/', as they are compared
// with lower-cased walk folders and joined into keys of the form keyOf makes.
const QString kRegistrations = QStringLiteral("private/10003a3f/apps");
const QString kImportedRegistrations = QStringLiteral("private/10003a3f/import/apps");

// A firmware-relative path as a key: '/' between components, no leading separator, lower case.
QString keyOf(const QString& path) {
    QString key = platform::toNative(path).toLower();
    qsizetype start = 0;
    while (start < key.size() && key.at(start) == QLatin1Char('/'))
        ++start;
    return key.mid(start);
}

// What kind of file in \resource\apps a name is, and its stem: the name without ".mif",
// ".mbm", ".rsc" or ".r<digits>"; an empty stem for any other file.
QString resourceStem(const QString& lowerName) {
    const qsizetype dot = lowerName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    const QStringView extension = QStringView(lowerName).sliced(dot + 1);
    bool known = extension == QLatin1String("mif") || extension == QLatin1String("mbm") ||
                 extension == QLatin1String("rsc");
    // At least one digit must follow the 'r': "r01" passes, while "r" and "r0x" do not. The bound
    // 0x80 keeps out non-ASCII digits, which isDigit accepts.
    if (!known && extension.size() >= 2 && extension.at(0) == QLatin1Char('r')) {
        known = true;
        for (QChar c : extension.sliced(1))
            known = known && c.isDigit() && c.unicode() < 0x80;
    }
    return known ? lowerName.left(dot) : QString();
}

struct Registered {
    QString name;                // the spelling of its first registration file
    QList<std::size_t> files;    // its registration files (indices into the walk), that one first
    bool known = false;          // a list names its executable or a registration
};

// The UID in the header of a registration file; nothing when it has none, is a link or cannot
// be read (then `failures` gets the reason).
std::optional<quint32> uidOfRegistration(const QString& path, QList<platform::FileError>& failures) {
    const platform::NativeName encoded(path);
    // O_NOFOLLOW makes the open fail with ELOOP on a link, which below counts as having no UID and
    // not as a failure. O_NONBLOCK keeps a pipe without a writer from blocking the open.
    const int file = ::open(encoded.get(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) {
        if (errno != ELOOP)
            failures.append(platform::FileError(path, platform::systemReason(errno)));
        return std::nullopt;
    }
    QByteArray header(16, '\0');
    qsizetype got = 0;
    // A read may return fewer bytes than asked, so the loop goes on until 16 bytes, end of file or
    // an error. A file shorter than that yields no UID and adds no failure.
    while (got < header.size()) {
        const ssize_t n = ::read(file, header.data() + got, std::size_t(header.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failures.append(platform::FileError(path, platform::systemReason(errno),
                                                QStringLiteral("Cannot read file")));
        if (n <= 0)
            break;
        got += n;
    }
    ::close(file);
    return got == header.size() ? registrationUid(header) : std::nullopt;
}

class Survey {
  public:
    // Keeps references to both arguments, so they must outlive the object. The root loses its
    // trailing separator because fullPath adds its own '/', and the results must match the cleaned
    // paths in m_namedFiles.
    Survey(const Locations& where, SurveyReport& report)
        : m_where(where), m_report(report),
          m_root(platform::trimTrailingSeparators(platform::cleanNative(platform::toNative(where.firmware)))) {}

    void run() {
        readItems();
        walk();
        findApplications();
    }

  private:
    void readItems() {
        ItemContentsReader reader(m_where);
        m_report.languages = reader.languageCodes();
        for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i) {
            ItemContents contents = reader.read(i);
            // A failed list does not stop the survey: the failure is copied to the report, and
            // whatever lines and files the reader did return still count as named.
            if (contents.failure)
                m_report.failures.append(*contents.failure);
            for (const QString& line : contents.lines)
                m_namedLines.insert(keyOf(line));
            for (const FoundFile& file : contents.files)
                m_namedFiles.insert(platform::cleanNative(file.path));
            m_report.items.append(std::move(contents));
        }
    }

    void walk() {
        m_walk = platform::walkTree(m_root);
        m_report.failures += m_walk.failures;
        for (const platform::TreeFile& file : m_walk.files) {
            if (!file.isLink) {
                ++m_report.files;
                m_report.bytes += file.size;
            }
        }
    }

    QString fullPath(std::size_t index) const {
        return m_root + QLatin1Char('/') + m_walk.files[index].relative;
    }

    // Sorts the walk's files into the folders an application's files lie in.
    void indexFolders() {
        for (std::size_t i = 0; i < m_walk.files.size(); ++i) {
            const QString lower = m_walk.files[i].relative.toLower();
            const qsizetype slash = lower.lastIndexOf(QLatin1Char('/'));
            if (slash < 0)
                continue;
            const QStringView folder = QStringView(lower).first(slash);
            const QString name = lower.mid(slash + 1);
            if (folder == kRegistrations || folder == kImportedRegistrations) {
                const QString registered = registeredName(m_walk.files[i].relative.mid(slash + 1));
                if (!registered.isEmpty()) {
                    // Named after the first of its registrations by path, whatever order the
                    // folders list in.
                    Registered& app = m_registered[registered.toLower()];
                    // Prepending a smaller path keeps the first entry the smallest:
                    // "private/10003a3f/apps/x_reg.rsc" goes before
                    // "private/10003a3f/import/apps/x_reg.rsc" because 'a' sorts before 'i'.
                    if (app.files.isEmpty() || m_walk.files[i].relative < m_walk.files[app.files.first()].relative) {
                        app.name = registered;
                        app.files.prepend(i);
                    } else {
                        app.files.append(i);
                    }
                }
            }
            if (folder == QLatin1String("sys/bin")) {
                m_programs[name].append(i);
            } else if (folder == QLatin1String("resource/apps")) {
                const QString stem = resourceStem(name);
                if (!stem.isEmpty())
                    m_resources.append({stem, i});
            } else if (folder.startsWith(QLatin1String("private/"))) {
                // Index 8 is just past "private/". For "private/10003a3f/import/apps" the next '/'
                // is at 16, giving the 8 characters "10003a3f"; with no further '/', the length -1
                // takes the rest.
                const qsizetype end = folder.indexOf(QLatin1Char('/'), 8);
                m_private[folder.mid(8, end < 0 ? -1 : end - 8).toString()].append(i);
            }
        }
    }

    // The registered application a resource of this stem belongs to: the longest registered
    // name that is the stem or the stem's start up to an '_'.
    const QString* ownerOf(const QString& stem) const {
        // For the stem "a_b_c" this tries "a_b_c", "a_b" and "a" in turn, so the longest name
        // wins. It ends when no '_' is left or the last one is the first character. The returned
        // pointer is to a key inside m_registered and holds only while that map is unchanged.
        for (qsizetype end = stem.size(); end > 0; end = stem.lastIndexOf(QLatin1Char('_'), end - 1)) {
            const auto found = m_registered.find(stem.left(end));
            if (found != m_registered.end())
                return &found.key();
        }
        return nullptr;
    }

    void findApplications() {
        indexFolders();
        for (auto app = m_registered.begin(); app != m_registered.end(); ++app) {
            const QString& key = app.key();
            // One matching list line is enough, whether or not it finds a file, because
            // m_namedLines holds stale lines too.
            app->known = m_namedLines.contains(QStringLiteral("sys/bin/") + key + QStringLiteral(".exe")) ||
                         m_namedLines.contains(kRegistrations + QLatin1Char('/') + key + QStringLiteral("_reg.rsc")) ||
                         m_namedLines.contains(kImportedRegistrations + QLatin1Char('/') + key +
                                               QStringLiteral("_reg.rsc"));
        }
        // Resources go to their owner, read once for all applications.
        QHash<QString, QList<std::size_t>> resourcesOf;
        // Owners include known applications, so a resource "foo_bar_1.mif" goes to a known
        // "foo_bar" and is not reported under an unknown "foo". This needs the complete
        // m_registered, which is why indexFolders only collects the stems.
        for (const auto& [stem, index] : m_resources)
            if (const QString* owner = ownerOf(stem))
                resourcesOf[*owner].append(index);

        // In name order, so a file two applications could claim always goes to the same one.
        QStringList names = m_registered.keys();
        names.sort();
        // Stops a file from being reported twice: two unknown applications with the same UID share
        // one private folder, and the first in name order takes its files.
        QSet<std::size_t> claimed;
        for (const QString& key : names) {
            const Registered* app = &m_registered[key];
            if (app->known)
                continue;
            ApplicationFiles found;
            found.name = app->name;
            QList<std::size_t> files = app->files;
            files += m_programs.value(key + QStringLiteral(".exe"));
            files += resourcesOf.value(key);
            for (std::size_t registration : app->files) {
                if (found.uid)
                    break;
                found.uid = uidOfRegistration(fullPath(registration), m_report.failures);
            }
            // The name is only a fallback; a UID found in a registration header takes precedence.
            if (!found.uid)
                found.uid = uidInName(app->name);
            if (found.uid)
                files += m_private.value(uidFolderName(*found.uid));
            for (std::size_t index : files) {
                const QString path = fullPath(index);
                if (claimed.contains(index) || m_namedFiles.contains(path))
                    continue;
                claimed.insert(index);
                const platform::TreeFile& file = m_walk.files[index];
                found.files.append({path, file.isLink ? 0 : file.size});
            }
            std::sort(found.files.begin(), found.files.end(),
                      [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
            // Added even when all its files were already claimed or named, so an entry can have an
            // empty file list.
            m_report.unknownApplications.append(std::move(found));
        }
        std::sort(m_report.unknownApplications.begin(), m_report.unknownApplications.end(),
                  [](const ApplicationFiles& a, const ApplicationFiles& b) {
                      if (a.bytes() != b.bytes())
                          return a.bytes() > b.bytes();
                      return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                  });
    }

    const Locations& m_where;
    SurveyReport& m_report;
    QString m_root;
    // The indices kept in the members below point into its files, so it must not change once
    // indexFolders has run.
    platform::TreeWalk m_walk;
    QSet<QString> m_namedLines; // keys of every list line
    QSet<QString> m_namedFiles; // full paths of every file a list finds
    QHash<QString, Registered> m_registered;           // by lower-case name
    QHash<QString, QList<std::size_t>> m_programs;     // \sys\bin by lower-case name
    QList<std::pair<QString, std::size_t>> m_resources; // \resource\apps by stem
    QHash<QString, QList<std::size_t>> m_private;      // \private\<folder>\... by lower-case folder
};

// `path` with its longest existing start resolved through links; the rest appended as given.
QString resolvedAsFarAsItExists(const QString& path) {
    // Cuts one component at a time off the end until realPath succeeds. For "/data/new/lists",
    // where "/data" links to "/mnt/d" and "new" does not exist, two cuts leave "/data" with the
    // rest "new/lists", and the result is "/mnt/d/new/lists".
    QString existing = platform::absoluteNative(path);
    QString rest;
    for (;;) {
        const QString real = platform::realPath(existing);
        if (!real.isEmpty())
            return rest.isEmpty() ? real : platform::cleanNative(real + QLatin1Char('/') + rest);
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return platform::absoluteNative(path);
        rest = rest.isEmpty() ? existing.mid(slash + 1) : existing.mid(slash + 1) + QLatin1Char('/') + rest;
        // A slash at index 0 means the parent is the root itself, which left(0) would turn into an
        // empty path.
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

} // namespace

qint64 ApplicationFiles::bytes() const {
    return totalBytes(files);
}

SurveyReport surveyFirmware(const Locations& where) {
    SurveyReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware != FirmwareCheck::Usable)
        return report;
    Survey(where, report).run();
    return report;
}

bool liesInFirmware(const QString& folder, const QString& firmware) {
    const QString realFirmware = platform::realPath(platform::toNative(firmware));
    if (realFirmware.isEmpty())
        return false;
    // The folder may not exist yet, so its existing part is resolved; otherwise a link on the way
    // that leads into the firmware would go unnoticed.
    return platform::isWithin(resolvedAsFarAsItExists(platform::toNative(folder)), realFirmware);
}

ListWriteReport writeApplicationLists(const QString& folder, const QString& firmware,
                                      const QList<ApplicationFiles>& applications) {
    ListWriteReport report;
    const QString target = platform::absoluteNative(folder);
    // This test comes before mkpath, so a refused folder is not created either.
    if (liesInFirmware(target, firmware)) {
        report.failures.append(platform::FileError(
            target, QStringLiteral("The folder lies inside the firmware, which the survey never writes to."),
            QStringLiteral("Cannot write lists")));
        return report;
    }
    if (!applications.isEmpty() && !QDir().mkpath(target)) {
        report.failures.append(platform::FileError(target, QStringLiteral("The folder cannot be created."),
                                                   QStringLiteral("Cannot create folder")));
        return report;
    }
    for (const ApplicationFiles& application : applications) {
        const QString path = target + QLatin1Char('/') + application.name + QStringLiteral(".txt");
        QStringList lines;
        for (const FoundFile& file : application.files)
            lines.append(file.path);
        // Caught per list, so one that cannot be written, for example because its file already
        // exists, leaves the remaining lists to be tried.
        try {
            platform::writeNewAnsiLines(path, lines);
            report.written.append(path);
        } catch (const platform::FileError& error) {
            report.failures.append(error);
        }
    }
    return report;
}

} // namespace commands
