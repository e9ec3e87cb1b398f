/*
 * Keeps the lines of a list and the marks laid over them, and announces each change to the
 * attached views. Marks are looked up by line text, not by row, so they hold as lines are
 * appended, and equal lines share one mark. Clearing the lines drops the marks too.
 */
#include "app/LineListModel.h"

#include <QColor>

void LineListModel::appendLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    const int first = int(m_lines.size());
    // The last row is inclusive: 3 lines added to 10 announce rows 10 to 12. An empty block would
    // give a last row before the first, hence the early return.
    beginInsertRows({}, first, first + int(lines.size()) - 1);
    m_lines.append(lines);
    endInsertRows();
}

void LineListModel::clear() {
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    m_marks.clear();
    endResetModel();
}

void LineListModel::setMarks(QHash<QString, QString> tooltips) {
    if (tooltips.isEmpty() && m_marks.isEmpty())
        return;
    m_marks = std::move(tooltips);
    if (!m_lines.isEmpty())
        emit dataChanged(index(0), index(int(m_lines.size()) - 1),
                         {Qt::ToolTipRole, Qt::ForegroundRole, Qt::BackgroundRole});
}

bool LineListModel::isMarked(int row) const {
    return row >= 0 && row < m_lines.size() && m_marks.contains(m_lines.at(row));
}

int LineListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LineListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const QString& line = m_lines.at(index.row());
    if (role == Qt::DisplayRole)
        return line;
    if (m_marks.isEmpty() || !m_marks.contains(line))
        return {};
    switch (role) {
    case Qt::ToolTipRole:
        return m_marks.value(line);
    case Qt::ForegroundRole:
        return QColor(0x80, 0x00, 0x00); // the design's maroon
    case Qt::BackgroundRole:
        return QColor(0xff, 0xe4, 0xc4);
    default:
        return {};
    }
}
