/*
 * Moves users between the available and the subscribed list and turns those moves into database
 * changes. load fills both lists; moveSelected and setModerator then edit them in memory and note
 * each user's net change in the log, which save replays user by user. Lists and log have to change
 * together, since save looks only at the log. save opens no transaction, so the caller has to
 * provide one.
 */
#include "bbsmembers.h"

#include <core/exception.h>
#include <db/connection.h>

#include <QSet>

namespace kv::config {

// Keeps the net effect of repeated moves, not their history: a move that undoes the pending one
// empties the action. User 7 added and then removed goes from "add" to an empty action, and with
// no membership row for 7 save writes nothing.
void MembershipLog::moved(qint64 usersId, bool toSubscribed)
{
    Change change = m_lines.value(usersId);
    if (toSubscribed && change.action == QLatin1String("del"))
        change.action.clear();
    else if (!toSubscribed && change.action == QLatin1String("add"))
        change.action.clear();
    else
        change.action = toSubscribed ? QStringLiteral("add") : QStringLiteral("del");
    // A move in either direction drops the moderator role, matching the list, where the entry is
    // made again without its mark. A moderator removed and added back ends as "7=,clear", which
    // makes save set Moderator to 0.
    change.moderator = QStringLiteral("clear");
    m_lines.insert(usersId, change);
}

void MembershipLog::moderator(qint64 usersId, bool set)
{
    // value() gives an empty change for a user not logged yet. A pending "add" therefore survives,
    // and a mere change of role keeps its action empty.
    Change change = m_lines.value(usersId);
    change.moderator = set ? QStringLiteral("set") : QStringLiteral("clear");
    m_lines.insert(usersId, change);
}

QStringList MembershipLog::lines() const
{
    QStringList out;
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it)
        out << QString::number(it.key()) + QLatin1Char('=') + it->action + QLatin1Char(',') + it->moderator;
    return out;
}

namespace members {

void tidy(MemberList &list)
{
    // Runs backwards so that a removal does not shift entries still to be checked. In //A, //B,
    // user, //C the last header //C goes, //B stays because a user follows, and //A goes because a
    // header follows.
    for (int i = list.size() - 1; i >= 0; --i) {
        if (!list[i].isHeader())
            continue;
        if (i == list.size() - 1 || list[i + 1].isHeader())
            list.removeAt(i);
    }
}

void selectAll(MemberList &list)
{
    for (MemberEntry &e : list)
        e.selected = true;
}

namespace {

// Adds the user under the department's header, making the header when missing.
void addToGroup(MemberList &target, const QString &header, const MemberEntry &user)
{
    int at = -1;
    for (int i = 0; i < target.size(); ++i) {
        if (target[i].isHeader() && target[i].text == header) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        target.append(MemberEntry{header, 0, false});
        target.append(MemberEntry{user.name(), user.usersId, false});
        return;
    }
    // The group ends at the next header or at the end of the list, so the user becomes the last of
    // the department and is not sorted in by name.
    int end = at + 1;
    while (end < target.size() && !target[end].isHeader())
        ++end;
    target.insert(end, MemberEntry{user.name(), user.usersId, false});
}

bool anySelected(const MemberList &list)
{
    for (const MemberEntry &e : list) {
        if (e.selected)
            return true;
    }
    return false;
}

} // namespace

void moveSelected(MemberList &source, MemberList &target, MembershipLog &log, bool toSubscribed)
{
    // One pass moves everything selected; the guard only stops a list that
    // keeps a selection nothing can move (a header without users left).
    for (int pass = 0; pass < 2 && anySelected(source); ++pass) {
        bool taking = false;
        QString header;
        QList<int> moved;
        for (int i = 0; i < source.size(); ++i) {
            const MemberEntry &e = source[i];
            if (e.isHeader()) {
                header = e.text;
                taking = e.selected;
                continue;
            }
            if (!(taking || e.selected) || e.usersId == 0)
                continue;
            log.moved(e.usersId, toSubscribed);
            // Users above the first header have no department text and go under a bare "//"
            // header.
            addToGroup(target, header.isEmpty() ? QStringLiteral("//") : header, e);
            moved.append(i);
        }
        // Source entries are removed only after the scan, and from the highest index down: taking
        // out 2 before 5 would shift 5 to 4.
        for (int k = moved.size() - 1; k >= 0; --k)
            source.removeAt(moved[k]);
        tidy(source);
    }
    for (MemberEntry &e : source)
        e.selected = false;
}

void setModerator(MemberList &subscribed, MembershipLog &log, bool set)
{
    bool taking = false;
    for (MemberEntry &e : subscribed) {
        if (e.isHeader()) {
            taking = e.selected;
            continue;
        }
        if (!(taking || e.selected) || e.usersId == 0)
            continue;
        // The text is rebuilt from the bare name, so marking a moderator twice adds no second
        // mark. The selection stays, unlike after a move.
        e.text = e.name().trimmed();
        if (set)
            e.text += moderatorMark();
        log.moderator(e.usersId, set);
    }
}

void load(db::Connection &connection, int bbsId, MemberList &available, MemberList &subscribed)
{
    const db::Params board = {{QStringLiteral(":bbs_id"), bbsId}};
    QSet<qint64> moderators;
    auto mods = connection.query(QStringLiteral("select * from bbsuser where BBS_ID = :bbs_id and Moderator <> 0"), board);
    if (!mods)
        throw Exception(mods.error());
    for ((*mods)->first(); !(*mods)->eof(); (*mods)->next())
        moderators.insert((*mods)->value(QStringLiteral("User_Id")).toLongLong());
    auto rows = connection.query(
        QStringLiteral("select U.OpName, u.Users_Id, (select d.deptname from depts d where d.depts_id = u.depts_id) as Depname,"
                       " (select count(*) from BBSUser b1 where b1.User_id = u.Users_id and bbs_id = :bbs_id) as Member"
                       " from users u where u.Depts_id is not null order by u.Depts_id, OpName"),
        board);
    if (!rows)
        throw Exception(rows.error());
    // Cleared only after both queries succeeded, so a failed query leaves the lists as they were.
    available.clear();
    subscribed.clear();
    QString previous;
    bool first = true;
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next()) {
        db::RecordSet &rs = **rows;
        const QString dept = rs.value(QStringLiteral("Depname")).toString();
        // Rows come sorted by department id, so a changed name starts a new group. Both lists get
        // the header, and tidy later removes those left without users. The first flag is needed
        // when the first department has an empty name, which would equal the initial value of
        // previous.
        if (first || dept != previous) {
            available.append(MemberEntry{QStringLiteral("//") + dept, 0, false});
            subscribed.append(MemberEntry{QStringLiteral("//") + dept, 0, false});
            previous = dept;
            first = false;
        }
        const qint64 id = rs.value(QStringLiteral("Users_Id")).toLongLong();
        const QString name = rs.value(QStringLiteral("OpName")).toString();
        if (rs.value(QStringLiteral("Member")).toInt() <= 0)
            available.append(MemberEntry{name, id, false});
        else
            subscribed.append(MemberEntry{moderators.contains(id) ? name + moderatorMark() : name, id, false});
    }
    tidy(available);
    tidy(subscribed);
}

