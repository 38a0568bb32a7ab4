/*
 * Turns the user's rights and the USERS and DEPTS tables into the text of the Display boxes, and
 * reads such text back. QueueUser::fromRecord comes first, because the builders choose their
 * branch from its rights and its department. Each builder collects "name=condition" strings with
 * line() and ends in joined(); FilterList later splits that text at the same separators. The
 * conditions are spliced into larger WHERE clauses, so alternatives joined by OR must stay inside
 * their own parentheses.
 */
#include "queuefilters.h"

#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <settings/sqltools.h>

namespace kv::queues {

namespace {

// Shared by joined() and FilterList: writer and reader must use the same separator, or a whole
// list reads back as one entry.
const QString kCrLf = QStringLiteral("\r\n");

std::unique_ptr<db::RecordSet> select(db::Connection &connection, const QString &sql, const db::Params &params = {})
{
    // A failed query becomes an exception here, so the callers below go straight to the rows and a
    // builder never returns a partly filled list.
    auto rows = connection.query(sql, params);
    if (!rows)
        throw kv::Exception(rows.error());
    return std::move(*rows);
}

// The active flag is read for all users, but only the current queue and task builders act on it;
// the history builder lists inactive users too.
struct ListedUser {
    QString operId;
    int usersId = 0;
    int deptsId = 0;
    bool active = false;
};

// deptId serves as the label and as a possible owner value, since work can be owned by a
// department itself; deptsId finds its members.
struct ListedDept {
    QString deptId;
    int deptsId = 0;
};

// Users with a department, by OPERID.
QList<ListedUser> usersWithDepartment(db::Connection &connection)
{
    QList<ListedUser> users;
    auto rs = select(connection, QStringLiteral("SELECT OPERID, USERS_ID, DEPTS_ID, USERACTIVE FROM USERS "
                                                "WHERE (DEPTS_ID IS NOT NULL) ORDER BY OperID"));
    for (; !rs->eof(); rs->next())
        users.append({rs->value(0).toString(), rs->value(1).toInt(), rs->value(2).toInt(), rs->value(3).toBool()});
    return users;
}

QList<ListedDept> departments(db::Connection &connection)
{
    QList<ListedDept> depts;
    auto rs = select(connection, QStringLiteral("SELECT DEPTID, DEPTS_ID FROM DEPTS ORDER BY DeptID"));
    for (; !rs->eof(); rs->next())
        depts.append({rs->value(0).toString(), rs->value(1).toInt()});
    return depts;
}

// OPERIDs of a department's users, active or not, in the database's order.
QStringList operIdsOfDepartment(db::Connection &connection, int deptsId)
{
    QStringList ids;
    auto rs = select(connection, QStringLiteral("SELECT OPERID FROM USERS WHERE Depts_ID = :k"), {{QStringLiteral(":k"), deptsId}});
    for (; !rs->eof(); rs->next())
        ids << rs->value(0).toString();
    return ids;
}

// "(<column> = q(first)" + " OR <other> = q(id)" for every id + ")".
QString ownerList(const QString &open, const QString &first, const QString &each, const QStringList &ids)
{
    // For NOper, SALES and the members ANN and BOB the result is (NOper = 'SALES' OR NOper = 'ANN'
    // OR NOper = 'BOB'). Both values go into one arg() call, so a percent sign in a name is not
    // taken for a placeholder.
    QString text = QStringLiteral("(%1 = %2").arg(open, q(first));
    for (const QString &id : ids)
        text += QStringLiteral(" OR %1 = %2").arg(each, q(id));
    return text + QLatin1Char(')');
}

// The department line of a user without the "view all" right: the DEPTID and
// every OPERID of the user's department. Empty without a department.
std::pair<QString, QStringList> ownDepartment(db::Connection &connection, const QueueUser &user)
{
    // The empty member list returned here makes the callers leave out the department line.
    if (user.deptsId == 0)
        return {};
    // The subselect repeats the DEPTID on each member's row, so one query gives both the name and
    // the members. A department without users gives no rows, and therefore no name either.
    auto rs = select(connection,
                     QStringLiteral("select operid, (select deptid from depts where depts_id = :k1) as deptname "
                                    "from users where depts_id = :k2"),
                     {{QStringLiteral(":k1"), user.deptsId}, {QStringLiteral(":k2"), user.deptsId}});
    QString name;
    QStringList ids;
    for (; !rs->eof(); rs->next()) {
        if (name.isEmpty())
            name = rs->value(1).toString();
        ids << rs->value(0).toString();
    }
    return {name, ids};
}

// "((NOper = q(U)) OR (NOper = q(D)))"; without a department only the user's
// own comparison, so that inquiries without an owner never count as the user's.
QString mine(const QString &column, const QueueUser &user)
{
    if (user.deptId.isEmpty())
        return QStringLiteral("((%1 = %2))").arg(column, q(user.operId));
    // The outer parentheses matter: the history builder appends " and (FINISHED <> 0)", which
    // would otherwise bind to the second comparison only.
    return QStringLiteral("((%1 = %2) OR (%1 = %3))").arg(column, q(user.operId), q(user.deptId));
}

// Conditions are full of equals signs themselves; that works because FilterList cuts at the first
// one only.
QString line(const QString &name, const QString &condition) { return name + QLatin1Char('=') + condition; }

QString joined(const QStringList &lines) { return lines.isEmpty() ? QString() : lines.join(kCrLf) + kCrLf; }

} // namespace

QString q(const QString &text) { return db::SqlDialect::quoteString(text); }

QueueUser QueueUser::fromRecord(db::Connection &connection, const data::IUSERS &constUser)
{
    auto &user = const_cast<data::IUSERS &>(constUser);
    QueueUser u;
    u.operId = user.OPERID().AsString();
    u.usersId = user.USERS_ID().AsInteger();
    // A null department becomes 0, the value that ownDepartment() tests before it queries.
    u.deptsId = user.DEPTS_ID().IsNull() ? 0 : user.DEPTS_ID().AsInteger();
    u.viewAll = user.SEC_VIEW_ALL().AsBoolean();
    u.viewTasks = user.SEC_VIEW_TASKS().AsBoolean();
    u.supervisor = user.SUPERVISOR().AsBoolean();
    u.deleteInquiry = user.SEC_DELETE_INQUIRY().AsBoolean();
    u.relink = user.SEC_INQ_RELINK().AsBoolean();
    u.addTask = user.SEC_ADD_TASK().AsBoolean();
    u.deleteTask = user.SEC_DEL_TASK().AsBoolean();
    u.referTask = user.SEC_REFER_TASK().AsBoolean();
    // The DEPTID is needed as text because NOper can hold a department's name as well as a user's.
    if (u.deptsId != 0) {
        auto rs = select(connection, QStringLiteral("SELECT DEPTID FROM DEPTS WHERE DEPTS_ID = :k"), {{QStringLiteral(":k"), u.deptsId}});
        if (!rs->eof())
            u.deptId = rs->value(0).toString();
        else
            u.deptsId = 0; // the department record is missing: treated as none
    }
    return u;
}

QString GetCurrentQueueFilters(db::Connection &connection, const QueueUser &user, const QDateTime &now)
{
    QStringList lines;
    if (user.viewAll) {
        // An empty condition puts no restriction on the page. The separator lines carry one too,
        // so they behave like this choice if picked.
        lines << line(QStringLiteral("All Inquiries"), QString());
        lines << line(QStringLiteral("My Inquiries"), mine(QStringLiteral("NOper"), user));
        lines << line(usersSeparator(), QString());
        // Waiting inquiries count as scheduled only while their WhenSched has not passed; those in
        // state 'S' count whatever their date.
        lines << line(QStringLiteral("Scheduled"), QStringLiteral("((State = 'S') OR ((State = 'W') AND (WhenSched >= %1)) )")
                                                       .arg(DateToSQL(connection.sqlMode(), now)));
        for (const ListedUser &u : usersWithDepartment(connection)) {
            // currentQueueOwner() recognises exactly this form, such as "Users_ID = 7", and takes
            // the line's name as the owner. Other spacing or an added bracket would lose the owner
            // condition in modes 3 and 4, without an error.
            if (u.active)
                lines << line(u.operId, QStringLiteral("Users_ID = %1").arg(u.usersId));
        }
        lines << line(departmentsSeparator(), QString());
        // Runs one more query per department. Its members include inactive users, so their
        // inquiries still show under the department although they have no line of their own.
        for (const ListedDept &d : departments(connection))
            lines << line(d.deptId, ownerList(QStringLiteral("NOper"), d.deptId, QStringLiteral("NOper"),
                                              operIdsOfDepartment(connection, d.deptsId)));
        return joined(lines);
    }
    // The number is looked up by OPERID instead of taken from user.usersId; when no row matches,
    // the user's line is left out.
    auto own = select(connection, QStringLiteral("select Users_ID from Users where OperID = :u"), {{QStringLiteral(":u"), user.operId}});
    if (!own->eof())
        lines << line(user.operId, QStringLiteral("Users_ID = %1").arg(own->value(0).toInt()));
    const auto [deptName, ids] = ownDepartment(connection, user);
    if (!ids.isEmpty())
        lines << line(deptName, ownerList(QStringLiteral("NOper"), deptName, QStringLiteral("NOper"), ids));
    lines << line(QStringLiteral("My Inquiries"), mine(QStringLiteral("NOper"), user));
    return joined(lines);
}

QString GetHistoryQueueFilters(db::Connection &connection, const QueueUser &user)
{
    QStringList lines;
    const QString my = mine(QStringLiteral("NOper"), user) + QStringLiteral(" and (FINISHED <> 0)");
    // USERS is joined on NOPER in the history statement, so its Depts_ID covers the members and no
    // list of names is needed; the second half adds what the department itself owns. The number is
    // filled in before the text, so a percent sign in a DEPTID is not expanded again.
    auto deptCondition = [](int deptsId, const QString &deptId) {
        return QStringLiteral("(Finished <> 0) AND ((USERS.Depts_ID = %1) or (NOper = %2))").arg(deptsId).arg(q(deptId));
    };
    if (user.viewAll) {
        // "()" stands for no condition in this list; historyConditions() drops it before adding
        // the date range.
        lines << line(QStringLiteral("All Inquiries"), QStringLiteral("()"));
        lines << line(QStringLiteral("My Inquiries"), my);
        lines << line(usersSeparator(), QStringLiteral("()"));
        // There is no check of the active flag here, so the finished inquiries of inactive users
        // can still be chosen.
        for (const ListedUser &u : usersWithDepartment(connection))
            lines << line(u.operId, QStringLiteral("(Finished <> 0) AND Users_ID = %1").arg(u.usersId));
        lines << line(departmentsSeparator(), QStringLiteral("()"));
        for (const ListedDept &d : departments(connection))
            lines << line(d.deptId, deptCondition(d.deptsId, d.deptId));
        return joined(lines);
    }
    lines << line(QStringLiteral("My Inquiries"), my);
    lines << line(user.operId, QStringLiteral("(Finished <> 0) AND Users_ID = %1").arg(user.usersId));
    if (!user.deptId.isEmpty())
        lines << line(user.deptId, deptCondition(user.deptsId, user.deptId));
    return joined(lines);
}

QString GetTaskQueueFilters(db::Connection &connection, const QueueUser &user)
{
    QStringList lines;
    // Tasks have their own right: a user with viewAll but without viewTasks gets the short list
    // below.
    if (user.viewTasks) {
        lines << line(QStringLiteral("All Tasks"), QString());
        lines << line(QStringLiteral("Assigned By Me"), QStringLiteral("(SOperId = %1)").arg(q(user.operId)));
        lines << line(QStringLiteral("My Tasks"), mine(QStringLiteral("NOperId"), user));
        lines << line(usersSeparator(), QString());
        for (const ListedUser &u : usersWithDepartment(connection)) {
            // Task owners are compared by OPERID text, where the inquiry builders use the Users_ID
            // number.
            if (u.active)
                lines << line(u.operId, QStringLiteral(" NOPERID = %1").arg(q(u.operId)));
        }
        lines << line(departmentsSeparator(), QString());
        for (const ListedDept &d : departments(connection))
            lines << line(d.deptId, ownerList(QStringLiteral("NOperID"), d.deptId, QStringLiteral("NOperId"),
                                              operIdsOfDepartment(connection, d.deptsId)));
        return joined(lines);
    }
    // The label keeps the login's spelling, while the comparison uses the OPERID as the table
    // stores it.
    auto own = select(connection, QStringLiteral("select * from Users where OperID = :u"), {{QStringLiteral(":u"), user.operId}});
    if (!own->eof())
        lines << line(user.operId, QStringLiteral(" NOPERID = %1").arg(q(own->value(QStringLiteral("OPERID")).toString())));
    const auto [deptName, ids] = ownDepartment(connection, user);
    if (!ids.isEmpty())
        lines << line(deptName, ownerList(QStringLiteral("NOperID"), deptName, QStringLiteral("NOperID"), ids));
    lines << line(QStringLiteral("My Tasks"), mine(QStringLiteral("NOperID"), user));
    return joined(lines);
}

// Both lists grow by one entry per line, so an index is valid in either. In "All Inquiries=" the
// sign is at 13: left(13) is the name and mid(14) is empty. A line without the sign becomes a name
// with an empty condition.
FilterList::FilterList(const QString &text)
{
    for (const QString &l : text.split(kCrLf, Qt::SkipEmptyParts)) {
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        m_names << (eq < 0 ? l : l.left(eq));
        m_conditions << (eq < 0 ? QString() : l.mid(eq + 1));
    }
}

// An unknown name and a name without a condition both give an empty string; indexOf() tells them
// apart.
QString FilterList::condition(const QString &name) const
{
    const qsizetype i = m_names.indexOf(name);
    return i < 0 ? QString() : m_conditions.at(i);
}

// Accepts the -1 that indexOf() returns for a missing name. It also reaches the later of two equal
// names, for instance a department called like a user, which condition() cannot.
QString FilterList::conditionAt(int index) const
{
    return index < 0 || index >= m_conditions.size() ? QString() : m_conditions.at(index);
}

} // namespace kv::queues
