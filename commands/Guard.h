#pragma once
// The guard for files other programs need. A program that links a library statically does not
// start without it, so a listed library that a program outside the ticked items links is
// protected: Delete keeps it unless the user asks for it to go too. The programs an item's own
// package builds do not count, so an item's private libraries go with it.
//
// The tables come from the platform's public link facts (data/write_library_users.py), in the
// folder Locations::guard names:
//   library-users.tsv   library (lower case) TAB package TAB plain names of its users there
//   item-packages.tsv   catalogue item (English name) TAB package
#include "commands/Locations.h"
#include "commands/Selection.h"
#include "platform/FileError.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace commands {

// The two tables, read once.
class LibraryUsers {
  public:
    // Reads both tables from `folder`. Throws platform::FileError naming the file and the
    // reason when one cannot be read or holds a line that is not a row of the table.
    static std::shared_ptr<const LibraryUsers> read(const QString& folder);

    // The packages the items in `items` come from; items without a public package add none.
    QSet<QString> packagesOf(const ItemSet& items) const;
    // Who links `library` (a file name, letter case ignored) outside `ownPackages`, in plain
    // words, each name once, applications first; empty when nobody else does.
    QStringList usersOutside(QStringView library, const QSet<QString>& ownPackages) const;

  private:
    struct Users {
        QString package;
        QStringList names;
    };
    QHash<QString, QList<Users>> m_libraries; // by lower-case library name
    QHash<QString, QString> m_itemPackages;   // by English catalogue name
};

struct ProtectedFile {
    QString path;         // the line as the removal list holds it
    QStringList neededBy; // who links it, in plain words
};

struct GuardReport {
    // The lines that name a protected library the firmware holds, in list order, each line
    // once.
    QList<ProtectedFile> files;
    // A table that could not be read: nothing is known about the lines.
    std::optional<platform::FileError> failure;
};

// The lines of `lines` (full paths) that name a library in the firmware's \sys\bin that a
// program outside the packages of `ticked` links, and that the firmware holds. Lines outside
// the firmware folder are not the guard's matter (Delete passes them over). The tables are read
// only when some line names a file in \sys\bin.
GuardReport findProtected(const Locations& where, const QStringList& lines, const ItemSet& ticked);

// "Camera, message editors, Chat", or the first `shown` names and `more` with %1 the number of
// the others.
QString describeUsers(const QStringList& neededBy, int shown = 6,
                      const QString& more = QStringLiteral("and %1 more"));

} // namespace commands
