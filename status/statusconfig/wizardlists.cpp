/*
 * Backs three wizard pages with item models. FieldChooser keeps two string lists in memory: load
 * fills them, the move methods take a row's text out of one and add it to the other, and
 * displayed() hands back the result, so a move leaves the settings alone. TemplateFieldsModel
 * works the other way: load builds its rows through loadTemplateFields, and setData writes an edit
 * straight back through setTemplateFieldValue. OverviewLinesModel shows the lines it was last
 * given and turns a leading marker into a heading role.
 */
#include "wizardlists.h"

namespace kv::status {

namespace {
// Removes a row and answers its text.
QString take(QStringListModel &model, int row)
{
    // Read before the removal, after which this row number belongs to the next entry.
    const QString text = model.index(row).data().toString();
    model.removeRows(row, 1);
    return text;
}

void append(QStringListModel &model, const QString &text)
{
    // insertRows makes blank rows, so attached views see an empty row first and its text right
    // after.
    const int row = model.rowCount();
    model.insertRows(row, 1);
    model.setData(model.index(row), text);
}

// The plain case-sensitive order of the available list.
void sortAvailable(QStringListModel &model)
{
    // QString's own order goes by character code: "Zip" comes before "address".
    QStringList list = model.stringList();
    std::stable_sort(list.begin(), list.end());
    // Setting the list resets the model, which costs attached views their selection, so it is
    // skipped when the order already holds.
    if (list != model.stringList())
        model.setStringList(list);
}
} // namespace

FieldChooser::FieldChooser() = default;

void FieldChooser::load(const DetailFieldLists &lists)
{
    m_available.setStringList(lists.available);
    m_display.setStringList(lists.display);
}

int FieldChooser::moveRight(int availableRow)
{
    if (availableRow < 0 || availableRow >= m_available.rowCount())
        return -1;
    append(m_display, take(m_available, availableRow));
    return m_display.rowCount() - 1;
}

int FieldChooser::moveLeft(int displayRow)
{
    if (displayRow < 0 || displayRow >= m_display.rowCount())
        return -1;
    const QString field = take(m_display, displayRow);
    append(m_available, field);
    sortAvailable(m_available);
    // Sorting may have moved the field away from the end, so its row is looked up by text; among
    // equal texts the first one is answered.
    return int(m_available.stringList().indexOf(field));
}

void FieldChooser::moveAllRight()
{
    m_display.setStringList(m_display.stringList() + m_available.stringList());
    m_available.setStringList({});
}

void FieldChooser::moveAllLeft()
{
    m_available.setStringList(m_available.stringList() + m_display.stringList());
    m_display.setStringList({});
    sortAvailable(m_available);
}

int FieldChooser::moveInDisplay(int row, int delta)
{
    const int to = row + delta;
    if (row < 0 || row >= m_display.rowCount() || to < 0 || to >= m_display.rowCount())
        return -1;
    // Qt takes the destination as the row to insert before, numbered as it was before the move.
    // Row 1 going down to 2 therefore passes 3, as 2 would mean its own place; going up needs no
    // such shift.
    m_display.moveRows(QModelIndex(), row, 1, QModelIndex(), delta > 0 ? to + 1 : to);
    return to;
}

TemplateFieldsModel::TemplateFieldsModel(TQualifyEditors &editors, QObject *parent)
    : RowTableModel({QStringLiteral("Field"), QStringLiteral("Value")}, parent), m_editors(editors)
{
}

void TemplateFieldsModel::load()
{
    setRows(loadTemplateFields(m_editors));
}

QVariant TemplateFieldsModel::cell(const TemplateFieldLine &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return column == 0 ? row.prompt : row.value;
    case int(TemplateFieldRole::Name):
        return row.name;
    default:
        return {};
    }
}

bool TemplateFieldsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != 1
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    TemplateFieldLine line = row(index.row());
    line.value = value.toString();
    // The settings entry is found by the variable's name, not by the row number.
    setTemplateFieldValue(m_editors, line.name, line.value);
    setRow(index.row(), line);
    return true;
}

Qt::ItemFlags TemplateFieldsModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return index.column() == 1 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled;
}

OverviewLinesModel::OverviewLinesModel(QObject *parent) : QAbstractListModel(parent) {}

void OverviewLinesModel::setLines(const QStringList &lines)
{
    beginResetModel();
    m_lines = lines;
    endResetModel();
}

int OverviewLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant OverviewLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &line = m_lines.at(index.row());
    // "//Theme" answers the text "Theme" and a true IsHeading; "Theme" answers the same text and
    // false.
    const bool heading = line.startsWith(QLatin1String("//"));
    if (role == Qt::DisplayRole)
        return heading ? line.mid(2) : line;
    if (role == int(OverviewRole::IsHeading))
        return heading;
    return {};
}

Qt::ItemFlags OverviewLinesModel::flags(const QModelIndex &index) const
{
    return checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ? Qt::ItemIsEnabled
                                                                                                  : Qt::NoItemFlags;
}

} // namespace kv::status
