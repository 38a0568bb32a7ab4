// The report manager's command line: a ticket from the client logs in once,
// for the operator it names and for this program only; a password argument
// is refused; a user id alone logs in at once as before.

#include <admin/reports/managerstart.h>

#include <ticket/ticket.h>
#include <ticketfixture.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::reports;

namespace {

class ManagerStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        office = std::make_unique<kv::ticket::TicketOffice>(kvtest::fileTicketLedger(folder.filePath(QStringLiteral("db"))),
                                                            folder.filePath(QStringLiteral("run/kelvaro-tickets")));
    }
    QString issue(const QString &program, const QString &operId)
    {
        auto issued = office->issue(program, kv::ticket::TicketHolder{7, operId});
        EXPECT_TRUE(issued.ok()) << (issued ? std::string() : issued.error().toStdString());
        return issued ? issued->path : QString();
    }
    QTemporaryDir folder;
    std::unique_ptr<kv::ticket::TicketOffice> office;
};

TEST_F(ManagerStartTest, ATicketIsAcceptedOnceForItsOperator)
{
    const QString path = issue(reportManagerProgramName(), QStringLiteral("MGRACE"));
    const ManagerStart first = readManagerCommandLine({QStringLiteral("mgrace"), QStringLiteral("--ticket"), path}, *office);
    EXPECT_TRUE(first.verified);
    EXPECT_EQ(first.userId, QStringLiteral("MGRACE"));
    EXPECT_TRUE(first.message.isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    // The same ticket again (a copied command line): refused, the login page asks.
    const ManagerStart again = readManagerCommandLine({QStringLiteral("MGRACE"), QStringLiteral("--ticket"), path}, *office);
    EXPECT_FALSE(again.verified);
    EXPECT_FALSE(again.loginNow);
    EXPECT_EQ(again.userId, QStringLiteral("MGRACE"));
    EXPECT_FALSE(again.message.isEmpty());
}

TEST_F(ManagerStartTest, TicketsForAnotherOperatorOrProgramAreRefused)
{
    struct Case {
        const char *name;
        QString program;
        QString ticketFor;
        QString claimed;
    };
    const Case cases[] = {
        {"another operator", reportManagerProgramName(), QStringLiteral("TBAKER"), QStringLiteral("MGRACE")},
        {"another program", QStringLiteral("KvConfig"), QStringLiteral("MGRACE"), QStringLiteral("MGRACE")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = issue(c.program, c.ticketFor);
        const ManagerStart start = readManagerCommandLine({c.claimed, QStringLiteral("--ticket"), path}, *office);
        EXPECT_FALSE(start.verified);
        EXPECT_FALSE(start.loginNow);
        EXPECT_FALSE(start.message.isEmpty());
        EXPECT_FALSE(QFile::exists(path)) << "a refused ticket is used up too";
    }
    // A ticket file that does not exist.
    const ManagerStart missing = readManagerCommandLine(
        {QStringLiteral("--ticket"), folder.filePath(QStringLiteral("run/kelvaro-tickets/nothing"))}, *office);
    EXPECT_FALSE(missing.verified);
    EXPECT_FALSE(missing.message.isEmpty());
}

TEST_F(ManagerStartTest, WithoutATicket)
{
    const ManagerStart password = readManagerCommandLine({QStringLiteral("MGRACE"), QStringLiteral("secret")}, *office);
    EXPECT_FALSE(password.verified);
    EXPECT_FALSE(password.loginNow);
    EXPECT_EQ(password.userId, QStringLiteral("MGRACE"));
    EXPECT_EQ(password.message, managerstarttexts::passwordRefused());

    const ManagerStart user = readManagerCommandLine({QStringLiteral("MGRACE")}, *office);
    EXPECT_TRUE(user.loginNow);
    EXPECT_FALSE(user.verified);
    EXPECT_TRUE(user.message.isEmpty());

    const ManagerStart none = readManagerCommandLine({}, *office);
    EXPECT_FALSE(none.loginNow);
    EXPECT_TRUE(none.userId.isEmpty());
}

} // namespace

// A ticket file made in the ticket folder by a process that has no record of
// it in the manager's database (well-formed, private, of this user) does not
// log anyone in.
TEST_F(ManagerStartTest, AForgedTicketIsRefused)
{
    const kv::ticket::TicketOffice elsewhere(kvtest::fileTicketLedger(folder.filePath(QStringLiteral("other-db"))),
                                             folder.filePath(QStringLiteral("run/kelvaro-tickets")));
    auto forged = elsewhere.issue(reportManagerProgramName(), kv::ticket::TicketHolder{1, QStringLiteral("ADMIN")});
    ASSERT_TRUE(forged) << forged.error().toStdString();
    const ManagerStart start = readManagerCommandLine({QStringLiteral("ADMIN"), QStringLiteral("--ticket"), forged->path}, *office);
    EXPECT_FALSE(start.verified);
    EXPECT_FALSE(start.loginNow);
    EXPECT_TRUE(start.message.contains(QStringLiteral("not issued by a logged-in program"))) << start.message.toStdString();
}
