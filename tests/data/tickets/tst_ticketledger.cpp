// One-time tickets checked against the database's record of them, on both
// engines: the issuing program and the started program each hold a connection
// of their own. Only a ticket that a logged-in program recorded is redeemed,
// once, while fresh, as recorded; a file forged by any process of the user,
// however well-formed and private, is refused.

#include "ticketfixture.h"

#include <dbfixture.h>
#include <newdb/newdatabase.h>
#include <ticket/ticket.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using kv::ticket::TicketHolder;
using kv::ticket::TicketOffice;

namespace {

class TicketLedgerTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto second = testDb->connect();
        ASSERT_TRUE(second) << second.error().toStdString();
        redeemerDb = *second;
    }
    QString folder() const { return testDb->folder() + QStringLiteral("/run/kelvaro-tickets"); }
    // The client's office, on its connection.
    TicketOffice issuer() const { return TicketOffice(kvtest::ticketLedger(db), folder(), [this] { return now; }); }
    // The started program's office, on a connection of its own.
    TicketOffice redeemer(int minutesLater = 0) const
    {
        return TicketOffice(kvtest::ticketLedger(redeemerDb), folder(), [this, minutesLater] { return now.addSecs(60 * minutesLater); });
    }
    qint64 rows() const
    {
        auto n = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ISSUEDTICKETS"));
        return n ? n->toLongLong() : -1;
    }
    // A ticket file as a process of the user could write it: well-formed,
    // named after its token, owned by the user and private.
    QString forge(const QString &program, qint64 usersId, const QString &operId) const
    {
        const QString token = QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(QRandomGenerator::global()->generate64()),
                                                                           QCryptographicHash::Sha256)
                                                      .toHex());
        QByteArray text = "KelvaroTicket=1\nToken=" + token.toLatin1() + "\nProgram=" + program.toUtf8() + "\nUsersId=" +
                          QByteArray::number(usersId) + "\nOperId=" + operId.toUtf8() + "\nExpires=" +
                          now.addSecs(3600).toString(Qt::ISODate).toLatin1() + "\n";
        const QString path = folder() + QLatin1Char('/') + token + QStringLiteral(".ticket");
        writePrivate(path, text);
        return path;
    }
    static void writePrivate(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0700);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
        ::close(fd);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::shared_ptr<kv::db::Connection> redeemerDb;
    QDateTime now = QDateTime::currentDateTimeUtc();
    TicketHolder tbaker{7, QStringLiteral("TBAKER")};
};

TEST_P(TicketLedgerTest, AnIssuedTicketIsRedeemedOnceThroughItsRecord)
{
    auto issued = issuer().issue(QStringLiteral("KvConfig"), tbaker);
    ASSERT_TRUE(issued) << issued.error().toStdString();
    EXPECT_EQ(rows(), 1);
    // The database keeps the token's hash, never the token.
    auto stored = db->scalar(QStringLiteral("SELECT TOKENHASH FROM ISSUEDTICKETS"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->toString(), TicketOffice::tokenHash(issued->token));
    EXPECT_NE(stored->toString(), issued->token);

    auto holder = redeemer().redeem(issued->path, QStringLiteral("KvConfig"), 7);
    ASSERT_TRUE(holder) << holder.error().toStdString();
    EXPECT_EQ(holder->usersId, 7);
    EXPECT_EQ(holder->operId, QStringLiteral("TBAKER"));
    EXPECT_EQ(rows(), 0);
}

// Each row: a file made by some process of the user instead of by a logged-in
// program. None has a record, so none is redeemed, and each is used up.
TEST_P(TicketLedgerTest, AForgedTicketIsRefused)
{
    const struct {
        const char *name;
        QString program;
        qint64 usersId;
        QString operId;
    } forged[] = {
        {"for the configuration utility as the supervisor", QStringLiteral("KvConfig"), 1, QStringLiteral("ADMIN")},
        {"for the template designer", QStringLiteral("KvTemplates"), 1, QStringLiteral("ADMIN")},
        {"for the report manager", QStringLiteral("KvReports"), 7, QStringLiteral("TBAKER")},
    };
    for (const auto &f : forged) {
        SCOPED_TRACE(f.name);
        const QString path = forge(f.program, f.usersId, f.operId);
        auto refused = redeemer().redeem(path, f.program);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().contains(QStringLiteral("not issued by a logged-in program"))) << refused.error().toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// The file of a redeemed ticket, put back in place: its record is gone.
TEST_P(TicketLedgerTest, AReplayedTicketIsRefused)
{
    auto issued = issuer().issue(QStringLiteral("KvTemplates"), tbaker);
    ASSERT_TRUE(issued) << issued.error().toStdString();
    const QByteArray copy = read(issued->path);
    ASSERT_FALSE(copy.isEmpty());
    ASSERT_TRUE(redeemer().redeem(issued->path, QStringLiteral("KvTemplates"), 7));
    writePrivate(issued->path, copy);
    auto again = redeemer().redeem(issued->path, QStringLiteral("KvTemplates"), 7);
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().contains(QStringLiteral("used already"))) << again.error().toStdString();
}

// A late ticket is refused by the time of its record, whatever the file says,
// and its record is gone with it.
TEST_P(TicketLedgerTest, AnExpiredTicketIsRefused)
{
    auto issued = issuer().issue(QStringLiteral("KvConfig"), tbaker);
    ASSERT_TRUE(issued) << issued.error().toStdString();
    QByteArray text = read(issued->path);
    const qsizetype at = text.indexOf("Expires=");
    ASSERT_GE(at, 0);
    text = text.left(at) + "Expires=" + now.addDays(1).toString(Qt::ISODate).toLatin1() + "\n";
    writePrivate(issued->path, text);
    auto late = redeemer(3).redeem(issued->path, QStringLiteral("KvConfig"), 7);
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().contains(QStringLiteral("expired"))) << late.error().toStdString();
    EXPECT_EQ(rows(), 0);
}

