#include "mykelvaromodels.h"

#include "mykelvaroroles.h"

#include <QLocale>

namespace kv::mykelvaro {

namespace {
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

int RemindersModel::reminderIdAt(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return -1;
    return row(index.row()).id;
}

QVariant RemindersModel::cell(const Reminder &r, int column, int role) const
{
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

void PickUsersModel::setUsers(const std::vector<PickUser> &users)
{
    QList<int> parents;
    QList<Node> nodes;
    int department = -1;
    for (const PickUser &u : users) {
        if (u.startsDepartment || department == -1) {
            department = int(nodes.size());
            nodes.append({u.deptName, u.usersId, u.opName, true});
            parents.append(-1);
        }
        nodes.append({u.opName, u.usersId, u.opName, false});
        parents.append(department);
    }
    resetNodes(parents, [&] { m_nodes = std::move(nodes); });
}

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

} // namespace kv::mykelvaro
