#include "commands/ItemContents.h"

#include "catalogue/Catalogue.h"
#include "lists/Collect.h"
#include "platform/Strings.h"

#include <QSet>
#include <stdexcept>

namespace commands {

namespace {

// Gathers one item's files and stale lines, each once.
class ContentsBuilder {
  public:
    explicit ContentsBuilder(ItemContents& contents) : m_contents(contents) {}

    void addFile(const platform::FileStatus& status) {
        if (m_files.contains(status.path))
            return;
        m_files.insert(status.path);
        m_contents.files.append({status.path, status.isLink ? 0 : status.size});
    }
    void addStale(const QString& list, const QString& line) {
        if (m_stale.contains({list, line}))
            return;
        m_stale.insert({list, line});
        m_contents.stale.append({list, line});
    }

  private:
    ItemContents& m_contents;
    QSet<QString> m_files;
    QSet<std::pair<QString, QString>> m_stale;
};

} // namespace

qint64 totalBytes(const QList<FoundFile>& files) {
    qint64 total = 0;
    for (const FoundFile& file : files)
        total += file.bytes;
    return total;
}

qint64 ItemContents::bytes() const {
    return totalBytes(files);
}

ItemContentsReader::ItemContentsReader(const Locations& where)
    : m_where(where), m_collector(std::make_unique<lists::Collector>(where.firmware, lists::CollectTargets{},
                                                                     where.lists)) {}

ItemContentsReader::~ItemContentsReader() = default;

const QStringList& ItemContentsReader::languageCodes() {
    return m_collector->carriedLangCodes();
}

ItemContents ItemContentsReader::read(std::size_t item) {
    if (item >= catalogue::kCatalogue.size())
        throw std::out_of_range("no catalogue item with this index");
    const catalogue::CatalogueItem& entry = catalogue::kCatalogue[item];
    ItemContents contents;
    contents.item = item;
    ContentsBuilder builder(contents);
    platform::PathResolver& resolver = m_collector->resolver();
    try {
        const QString fixedList = lists::catalogueListPath(m_where.lists, entry.fixedList);
        const QStringList fixedLines = lists::readListFile(fixedList);
        contents.lines = fixedLines;
        for (const QString& line : fixedLines) {
            const auto status = resolver.status(m_collector->fullPath(line));
            if (!status)
                builder.addStale(fixedList, line);
            else if (status->isFile)
                builder.addFile(*status);
        }
        if (!catalogue::hasLangList(entry))
            return contents;
        const QStringList& codes = languageCodes();
        if (codes.isEmpty())
            return contents;
        const QString langList = lists::languageListPath(m_where.lists, platform::toQString(entry.langList));
        const QStringList langLines = lists::readListFile(langList);
        contents.lines += langLines;
        QList<bool> named(langLines.size(), false);
        for (const QString& code : codes) {
            const QString suffix = QStringLiteral(".r") + code;
            for (qsizetype i = 0; i < langLines.size(); ++i) {
                const auto status = resolver.status(m_collector->fullPath(langLines.at(i) + suffix));
                if (!status)
                    continue;
                named[i] = true;
                if (status->isFile)
                    builder.addFile(*status);
            }
        }
        for (qsizetype i = 0; i < langLines.size(); ++i)
            if (!named.at(i))
                builder.addStale(langList, langLines.at(i));
    } catch (const platform::FileError& error) {
        contents.failure = error;
    }
    return contents;
}

ItemContents itemContents(const Locations& where, std::size_t item) {
    ItemContentsReader reader(where);
    return reader.read(item);
}

} // namespace commands
