#pragma once

#include <QList>
#include <QString>

namespace kv::cmlinks::gmx {

// One GoldMine session of the server process. The password stays in memory
// for the life of the process: a database change logs the session in again.
struct TCMSessionObj {
    int sessionId = 0;
    QString user;
    QString password;
    bool active = false;
    // What LoadContact read last in this session.
    QString cachedResponse;
    QString cachedContactId;
    QString cachedTable;
    QString database;
    const void *owner = nullptr; // the link object that logged it in
};

// The sessions of the server process, shared by all its link objects, and
// whether GoldMine's data engine is loaded. A session's index is its position
// and never changes: sessions are deactivated, never removed.
class GmxSessionList {
public:
    int AddSession(int sessionId, const QString &user, const QString &database, const QString &password,
                   const void *owner);
    // nullptr for an index outside the list.
    TCMSessionObj *SessionAt(int index);
    void CloseSession(int index);
    int ActiveSessionCount() const;
    int count() const { return int(m_sessions.size()); }

    bool apiLoaded = false;

private:
    QList<TCMSessionObj> m_sessions;
};

// The one list of this process.
GmxSessionList &processSessions();

} // namespace kv::cmlinks::gmx
