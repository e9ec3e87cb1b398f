#pragma once
// The rows of the removal list. Lines arrive in blocks (a whole Add or Open at once) and go
// in with one insertion, so a list of a hundred thousand lines costs one repaint.
#include <QAbstractListModel>
#include <QStringList>

class LineListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    const QStringList& lines() const { return m_lines; }
    void appendLines(const QStringList& lines);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QStringList m_lines;
};