// A real ticket whose file was changed to name another operator is refused:
// the record says who it was issued for.
TEST_P(TicketLedgerTest, AnAlteredTicketIsRefused)
{
    auto issued = issuer().issue(QStringLiteral("KvConfig"), tbaker);
    ASSERT_TRUE(issued) << issued.error().toStdString();
    QByteArray text = read(issued->path);
    text.replace("UsersId=7", "UsersId=1");
    text.replace("OperId=TBAKER", "OperId=ADMIN");
    writePrivate(issued->path, text);
    auto refused = redeemer().redeem(issued->path, QStringLiteral("KvConfig"), 1);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("does not match its record"))) << refused.error().toStdString();
}

// Records of tickets nobody redeemed do not pile up: issuing forgets the expired ones.
TEST_P(TicketLedgerTest, ExpiredRecordsAreForgotten)
{
    const TicketOffice yesterday(kvtest::ticketLedger(db), folder(), [this] { return now.addDays(-1); });
    ASSERT_TRUE(yesterday.issue(QStringLiteral("KvConfig"), tbaker));
    ASSERT_TRUE(yesterday.issue(QStringLiteral("KvReports"), tbaker));
    EXPECT_EQ(rows(), 2);
    ASSERT_TRUE(issuer().issue(QStringLiteral("KvConfig"), tbaker));
    EXPECT_EQ(rows(), 1);
}

// A database made before the table existed gets it at first use; a new
// database has it from the start.
TEST_P(TicketLedgerTest, TheTableIsMadeForOlderDatabases)
{
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("First-Admin-9");
    ASSERT_TRUE(kv::newdb::createSchema(*db, options));
    EXPECT_EQ(rows(), 0);
    exec(QStringLiteral("DROP TABLE ISSUEDTICKETS"));
    auto issued = issuer().issue(QStringLiteral("KvConfig"), tbaker);
    ASSERT_TRUE(issued) << issued.error().toStdString();
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(redeemer().redeem(issued->path, QStringLiteral("KvConfig"), 7));
}

// Without a ledger nothing is issued or redeemed.
TEST_P(TicketLedgerTest, NoLedgerNoTicket)
{
    const TicketOffice none(nullptr, folder());
    EXPECT_FALSE(none.issue(QStringLiteral("KvConfig"), tbaker));
    auto issued = issuer().issue(QStringLiteral("KvConfig"), tbaker);
    ASSERT_TRUE(issued);
    EXPECT_FALSE(none.redeem(issued->path, QStringLiteral("KvConfig")));
}

KV_DB_INSTANTIATE(TicketLedgerTest);

} // namespace
