#pragma once

// The bulletin-board menu of the main window, without widgets: one item per
// board the user belongs to, its picture by the member's unread flags, and
// for supervisors "Configure Bulletin Boards". The same list serves the
// dashboard's board links (memberBoards).

#include <QList>
#include <QString>

#include <memory>

namespace kv {
class IKelvaroSettings;
}
namespace kv::db {
class Connection;
}

namespace kv::boards {

struct BoardMenuItem {
    enum Image { NoUnread = 0, Unread = 1, Configure = 2, UnreadSpecial = 3 };
    QString caption;
    int tag = 0; // BBS_Id; 0 a separator, -1 "Configure Bulletin Boards"
    int image = NoUnread;
    bool separator() const { return tag == 0; }
};

// The boards `usersId` belongs to, with their unread pictures; `alerting`
// collects the result of a refresh (2: some board has unread special posts,
// 1: some notifying board has unread posts, 0: neither).
QList<BoardMenuItem> memberBoards(std::shared_ptr<db::Connection> connection, int usersId, int *alerting = nullptr);

class BoardMenu {
public:
    BoardMenu(std::shared_ptr<db::Connection> connection, IKelvaroSettings *settings, int usersId, bool supervisor);

    static QString configureCaption() { return QStringLiteral("Configure Bulletin Boards"); }
    static QString invalidOption() { return QStringLiteral("Invalid Menu Option"); }

    // The build at start-up: nothing (and the button hidden) unless the
    // feature is switched on and the boards' tables exist.
    void build();
    // The refresh: 0, 1 or 2 as memberBoards; 0 while the button is hidden.
    int refresh();

    bool buttonVisible() const { return m_visible; }
    const QList<BoardMenuItem> &items() const { return m_items; }

private:
    bool featureOn() const;
    void addSupervisorItems();

    std::shared_ptr<db::Connection> m_connection;
    IKelvaroSettings *m_settings;
    int m_usersId;
    bool m_supervisor;
    bool m_visible = false;
    QList<BoardMenuItem> m_items;
};

} // namespace kv::boards
