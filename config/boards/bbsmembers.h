#pragma once

// The subscriber page's two lists and the pending membership changes.
//
// A list holds department headers ("//" + the department name) with their
// users below; a user entry carries the user's USERS_ID and, in the
// subscribed list, a tab and "(Moderator)" for a moderator. Moving entries
// and setting moderators change only the lists and the log; the log is
// written when the board is saved.
//
// Log lines read USERS_ID=action,moderator: action "add", "del" or empty (no
// change of membership); moderator "set", "clear" or empty.

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::config {

struct MemberEntry {
    QString text;
    qint64 usersId = 0; // 0 for a department header
    bool selected = false;
    bool isHeader() const { return text.startsWith(QLatin1String("//")); }
    // The user's name without the moderator mark.
    QString name() const { return text.section(QLatin1Char('\t'), 0, 0); }
    bool moderator() const { return text.contains(QLatin1Char('\t')); }
};
using MemberList = QList<MemberEntry>;

class MembershipLog {
public:
    struct Change {
        QString action;
        QString moderator;
    };
    void clear() { m_lines.clear(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // A user moved into the subscribed (true) or the available list.
    void moved(qint64 usersId, bool toSubscribed);
    void moderator(qint64 usersId, bool set);
    const QMap<qint64, Change> &changes() const { return m_lines; }
    // The lines as stored: "id=action,moderator".
    QStringList lines() const;

private:
    QMap<qint64, Change> m_lines;
};

namespace members {
inline QString moderatorMark() { return QStringLiteral("\t(Moderator)"); }
// Removes a header followed by another header, and headers at the end.
void tidy(MemberList &list);
// Moves the selected users (a selected header takes its whole department)
// from `source` into `target`, recording each move in the log.
void moveSelected(MemberList &source, MemberList &target, MembershipLog &log, bool toSubscribed);
void selectAll(MemberList &list);
// Marks or unmarks the selected subscribed users as moderators.
void setModerator(MemberList &subscribed, MembershipLog &log, bool set);
// Fills both lists from the database (users without a department are never offered).
void load(db::Connection &connection, int bbsId, MemberList &available, MemberList &subscribed);
// Writes the log's changes for the board (raises kv::Exception on a database error).
void save(db::Connection &connection, int bbsId, const MembershipLog &log);
} // namespace members

} // namespace kv::config
