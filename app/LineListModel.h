#pragma once
// The rows of the removal list. Lines arrive in blocks (a whole Add or Open at once) and go
// in with one insertion, so a list of a hundred thousand lines costs one repaint.
#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

class LineListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    const QStringList& lines() const { return m_lines; }
    void appendLines(const QStringList& lines);
    void clear();
    // Marks the lines that name files other programs need: each shows `tooltips`' text for it
    // on hover and stands out in colour. Replaces the marks set before.
    void setMarks(QHash<QString, QString> tooltips);
    bool isMarked(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QStringList m_lines;
    QHash<QString, QString> m_marks; // by line text
};
