#pragma once
// What one catalogue item amounts to in a given firmware: the files its lists find there, and
// the list lines that find nothing (stale lines, left behind by another model or release).
// The lines are expanded as Add expands them (fixed list, then the language list over the
// codes the firmware carries) and resolved with letter case ignored, as every command does.
#include "commands/Locations.h"
#include "platform/FileError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <optional>

namespace lists {
class Collector;
}

namespace commands {

struct FoundFile {
    QString path;     // full path in its real spelling, native ('/')
    qint64 bytes = 0; // 0 for a symbolic link: deleting it frees nothing
};

// The bytes of the files together.
qint64 totalBytes(const QList<FoundFile>& files);

struct StaleLine {
    QString list; // the list file, as read (below the lists folder)
    QString line; // the line as the list holds it, firmware-relative with its leading '\'
};

struct ItemContents {
    std::size_t item = 0; // catalogue index
    // Each file once, in list order (fixed list, then the language entries by code). A line
    // naming a folder is neither a file nor stale.
    QList<FoundFile> files;
    // Lines that name nothing in this firmware, in list order, each once. A language line is
    // stale when it names nothing for every code the firmware carries; when the firmware
    // carries no code, the language list is not read (as Add does not), so none of its lines
    // is judged.
    QList<StaleLine> stale;
    // Every line the item's lists gave, firmware-relative as written (language lines without
    // a code), fixed list first.
    QStringList lines;
    // A list file that could not be read: the item's contents up to that list stand.
    std::optional<platform::FileError> failure;

    qint64 bytes() const;
};

// Reads the contents of items in one firmware. One reader serves one command: the language
// codes are probed once and folder listings are shared between the items it reads.
class ItemContentsReader {
  public:
    explicit ItemContentsReader(const Locations& where);
    ~ItemContentsReader();
    ItemContentsReader(const ItemContentsReader&) = delete;
    ItemContentsReader& operator=(const ItemContentsReader&) = delete;

    // The codes whose avkon resource the firmware holds, in table order.
    const QStringList& languageCodes();
    // `item` is a catalogue index.
    ItemContents read(std::size_t item);

  private:
    Locations m_where;
    std::unique_ptr<lists::Collector> m_collector;
};

// The contents of one item in `where.firmware` (the item window asks this).
ItemContents itemContents(const Locations& where, std::size_t item);

} // namespace commands
