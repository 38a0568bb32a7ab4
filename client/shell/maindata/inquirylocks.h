#pragma once

// Inquiry locks of the logged-in operator: taken with one conditional update,
// so that of two workstations exactly one wins, released one by one or all at
// once (those left by a crash of the same operator).

#include <db/connection.h>

namespace kv::maindata {

class CurrentUser;

class InquiryLocks {
public:
    InquiryLocks(db::Connection &connection, const CurrentUser &user) : m_connection(connection), m_user(user) {}

    // False when another operator holds the inquiry.
    bool lock(int inquiryId);

    // The conditional UPDATE that takes the lock and sets OPENID; with
    // ReturnRow::Yes it also hands back the locked row ("RETURNING *"), so
    // an open writes and reads the row in one statement. No row: another
    // operator holds it, or it is gone.
    enum class ReturnRow { No, Yes };
    struct Statement {
        QString sql;
        db::Params params;
    };
    Statement lockStatement(int inquiryId, ReturnRow returnRow) const;
    void unlock(int inquiryId);
    // Releases every inquiry the operator holds; nothing before the login.
    void clearUserLocks();

private:
    db::Connection &m_connection;
    const CurrentUser &m_user;
};

} // namespace kv::maindata
