// One-time tickets: accepted once by the program they name, for the operator
// they name, while fresh, from the private ticket folder of their own system
// user; refused otherwise, and used up by any attempt.

#include <ticket/programlock.h>
#include <ticket/ticket.h>
#include <localuser.h>
#include <ticketfixture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using kv::ticket::TicketHolder;
using kv::ticket::TicketOffice;

namespace {

// gtest makes a new fixture for each test, so folder, ledger and clock start afresh. Every
// office() call builds another TicketOffice; what one office knows of another's ticket comes from
// the folder and the shared ledger, as it would between two programs.
class TicketTest : public ::testing::Test {
protected:
    // The fixture does not create this folder; issuing a ticket does.
    QString folder() const { return dir.filePath(QStringLiteral("tickets")); }
    TicketOffice office() const
    {
        // The clock is passed as a function that reads the fixture's fixed time, so no test
        // depends on how long it takes to run.
        return TicketOffice(ledger, folder(), [this] { return now; });
    }
    // Must stay declared before the ledger, whose initialiser already asks it for a path.
    QTemporaryDir dir;
    // The programs' record of their tickets, in a database file of this test.
    std::shared_ptr<kv::ticket::TicketLedger> ledger = kvtest::fileTicketLedger(dir.filePath(QStringLiteral("db")));
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    TicketHolder agnes{7, QStringLiteral("AGNES B")};
};

TEST_F(TicketTest, IsPrivateAndAcceptedOnce)
{
    auto issued = office().issue(QStringLiteral("KvConfig"), agnes);
    ASSERT_TRUE(issued.ok()) << issued.error().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(issued->path).constData(), &st), 0);
    // The mask leaves the permission bits: the owner may read and write, nobody else may do
    // anything.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    // The folder is closed as well, so other users cannot even list the tokens that serve as file
    // names.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The token is also the file's name; redeeming relies on the two being equal, as the test with
    // a renamed ticket shows.
    EXPECT_EQ(QFileInfo(issued->path).fileName(), issued->token + QStringLiteral(".ticket"));
    // Picks the value that follows "--ticket" and passes over the other arguments.
    EXPECT_EQ(TicketOffice::ticketArgument({QStringLiteral("/KELVARO"), QStringLiteral("AGNES B"), QStringLiteral("--ticket"),
                                            issued->path}),
              issued->path);

    auto first = office().redeem(issued->path, QStringLiteral("KvConfig"), 7);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(first->usersId, 7);
    EXPECT_EQ(first->operId, QStringLiteral("AGNES B"));
    EXPECT_FALSE(QFileInfo::exists(issued->path));
    // Hidden files are listed too, so a leftover working file would show up.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // The file is gone by now, so "used already" can only come from the ledger's record, not from
    // the folder.
    auto again = office().redeem(issued->path, QStringLiteral("KvConfig"), 7);
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.error().contains(QStringLiteral("used already")));
}

TEST_F(TicketTest, TwoTicketsAreDifferent)
{
    auto a = office().issue(QStringLiteral("KvConfig"), agnes);
    auto b = office().issue(QStringLiteral("KvConfig"), agnes);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a->token, b->token);
    // The renamed ticket further down gets a name of the same 64 characters, so its length alone
    // gives no ground for refusal.
    EXPECT_EQ(a->token.size(), 64);
}

// Each row: what goes wrong, and a word of the refusal. Every refused
// ticket is used up, so it cannot be tried a second time either.
TEST_F(TicketTest, RefusalsUseTheTicketUp)
{
    struct Case {
        const char *name;
        QString program;
        std::optional<qint64> expected;
        int minutesLater;
        const char *reason;
    };
    // Each row departs in one point from the ticket issued for KvConfig and user 7; the minutes
    // move the clock of the redeeming office.
    const Case cases[] = {
        {"another program", QStringLiteral("KvTemplates"), 7, 0, "not meant for"},
        {"another operator", QStringLiteral("KvConfig"), 8, 0, "another operator"},
        {"expired", QStringLiteral("KvConfig"), 7, 3, "expired"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto issued = office().issue(QStringLiteral("KvConfig"), agnes);
        ASSERT_TRUE(issued.ok());
        // Shares ledger and folder with the issuing office and differs in its clock: in the last
        // row it is 60 * 3 = 180 seconds ahead.
        const TicketOffice later(ledger, folder(), [this, &c] { return now.addSecs(60 * c.minutesLater); });
        auto refused = later.redeem(issued->path, c.program, c.expected);
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.error().contains(QLatin1String(c.reason))) << refused.error().toStdString();
        EXPECT_FALSE(QFileInfo::exists(issued->path));
        // This attempt has the right program, operator and time, so nothing but the earlier
        // refusal can make it fail.
        EXPECT_FALSE(office().redeem(issued->path, QStringLiteral("KvConfig"), 7).ok());
    }
}

