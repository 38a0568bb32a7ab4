#pragma once

// Ticket offices for tests of the programs that issue and redeem tickets: the
// ledger lives in a real database, as in the programs (an SQLite file of the
// test's own when the test has no database of its own).

#include <ticket/ticket.h>

#include <QString>

#include <memory>

namespace kv::db {
class Connection;
}

namespace kvtest {

// A ledger over `connection` (the table is made at first use).
std::shared_ptr<kv::ticket::TicketLedger> ticketLedger(std::shared_ptr<kv::db::Connection> connection);

// A ledger in the SQLite file "tickets.db" of `folder` (made when missing).
// Every office made over the same folder shares it, as programs share their
// database.
std::shared_ptr<kv::ticket::TicketLedger> fileTicketLedger(const QString &folder);

} // namespace kvtest
