#pragma once

// One-time tickets. The client starts KvConfig and KvTemplates for the
// operator who is logged in; those programs must know who that is without a
// password on their command line (where every user of the machine can read
// it). The client issues a ticket: a file in the operator's private ticket
// folder (mode 0700, in the user's runtime folder) that only this system user
// can read (mode 0600), holding a random token, the operator and the program
// it is meant for, and a short lifetime. The issuer also keeps a record of the
// ticket in a ledger the started program can check (the database: the token's
// hash, never the token, with program, operator and expiry). The started
// program gets the file's path as an argument and redeems it:
//
//  - the file must lie in the ticket folder, belong to the redeeming system
//    user and be readable by nobody else;
//  - redeeming claims the file by renaming it away (only one redeemer can win
//    the rename) and removes it, so a ticket is accepted once;
//  - the ledger must hold a record of the token, which redeeming takes away:
//    a file that no logged-in program issued (however well-formed, owned and
//    private) and a file used already find no record and are refused;
//  - the token must match the file's name, the program must be the one the
//    record names, the lifetime must not have passed, and when the redeemer
//    expects an operator the record must be for that operator.
//
// Any failure is an error that says why; nothing is half-written (the ticket
// is written under a temporary name and renamed into place).

#include <core/result.h>

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kv::ticket {

// The operator a ticket is for.
struct TicketHolder {
    qint64 usersId = 0;
    QString operId;
};

struct IssuedTicket {
    QString path;  // the argument the started program receives
    QString token; // the random token (also the file's base name)
};

// The command-line option that carries a ticket's path: "--ticket <path>".
inline QString ticketOption() { return QStringLiteral("--ticket"); }

// What the issuer records of a ticket.
struct TicketRecord {
    QString tokenHash; // hex SHA-256 of the token
    QString program;
    TicketHolder holder;
    QDateTime expires;
};

// Where issued tickets are recorded: a place the issuing and the redeeming
// program both reach and that only logged-in programs write (the database).
class TicketLedger {
public:
    virtual ~TicketLedger() = default;
    // Records a ticket just issued and forgets the records expired before `now`.
    virtual Result<void> record(const TicketRecord &ticket, const QDateTime &now) = 0;
    // Takes the record of `tokenHash` away and returns it; of two callers only
    // one gets it. Empty when there is no such record.
    virtual Result<std::optional<TicketRecord>> take(const QString &tokenHash) = 0;
};

class TicketOffice {
public:
    using Clock = std::function<QDateTime()>;

    // `ledger`: where tickets are recorded and checked; without one nothing is
    // issued or redeemed. `folder` empty: defaultFolder(). `clock` empty: the
    // current time.
    explicit TicketOffice(std::shared_ptr<TicketLedger> ledger, QString folder = {}, Clock clock = {},
                          std::chrono::seconds lifetime = std::chrono::seconds(120));

    // <runtime folder>/kelvaro-tickets (ipc::userRuntimeFolderPath()).
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    // Writes a ticket for `program` ("KvConfig", "KvTemplates") and `holder`
    // and records it in the ledger.
    Result<IssuedTicket> issue(const QString &program, const TicketHolder &holder) const;

    // Redeems the ticket at `path` for `program`; with `expected`, the ticket
    // must name that operator (USERS_ID). The ticket is used up whether or
    // not its contents pass the checks, so a refused ticket cannot be tried
    // again either.
    Result<TicketHolder> redeem(const QString &path, const QString &program,
                                std::optional<qint64> expectedUsersId = std::nullopt) const;

    // The ticket path given on a command line with ticketOption(), or empty.
    static QString ticketArgument(const QStringList &arguments);
    // The hash under which the ledger keeps `token`.
    static QString tokenHash(const QString &token);

private:
    Result<void> ensureFolder() const;
    QDateTime now() const;

    std::shared_ptr<TicketLedger> m_ledger;
    QString m_folder;
    Clock m_clock;
    std::chrono::seconds m_lifetime;
};

} // namespace kv::ticket
