/*
 * Feeds three views of the page from data that is loaded elsewhere: the reminders list, the tree
 * for picking users and the table of a centre section. Each model takes a complete new set through
 * its setter and then only answers the view's questions. Besides the display text they offer ids,
 * keys and flags through their own roles and the lookup methods, so callers need not read them
 * from the cells.
 */
#include "mykelvaromodels.h"

#include "mykelvaroroles.h"

#include <QLocale>

namespace kv::mykelvaro {

namespace {
// An invalid time shows as an empty cell.
QString shortText(const QDateTime &t)
{
    return t.isValid() ? QLocale().toString(t, QLocale::ShortFormat) : QString();
}
} // namespace

RemindersModel::RemindersModel(QObject *parent)
    : RowTableModel({QStringLiteral("Subject"), QStringLiteral("Alarm Date/Time"), QStringLiteral("Hide Until"),
                     QStringLiteral("Created On"), QStringLiteral("Modified On")},
                    parent)
{
}

void RemindersModel::setReminders(const std::vector<Reminder> &reminders)
{
    setRows(QList<Reminder>(reminders.begin(), reminders.end()));
}

// Returns -1 when the index is invalid or does not belong to this model, for instance when nothing
// is selected.
int RemindersModel::reminderIdAt(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return -1;
    return row(index.row()).id;
}

QVariant RemindersModel::cell(const Reminder &r, int column, int role) const
{
    // Answered before the column is looked at, so the id can be asked from any cell of the row.
    if (role == ReminderIdRole)
        return r.id;
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0:
        return r.subject;
    case 1:
        return shortText(r.alarm);
    case 2:
        // Shows the date alone; the time part of starts is left out.
        return r.starts.isValid() ? QLocale().toString(r.starts.date(), QLocale::ShortFormat) : QString();
    case 3:
        return shortText(r.created);
    case 4:
        return shortText(r.modified);
    default:
        return {};
    }
}

PickUsersModel::PickUsersModel(QObject *parent) : NodeTreeModel({QStringLiteral("User")}, parent) {}

// Expects the users grouped by department, as a new branch begins only where startsDepartment is
// set, or at the first user. Users A and B of one department and C of the next give the nodes
// dept, A, B, dept, C with the parents -1, 0, 0, -1, 3.
void PickUsersModel::setUsers(const std::vector<PickUser> &users)
{
    QList<int> parents;
    QList<Node> nodes;
    int department = -1;
    for (const PickUser &u : users) {
        if (u.startsDepartment || department == -1) {
            department = int(nodes.size());
            // The department node carries the id and name of its first user; the last field is
            // what tells it from a user.
            nodes.append({u.deptName, u.usersId, u.opName, true});
            parents.append(-1);
        }
        nodes.append({u.opName, u.usersId, u.opName, false});
        parents.append(department);
    }
    // Both lists must have equal length and order, since a node's position is its number in each.
    resetNodes(parents, [&] { m_nodes = std::move(nodes); });
}

// 0 means no user: no node at the index, or a node without an operator name. A department row
// yields the id of its first user.
int PickUsersModel::userIdAt(const QModelIndex &index) const
{
    const int node = nodeOf(index);
    if (node < 0 || m_nodes.at(node).opName.isEmpty())
        return 0;
    return m_nodes.at(node).usersId;
}

QVariant PickUsersModel::nodeData(int node, int column, int role) const
{
    if (column != 0)
        return {};
    const Node &n = m_nodes.at(node);
    switch (role) {
    case Qt::DisplayRole:
        return n.text;
    case PickUserIdRole:
        return n.usersId;
    case PickUserNameRole:
        return n.opName;
    case PickDepartmentRole:
        return n.department;
    default:
        return {};
    }
}

SectionRowsModel::SectionRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

// rowsOpen states whether rows can be opened at all. It is set within the reset, so views ask for
// the link role again.
void SectionRowsModel::setTable(SectionTable table, bool rowsOpen)
{
    beginResetModel();
    m_table = std::move(table);
    m_rowsOpen = rowsOpen;
    endResetModel();
}

// The first column is the key; a row out of range or without cells gives an empty string.
QString SectionRowsModel::keyAt(int row) const
{
    if (row < 0 || row >= m_table.rows.size())
        return {};
    return m_table.rows.at(row).value(0);
}

int SectionRowsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has to yield 0.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int SectionRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.titles.size());
}

QVariant SectionRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_table.rows.at(index.row()).value(index.column());
    case SectionLinkRole:
        // Only the key cell is a link, and only when it has text, which keeps the blank rows of
        // missing records from being opened.
        return m_rowsOpen && index.column() == 0 && !keyAt(index.row()).isEmpty();
    default:
        return {};
    }
}

QVariant SectionRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_table.titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kv::mykelvaro
