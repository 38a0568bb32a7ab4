/*
 * Reads one user's boards from the database into menu items and works out one alert level for the
 * whole list. BoardMenu puts a settings and table check in front of memberBoards and adds the
 * supervisor entry behind it. build() has to run first, because refresh() works only while the
 * last load left the menu visible.
 */
#include "boardmenu.h"

#include <core/exception.h>
#include <db/connection.h>
#include <foundation/booltext.h>
#include <settings/ikelvarosettings.h>

#include <exception>

namespace kv::boards {

QList<BoardMenuItem> memberBoards(std::shared_ptr<db::Connection> connection, int usersId, int *alerting)
{
    auto rows = connection->query(QStringLiteral("select u.*, (select bbsalert from bbsmain b1 where b1.bbs_id = u.BBS_id) as BBSAlert,"
                                                 " (select b.bbsname from bbsmain b where b.bbs_id = u.BBS_id) as BBSName"
                                                 " from bbsuser u where u.User_Id = :u"),
                                  {{QStringLiteral(":u"), usersId}});
    if (!rows)
        throw Exception(rows.error());
    QList<BoardMenuItem> items;
    int result = 0;
    db::RecordSet &rs = **rows;
    for (rs.first(); !rs.eof(); rs.next()) {
        BoardMenuItem item;
        item.caption = rs.value(QStringLiteral("BBSName")).toString();
        item.tag = rs.value(QStringLiteral("BBS_ID")).toInt();
        const bool unread = rs.value(QStringLiteral("ReadFlag")).toBool();
        const bool special = rs.value(QStringLiteral("ReadSpecial")).toBool();
        // A true ReadFlag means unread posts here, and ReadSpecial counts only on top of it.
        item.image = !unread ? BoardMenuItem::NoUnread : (special ? BoardMenuItem::UnreadSpecial : BoardMenuItem::Unread);
        // Level 2 is set from any state and level 1 only from 0, so row order does not matter:
        // rows worth 1, 2, 1 give 2. Special posts count even on a board without BBSAlert.
        if (unread && special)
            result = 2;
        else if (unread && rs.value(QStringLiteral("BBSAlert")).toBool() && result == 0)
            result = 1;
        items.append(item);
    }
    if (alerting)
        *alerting = result;
    return items;
}

BoardMenu::BoardMenu(std::shared_ptr<db::Connection> connection, IKelvaroSettings *settings, int usersId, bool supervisor)
    : m_connection(std::move(connection)), m_settings(settings), m_usersId(usersId), m_supervisor(supervisor)
{
}

bool BoardMenu::featureOn() const
{
    if (!m_settings)
        return false;
    try {
        if (!StrToBoolDef(m_settings->GetSetting(QStringLiteral("MAIN_BBS"), QStringLiteral("UseBbsFeature")), false))
            return false;
    } catch (const std::exception &) {
        return false; // a missing or unreadable group switches the boards off
    }
    // The condition matches no row, so the count is of no interest; the query fails when the table
    // is absent, and that is what ok() tells.
    return m_connection->scalar(QStringLiteral("select count(*) from BBSMAIN where 1 = 0")).ok();
}

void BoardMenu::addSupervisorItems()
{
    if (!m_supervisor)
        return;
    // The separator goes in only below existing boards, so a supervisor without boards gets a
    // single entry and still a visible button.
    if (!m_items.isEmpty())
        m_items.append(BoardMenuItem{QString(), 0, BoardMenuItem::NoUnread});
    m_items.append(BoardMenuItem{configureCaption(), -1, BoardMenuItem::Configure});
}

void BoardMenu::build()
{
    m_visible = false;
    m_items.clear();
    if (!featureOn())
        return;
    m_items = memberBoards(m_connection, m_usersId);
    addSupervisorItems();
    m_visible = !m_items.isEmpty();
}

int BoardMenu::refresh()
{
    if (!m_visible)
        return 0;
    int result = 0;
    m_items = memberBoards(m_connection, m_usersId, &result);
    addSupervisorItems();
    m_visible = !m_items.isEmpty();
    return result;
}

} // namespace kv::boards
