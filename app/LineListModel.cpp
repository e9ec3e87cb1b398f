/*
 * Keeps the rows in a string list and brackets each change with the begin and end calls that
 * attached views rely on.
 */
#include "app/LineListModel.h"

void LineListModel::appendLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    const int first = int(m_lines.size());
    // The last row is inclusive: three lines added to ten are rows 10 to 12.
    beginInsertRows({}, first, first + int(lines.size()) - 1);
    m_lines.append(lines);
    endInsertRows();
}

void LineListModel::clear() {
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

int LineListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LineListModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole && index.isValid() && index.row() < m_lines.size())
        return m_lines.at(index.row());
    return {};
}
