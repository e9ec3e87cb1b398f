#include "commands/Collect.h"

#include "catalogue/Catalogue.h"
#include "lists/Collect.h"
#include "lists/Estimate.h"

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
    platform::PathResolver resolver;
    for (qsizetype i = 0; i < memo3.size(); ++i) {
        ItemSize& item = report.items[slot[tags.at(i)]];
        ++item.entries;
        if (const auto size = lists::existingFileSize(memo3.at(i), resolver)) {
            item.bytes += double(*size);
            ++item.files;
            report.totalBytes += double(*size);
        }
    }
    return report;
}

} // namespace commands
