/*
 * Translates between the cells of a grid and the filter rows behind FilterPageModel. data()
 * fetches the row from the page on each call, while setData() fetches it, changes one member and
 * writes the whole row back. In both directions editorKind decides which roles a column answers.
 * There are no rows until reload() has run, and it must run again when the page's field texts
 * change, because those are kept here.
 */
#include "filterrowsmodel.h"

namespace kv::status {

using namespace filterroles;

// The page is held by reference and must outlive the model. `contacts` only selects the caption of
// the field column.
FilterRowsModel::FilterRowsModel(FilterPageModel &page, bool contacts, QObject *parent)
    : QAbstractTableModel(parent), m_page(page), m_contacts(contacts)
{
}

// The position in this list is the number held in FilterRow::op, so 6 shows "Contains". Reordering
// the texts would give existing rows another meaning.
QStringList FilterRowsModel::operatorTexts()
{
    return {QStringLiteral("Equals"), QStringLiteral("Not Equal to"), QStringLiteral(">"), QStringLiteral(">="),
            QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("Contains"), QStringLiteral("Begins With")};
}

QStringList FilterRowsModel::andOrTexts() { return {QStringLiteral("And"), QStringLiteral("Or")}; }

void FilterRowsModel::reload()
{
    // Setting m_loaded can change the row count from 0 to the page's count, so it has to happen
    // inside the reset.
    beginResetModel();
    m_loaded = true;
    m_fields = m_page.fieldTexts();
    endResetModel();
    m_andOrVisible = m_page.andOrVisible();
    // Sent on every reload, changed or not, so that a view just connected gets the current state.
    Q_EMIT andOrVisibleChanged(m_andOrVisible);
}

// Cells have no children, so a valid parent has no rows.
int FilterRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() || !m_loaded ? 0 : m_page.rowCount(); }

int FilterRowsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QStringList FilterRowsModel::choices(int column) const
{
    switch (column) {
    case Field:
        return m_fields;
    case Operation:
        return operatorTexts();
    case AndOr:
        return andOrTexts();
    default:
        return {};
    }
}

QVariant FilterRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FilterRow row = m_page.row(index.row());
    const int column = index.column();
    if (role == ChoicesRole)
        return choices(column);
    if (role == MaxLengthRole)
        return column == Value ? 255 : QVariant();
    switch (editorKind(column)) {
    case EditorKind::Check: {
        const bool on = column == Use ? row.useRow : column == OpenParen ? row.openParen : row.closeParen;
        if (role == Qt::CheckStateRole)
            return on ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return on;
        return {};
    }
    case EditorKind::Text:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return row.value;
        return {};
    case EditorKind::Choice: {
        const int chosen = column == Field ? row.field : column == Operation ? row.op : row.andOr;
        if (role == Qt::EditRole)
            return chosen;
        // A choice of -1 lies outside the list, and value() then gives an empty string, so the
        // cell is blank.
        if (role == Qt::DisplayRole)
            return choices(column).value(chosen);
        return {};
    }
    }
    return {};
}

bool FilterRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    FilterRow row = m_page.row(index.row());
    const int column = index.column();
    switch (editorKind(column)) {
    case EditorKind::Check: {
        if (role != Qt::CheckStateRole && role != Qt::EditRole)
            return false;
        // The check role carries a Qt::CheckState and the edit role a plain bool. A partly checked
        // state counts as off.
        const bool on = role == Qt::CheckStateRole ? value.value<Qt::CheckState>() == Qt::Checked : value.toBool();
        (column == Use ? row.useRow : column == OpenParen ? row.openParen : row.closeParen) = on;
        break;
    }
    case EditorKind::Text:
        if (role != Qt::EditRole)
            return false;
        row.value = value.toString();
        break;
    case EditorKind::Choice:
        if (role != Qt::EditRole)
            return false;
        (column == Field ? row.field : column == Operation ? row.op : row.andOr) = value.toInt();
        break;
    }
    // The page adds the row itself inside writeRow, but views must be told before it happens. That
    // is why writeAddsRow is asked first. With 3 rows, the new one is announced at index 3,
    // directly after the last.
    const int before = rowCount();
    const bool adds = m_page.writeAddsRow(index.row(), row);
    if (adds)
        beginInsertRows(QModelIndex(), before, before);
    m_page.writeRow(index.row(), row);
    if (adds)
        endInsertRows();
    // The whole row is reported, not just the edited cell, so views read all its columns again.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    // Both values are bools and differ here, so negating the remembered one makes it equal to the
    // page's.
    if (m_page.andOrVisible() != m_andOrVisible) {
        m_andOrVisible = !m_andOrVisible;
        Q_EMIT andOrVisibleChanged(m_andOrVisible);
    }
    return true;
}

QVariant FilterRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Use:
        return QStringLiteral("Use");
    case OpenParen:
        return QStringLiteral("(");
    case Field:
        return m_contacts ? QStringLiteral("Contact Field") : QStringLiteral("Inquiry Field");
    case Operation:
        return QStringLiteral("Operation");
    case Value:
        return QStringLiteral("Value");
    case CloseParen:
        return QStringLiteral(")");
    case AndOr:
        return QStringLiteral("And/Or");
    default:
        return {};
    }
}

Qt::ItemFlags FilterRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsEditable;
    if (editorKind(index.column()) == EditorKind::Check)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace kv::status