TEST_F(TicketTest, ATicketOfAnotherSystemUserIsRefusedAndLeftAlone)
{
    // Changing a file's owner takes superuser rights, so for an ordinary user the test is skipped
    // rather than failed.
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    auto issued = office().issue(QStringLiteral("KvConfig"), agnes);
    ASSERT_TRUE(issued.ok());
    ASSERT_EQ(::chown(QFile::encodeName(issued->path).constData(), 65534, 65534), 0);
    // The superuser could read the file whoever owns it, so the refusal has to come from comparing
    // the owner.
    auto refused = office().redeem(issued->path, QStringLiteral("KvConfig"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("another user")));
    // Unlike the refusals above, this one does not remove the file, which belongs to someone else.
    EXPECT_TRUE(QFileInfo::exists(issued->path));
}

TEST_F(TicketTest, ATicketOthersCanReadIsRefused)
{
    auto issued = office().issue(QStringLiteral("KvConfig"), agnes);
    ASSERT_TRUE(issued.ok());
    // Going from 0600 to 0644 adds reading for group and others; owner, place and contents stay
    // right.
    ASSERT_EQ(::chmod(QFile::encodeName(issued->path).constData(), 0644), 0);
    auto refused = office().redeem(issued->path, QStringLiteral("KvConfig"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("other users")));
}

TEST_F(TicketTest, ACopyOutsideTheTicketFolderOrUnderAnotherNameIsRefused)
{
    auto issued = office().issue(QStringLiteral("KvConfig"), agnes);
    ASSERT_TRUE(issued.ok());
    const QString outside = dir.filePath(QFileInfo(issued->path).fileName());
    ASSERT_TRUE(QFile::copy(issued->path, outside));
    // The copy has the right name and contents but lies one folder too high. The real ticket is
    // still there afterwards, since the rename below succeeds.
    EXPECT_FALSE(office().redeem(outside, QStringLiteral("KvConfig")).ok());

    // The token inside must be the file's own name.
    const QString renamed = folder() + QLatin1Char('/') + QString(64, QLatin1Char('a')) + QStringLiteral(".ticket");
    ASSERT_TRUE(QFile::rename(issued->path, renamed));
    // The new name has the right shape, but the token inside still is the old one.
    auto refused = office().redeem(renamed, QStringLiteral("KvConfig"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("damaged")));
    EXPECT_FALSE(office().redeem(dir.filePath(QStringLiteral("nothing.txt")), QStringLiteral("KvConfig")).ok());
}

TEST_F(TicketTest, AFolderOpenToOthersIsClosedBeforeAnyTicketIsWritten)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Set with chmod because the mode of a newly made folder is cut down by the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
    auto issued = office().issue(QStringLiteral("KvTemplates"), agnes);
    ASSERT_TRUE(issued.ok()) << issued.error().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    // Issuing succeeded, so the folder was tightened from 0777 to 0700 and not merely refused.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TicketTest, AnOperatorIsRequired)
{
    // Neither a holder without number and name nor an empty program name gets a ticket.
    EXPECT_FALSE(office().issue(QStringLiteral("KvConfig"), TicketHolder{0, QString()}).ok());
    EXPECT_FALSE(office().issue(QString(), agnes).ok());
}

} // namespace

// Without XDG_RUNTIME_DIR the ticket folder and the program locks lie in a
// folder whose name another local user can take first: then no ticket is
// written there and no lock taken there, with a clear reason.
TEST(TicketFolderOfAnotherUser, IsRefusedAndNeverUsed)
{
    KV_REQUIRE_SECOND_USER(other);
    QTemporaryDir db;
    // Has to exist before runtimeFolder() is asked, because the runtime folder is expected inside
    // it.
    kvtest::SharedTempFolder shared;
    const QByteArray runtime = QFile::encodeName(kv::ticket::runtimeFolder());
    ASSERT_TRUE(kv::ticket::runtimeFolder().startsWith(shared.path())) << runtime.constData();
    // The other user makes the folder first. The umask would trim the mode given to mkdir, so
    // chmod opens it fully: this process could write there, and the refusal must rest on the
    // owner.
    ASSERT_EQ(other->run([&] { return ::mkdir(runtime.constData(), 0777) == 0 && ::chmod(runtime.constData(), 0777) == 0 ? 0 : 1; }), 0);

    // No folder is passed, so the office takes its default below the runtime folder.
    const TicketOffice office(kvtest::fileTicketLedger(db.path()));
    EXPECT_TRUE(office.folder().startsWith(kv::ticket::runtimeFolder()));
    auto issued = office.issue(QStringLiteral("KvConfig"), TicketHolder{7, QStringLiteral("AGNES B")});
    ASSERT_FALSE(issued) << "a ticket was written in the other user's folder";
    EXPECT_TRUE(issued.error().contains(QStringLiteral("belongs to another user"))) << issued.error().toStdString();
    EXPECT_TRUE(issued.error().contains(other->name())) << issued.error().toStdString();

    const QString lock = kv::ticket::programLockPath(QStringLiteral("KvTemplates-TEMPLATES"));
    EXPECT_EQ(kv::ticket::holdProgramLock(lock), nullptr);
    // A lock that could not be taken must not make the program look as if it were running.
    EXPECT_FALSE(kv::ticket::isProgramRunning(lock));
    // Hidden entries count too, so neither a ticket, a lock file nor a working file may have been
    // left there.
    EXPECT_TRUE(QDir(QFile::decodeName(runtime)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}