void save(db::Connection &connection, int bbsId, const MembershipLog &log)
{
    for (auto it = log.changes().cbegin(); it != log.changes().cend(); ++it) {
        const db::Params key = {{QStringLiteral(":b"), bbsId}, {QStringLiteral(":u"), it.key()}};
        const bool moderator = it->moderator == QLatin1String("set");
        // The row is looked up at this moment because the table may have changed since load; the
        // answer decides between insert and update.
        auto count = connection.scalar(QStringLiteral("select count(*) from bbsuser where BBS_Id = :b and User_Id = :u"), key);
        if (!count)
            throw Exception(count.error());
        const bool exists = count->toInt() > 0;
        // A "del" for a row already gone deletes nothing and raises no error. An empty action for
        // a user without a row matches none of the branches.
        if (it->action == QLatin1String("del")) {
            valueOrThrow(connection.execute(QStringLiteral("delete from bbsuser where BBS_Id = :b and User_Id = :u"), key));
        } else if (it->action == QLatin1String("add") && !exists) {
            valueOrThrow(connection.insert(QStringLiteral("BBSUSER"), QStringLiteral("BBSUSER_ID"),
                                           {{QStringLiteral("BBS_ID"), bbsId},
                                            {QStringLiteral("User_Id"), it.key()},
                                            {QStringLiteral("ReadFlag"), 0},
                                            {QStringLiteral("ReadSpecial"), 0},
                                            {QStringLiteral("Moderator"), moderator ? 1 : 0},
                                            {QStringLiteral("EmailNotify"), 0}}));
        } else if (exists) {
            // Also an "add" for a user another administrator subscribed
            // meanwhile: one membership row a user, never two.
            valueOrThrow(connection.execute(QStringLiteral("update bbsuser set Moderator = :m where BBS_Id = :b and User_Id = :u"),
                                            {{QStringLiteral(":m"), moderator ? 1 : 0}, key[0], key[1]}));
        }
    }
}

} // namespace members

} // namespace kv::config
