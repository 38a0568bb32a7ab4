/*
 * Keeps lines and their done marks as two lists of equal length, so one row number indexes both.
 * update() is the only way in: it resets the list or reports single rows, and data() serves a mark
 * both as check state and as plain bool.
 */
#include "markedlinesmodel.h"

namespace kv::dbpatch {

MarkedLinesModel::MarkedLinesModel(QObject *parent) : QAbstractListModel(parent) {}

void MarkedLinesModel::update(const QStringList &lines, const QList<bool> &marks)
{
    // Fitting the marks to the number of lines keeps data() within m_marks: 3 lines with marks
    // {true} give {true, false, false}.
    QList<bool> next(lines.size(), false);
    for (int i = 0; i < lines.size() && i < marks.size(); ++i)
        next[i] = marks[i];
    if (lines != m_lines) {
        beginResetModel();
        m_lines = lines;
        m_marks = next;
        endResetModel();
        return;
    }
    // No reset is sent here, so a view keeps its selection and scroll position while marks change.
    for (int i = 0; i < next.size(); ++i) {
        if (next[i] == m_marks[i])
            continue;
        m_marks[i] = next[i];
        Q_EMIT dataChanged(index(i), index(i), {Qt::CheckStateRole, int(MarkedLineRole::Done)});
    }
}

int MarkedLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant MarkedLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_lines.at(index.row());
    case Qt::CheckStateRole:
        return m_marks.at(index.row()) ? Qt::Checked : Qt::Unchecked;
    case int(MarkedLineRole::Done):
        return m_marks.at(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags MarkedLinesModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace kv::dbpatch
