/*
 * Makes the database ledgers that the ticket tests give to their offices, over a caller's
 * connection or over an SQLite file opened here.
 */
#include "ticketfixture.h"

#include <db/connection.h>
#include <db/datalink.h>
#include <tickets/ticketledger.h>

#include <QDir>

namespace kvtest {

std::shared_ptr<kv::ticket::TicketLedger> ticketLedger(std::shared_ptr<kv::db::Connection> connection)
{
    return kv::tickets::databaseLedger(std::move(connection));
}

std::shared_ptr<kv::ticket::TicketLedger> fileTicketLedger(const QString &folder)
{
    QDir().mkpath(folder);
    kv::db::DataLink link;
    link.providerName = QStringLiteral("SQLite");
    link.provider = kv::db::Provider::SQLite;
    link.dataSource = QDir(folder).absoluteFilePath(QStringLiteral("tickets.db"));
    auto connection = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
    // No assertion is made here: the caller gets a null ledger, and an office without a ledger
    // refuses every ticket.
    if (!connection)
        return nullptr;
    return kv::tickets::databaseLedger(*connection);
}

} // namespace kvtest
