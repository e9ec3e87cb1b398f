#include "commands/Collect.h"

#include "catalogue/Catalogue.h"
#include "lists/Collect.h"
#include "lists/Estimate.h"

#include <QThread>
#include <algorithm>
#include <thread>
#include <vector>

namespace commands {

namespace {

// Runs a walk in `mode` into `target` and says which item each entry came from. A list that
// cannot be read ends the walk; the entries gathered before it keep their tags, those of the
// item it stopped in carry that item.
QList<std::size_t> collectTagged(const Locations& where, const catalogue::Selection& selection,
                                 lists::CollectMode mode, QStringList& target,
                                 std::optional<platform::FileError>& failure) {
    QList<std::size_t> tags;
    std::size_t next = 0; // catalogue index from which the item being walked is searched
    auto tagUpTo = [&](std::size_t item) {
        while (tags.size() < target.size())
            tags.append(item);
    };
    lists::CollectTargets targets;
    (mode == lists::cmList ? targets.listBox1 : targets.memo3) = &target;
    targets.itemCollected = [&](std::size_t item) {
        tagUpTo(item);
        next = item + 1;
    };
    lists::Collector collector(where.firmware, targets, where.lists);
    try {
        collector.CollectSelected(selection, mode);
    } catch (const platform::FileError& error) {
        failure = error;
        while (next < catalogue::kCatalogue.size() &&
               !selection.isTicked(catalogue::kCatalogue[next].checkBox))
            ++next;
        tagUpTo(next);
    }
    return tags;
}

// The size of every entry's file (nothing for an entry that names no regular file). A long
// list is measured in slices on several threads, each with its own resolver: the time goes into
// one stat per file, and the system answers stats in parallel. Listings are shared through the
// resolvers' cache.
std::vector<std::optional<qint64>> measureEntries(const QStringList& entries, const QString& firmware) {
    constexpr qsizetype kEntriesPerThread = 2048;
    const qsizetype total = entries.size();
    const qsizetype threads = std::clamp<qsizetype>(total / kEntriesPerThread, 1,
                                                    std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 4));
    std::vector<std::optional<qint64>> sizes(static_cast<std::size_t>(total));
    auto measure = [&](qsizetype slice) {
        platform::PathResolver resolver;
        const QString root = resolver.resolve(firmware);
        const qsizetype end = total * (slice + 1) / threads;
        for (qsizetype i = total * slice / threads; i < end; ++i)
            sizes[std::size_t(i)] = lists::existingFileSize(entries.at(i), resolver, root);
    };
    std::vector<std::thread> helpers;
    for (qsizetype slice = 1; slice < threads; ++slice)
        helpers.emplace_back(measure, slice);
    measure(0);
    for (std::thread& helper : helpers)
        helper.join();
    return sizes;
}

} // namespace

QStringList CollectReport::paths() const {
    QStringList result;
    result.reserve(entries.size());
    for (const ListEntry& entry : entries)
        result.append(entry.path);
    return result;
}

CollectReport collectSelected(const Locations& where, const catalogue::Selection& selection) {
    CollectReport report;
    QStringList rows;
    const QList<std::size_t> tags = collectTagged(where, selection, lists::cmList, rows, report.failure);
    report.entries.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        report.entries.append({rows.at(i), tags.at(i)});
    return report;
}

QString MeasureReport::megabytes(const QString& decimalPoint) const {
    return lists::formatMegabytes(totalBytes / 1024 / 1024, decimalPoint);
}

MeasureReport measureSelected(const Locations& where, const catalogue::Selection& selection) {
    MeasureReport report;
    report.firmware = checkFirmwareFolder(where.firmware);
    if (report.firmware != FirmwareCheck::Usable)
        return report;
    QStringList& memo3 = report.entries;
    const QList<std::size_t> tags = collectTagged(where, selection, lists::cmMeasure, memo3, report.failure);
    if (report.failure)
        return report;
    std::array<qsizetype, catalogue::kCatalogue.size()> slot{};
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i) {
        if (selection.isTicked(catalogue::kCatalogue[i].checkBox)) {
            slot[i] = report.items.size();
            report.items.append(ItemSize{i});
        }
    }
    const std::vector<std::optional<qint64>> sizes = measureEntries(memo3, where.firmware);
    for (qsizetype i = 0; i < memo3.size(); ++i) {
        ItemSize& item = report.items[slot[tags.at(i)]];
        ++item.entries;
        if (const auto& size = sizes[std::size_t(i)]) {
            item.bytes += double(*size);
            ++item.files;
            report.totalBytes += double(*size);
        }
    }
    return report;
}

} // namespace commands
