/*
 * Keeps issued tickets as database rows from issue to redemption. Both record and take first call
 * ensureTable, which probes for the table, creates it from the schema if needed and remembers
 * success in m_tableKnown. record then clears out expired rows and inserts the new one. take reads
 * the row and deletes it, and the count of deleted rows decides whether the caller gets the
 * ticket.
 */
#include "ticketledger.h"

#include <db/connection.h>
#include <db/recordset.h>
#include <schema/catalog.h>

namespace kv::tickets {

namespace {

const QString kTable = QStringLiteral("ISSUEDTICKETS");

// Every provider other than PostgreSQL gets the SQLite form of the table.
schema::Engine engineOf(const db::Connection &c)
{
    return c.provider() == db::Provider::PostgreSQL ? schema::Engine::PostgreSQL : schema::Engine::SQLite;
}

Result<bool> tableExists(db::Connection &c)
{
    // Asked inside a savepoint: on PostgreSQL a failed statement would
    // otherwise spoil a transaction the caller has open.
    db::Transaction probe(c);
    if (auto begun = probe.begin(); !begun)
        return begun.failure();
    // The condition matches no row, so only the success of the statement matters, not the count it
    // returns.
    const bool exists = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ISSUEDTICKETS WHERE 1 = 0")).ok();
    (void)probe.rollback();
    return exists;
}

} // namespace

DatabaseTicketLedger::DatabaseTicketLedger(std::shared_ptr<db::Connection> connection) : m_connection(std::move(connection)) {}

// A failure leaves m_tableKnown false, so the next call probes and tries again; after a success
// the probe is skipped for the life of this object.
Result<void> DatabaseTicketLedger::ensureTable()
{
    if (m_tableKnown)
        return {};
    if (!m_connection)
        return makeError(ErrorKind::NotConfigured, QStringLiteral("There is no database connection for tickets."));
    auto exists = tableExists(*m_connection);
    if (!exists)
        return exists.failure();
    if (!*exists) {
        const schema::Table *table = schema::findTable(kTable);
        if (!table)
            return makeError(QStringLiteral("The schema has no table %1.").arg(kTable));
        db::Transaction create(*m_connection);
        Result<void> made = create.begin();
        // This runs before the table is created, so that the citext type exists by then.
        if (made && m_connection->provider() == db::Provider::PostgreSQL) {
            if (auto r = m_connection->execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")); !r)
                made = r.failure();
        }
        if (made) {
            if (auto r = m_connection->execute(QString::fromUtf8(table->create(engineOf(*m_connection)))); !r)
                made = r.failure();
        }
        // made carries the first failure through all the steps. Table and indexes share one
        // transaction, so a failed index takes the table back with it.
        for (const schema::Index &index : table->indexes) {
            if (!made)
                break;
            if (auto r = m_connection->execute(schema::createIndexStatement(*table, index)); !r)
                made = r.failure();
        }
        if (made)
            made = create.commit();
        if (!made) {
            (void)create.rollback();
            // Another program may have made it at the same moment.
            auto again = tableExists(*m_connection);
            // The original error is reported only if the table is still absent; otherwise the
            // failed attempt no longer matters.
            if (!again || !*again)
                return made.failure()
                    .reworded(QStringLiteral("The table %1 cannot be made: %2").arg(kTable, made.error()))
                    .as(ErrorKind::Database);
        }
    }
    m_tableKnown = true;
    return {};
}

Result<void> DatabaseTicketLedger::record(const ticket::TicketRecord &ticket, const QDateTime &now)
{
    if (auto table = ensureTable(); !table)
        return table;
    // Both this limit and the stored EXPIRES are converted to local time, so the comparison is
    // between like values. It is strict: a ticket that expires exactly at now is kept.
    if (auto purged = m_connection->execute(QStringLiteral("DELETE FROM ISSUEDTICKETS WHERE EXPIRES < :now"),
                                            {{QStringLiteral(":now"), now.toLocalTime()}});
        !purged)
        return purged.failure();
    auto inserted = m_connection->insert(kTable, QStringLiteral("ISSUEDTICKETS_ID"),
                                         {{QStringLiteral("TOKENHASH"), ticket.tokenHash},
                                          {QStringLiteral("PROGRAM"), ticket.program},
                                          {QStringLiteral("USERS_ID"), ticket.holder.usersId},
                                          {QStringLiteral("OPERID"), ticket.holder.operId},
                                          {QStringLiteral("EXPIRES"), ticket.expires.toLocalTime()}});
    if (!inserted)
        return inserted.failure();
    return {};
}

// An empty optional is a success meaning that no ticket was there to redeem, distinct from a
// database failure. EXPIRES is not compared with the clock here; the record carries it to the
// caller.
Result<std::optional<ticket::TicketRecord>> DatabaseTicketLedger::take(const QString &tokenHash)
{
    if (auto table = ensureTable(); !table)
        return table.failure();
    const db::Params key{{QStringLiteral(":hash"), tokenHash}};
    auto rows = m_connection->query(
        QStringLiteral("SELECT PROGRAM, USERS_ID, OPERID, EXPIRES FROM ISSUEDTICKETS WHERE TOKENHASH = :hash"), key);
    if (!rows)
        return rows.failure();
    if ((*rows)->isEmpty())
        return std::optional<ticket::TicketRecord>();
    ticket::TicketRecord record;
    record.tokenHash = tokenHash;
    record.program = (*rows)->value(QStringLiteral("PROGRAM")).toString();
    record.holder.usersId = (*rows)->value(QStringLiteral("USERS_ID")).toLongLong();
    record.holder.operId = (*rows)->value(QStringLiteral("OPERID")).toString();
    record.expires = (*rows)->value(QStringLiteral("EXPIRES")).toDateTime();
    // Whoever deletes the row redeems the ticket; a second redeemer deletes nothing.
    auto deleted = m_connection->execute(QStringLiteral("DELETE FROM ISSUEDTICKETS WHERE TOKENHASH = :hash"), key);
    if (!deleted)
        return deleted.failure();
    // If two programs have both read the row, the first deletes 1 row and gets the record; the
    // second deletes 0 and gets an empty optional.
    if (*deleted != 1)
        return std::optional<ticket::TicketRecord>();
    return std::optional<ticket::TicketRecord>(std::move(record));
}

// The ledger shares ownership of the connection. A null one is accepted here and reported by
// ensureTable at first use.
std::shared_ptr<ticket::TicketLedger> databaseLedger(std::shared_ptr<db::Connection> connection)
{
    return std::make_shared<DatabaseTicketLedger>(std::move(connection));
}

} // namespace kv::tickets
