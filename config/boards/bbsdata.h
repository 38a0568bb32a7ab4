#pragma once

// TBBSData: what the board maintenance pages share while the administrator
// moves between them: the board being created, edited or deleted (its row,
// unposted until saved), the two subscriber lists, the pending membership
// changes and the maintenance mode. The host recreates a page each time it is
// shown, so everything a page must find again lives here; it is kept among
// the data module's session objects under its class name.

#include "bbsmembers.h"

#include <tables/kelvarodm.h>

#include <QDateTime>
#include <QObject>

#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::config {

class TKelvaroData;

enum class tMaintMode { mmCreate = 0, mmEdit = 1, mmDelete = 2, mmUsers = 3 };

// The board columns the settings page edits.
struct BoardSettings {
    QString name;
    QString description;
    bool isPublic = false;
    bool alert = false;
    int style = 0;
};

class TBBSData : public QObject {
    Q_OBJECT
public:
    explicit TBBSData(std::shared_ptr<db::Connection> connection, QObject *parent = nullptr);

    // The one instance of the data module's session.
    static TBBSData &of(TKelvaroData &data);

    bool CancelOperation() const { return m_cancelOperation; }
    void setCancelOperation(bool on) { m_cancelOperation = on; }
    MemberList &UserList() { return m_userList; }
    MemberList &MembersList() { return m_membersList; }
    MembershipLog &membershipLog() { return m_log; }
    tMaintMode MaintMode() const { return m_mode; }
    void setMaintMode(tMaintMode mode) { m_mode = mode; }

    // Starts a board's subscriber editing afresh.
    void CreateNewBoard();

    // qryBBSMain: a new row (not written), an existing row, or none.
    void insertBoard();
    bool openBoard(int bbsId);
    bool hasBoard() const { return m_board != nullptr; }
    bool boardIsNew() const { return m_board && m_board->BBS_ID().AsInteger() < 1; }
    int boardId() const { return m_board ? m_board->BBS_ID().AsInteger() : 0; }
    QString boardName() const { return m_board ? m_board->BBSName().AsString() : QString(); }
    BoardSettings settings() const;
    // Writes the settings into the row (BBSCreator "ADMIN", BBSCreated now).
    void setSettings(const BoardSettings &s, const QDateTime &now);
    // Drops the unposted changes: a new row is forgotten, an edited one read again.
    void cancelBoard();
    // Writes a new or changed row.
    void postBoard();

    // True when no other board has that name (the database's comparison).
    bool ValidName(const QString &name);

    std::shared_ptr<db::Connection> connection() const { return m_connection; }

    // Deletes the board's posts marked deleted, or expired before `now`; returns how many.
    int PurgeDeletedPosts(int bbsId);
    int PurgeExpiredPosts(int bbsId, const QDateTime &now);

private:
    std::shared_ptr<db::Connection> m_connection;
    data::IOrvRootDMPtr m_dm;
    std::shared_ptr<data::IBBSMAIN> m_board;
    bool m_cancelOperation = false;
    MemberList m_userList;
    MemberList m_membersList;
    MembershipLog m_log;
    tMaintMode m_mode = tMaintMode::mmCreate;
};

} // namespace kv::config
