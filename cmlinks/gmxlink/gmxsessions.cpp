/*
 * Keeps the sessions in a list that only grows, so the position AddSession returns stays good for
 * SessionAt and CloseSession after the session has ended. ActiveSessionCount walks the list for
 * those still open.
 */
#include "gmxsessions.h"

namespace kv::cmlinks::gmx {

int GmxSessionList::AddSession(int sessionId, const QString &user, const QString &database, const QString &password,
                               const void *owner)
{
    TCMSessionObj session;
    session.sessionId = sessionId;
    session.user = user;
    session.password = password;
    session.active = true;
    session.database = database;
    session.owner = owner;
    m_sessions.append(session);
    return int(m_sessions.size()) - 1;
}

// The pointer leads into the list's storage, which the next AddSession may move, so don't keep it
// across a login.
TCMSessionObj *GmxSessionList::SessionAt(int index)
{
    return index >= 0 && index < m_sessions.size() ? &m_sessions[index] : nullptr;
}

void GmxSessionList::CloseSession(int index)
{
    if (TCMSessionObj *session = SessionAt(index))
        session->active = false;
}

int GmxSessionList::ActiveSessionCount() const
{
    int n = 0;
    for (const TCMSessionObj &session : m_sessions)
        n += session.active ? 1 : 0;
    return n;
}

GmxSessionList &processSessions()
{
    static GmxSessionList sessions;
    return sessions;
}

} // namespace kv::cmlinks::gmx
