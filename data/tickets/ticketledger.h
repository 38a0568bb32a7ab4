#pragma once

// The ticket ledger in the database: one ISSUEDTICKETS row per ticket issued
// and not yet redeemed. The issuing program and the started program reach the
// same database, and only a program that has logged in holds a connection to
// it, so a row proves that such a program issued the ticket. The row keeps the
// token's SHA-256, never the token. A database made before the table existed
// gets it at first use, as the schema describes it.

#include <ticket/ticket.h>

#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::tickets {

class DatabaseTicketLedger : public ticket::TicketLedger {
public:
    explicit DatabaseTicketLedger(std::shared_ptr<db::Connection> connection);

    Result<void> record(const ticket::TicketRecord &ticket, const QDateTime &now) override;
    Result<std::optional<ticket::TicketRecord>> take(const QString &tokenHash) override;

private:
    Result<void> ensureTable();

    std::shared_ptr<db::Connection> m_connection;
    bool m_tableKnown = false;
};

// A ledger over `connection` for a TicketOffice.
std::shared_ptr<ticket::TicketLedger> databaseLedger(std::shared_ptr<db::Connection> connection);

} // namespace kv::tickets
