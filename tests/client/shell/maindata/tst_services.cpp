// The main data module's services on their own, as a window receives them:
// each works over a connection and the current user without the rest of the
// module, and the module hands out the very objects its published operations
// use.

#include "maindatafixture.h"

#include <maindata/atomicnumbers.h>
#include <maindata/currentuser.h>
#include <maindata/inquirylocks.h>
#include <maindata/queuecounters.h>
#include <maindata/sessionvalues.h>

#include <tables/kelvarodm.h>

#include <db/connection.h>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::maindata;

class MainDataServices : public MainDataTest {};

TEST_P(MainDataServices, ACurrentUserBeforeAndAfterTheLogin)
{
    QStringList changes;
    // The callback gets the operator id at each set(), which is how others learn of a login or
    // logout.
    CurrentUser user([&](const QString &operId) { changes << operId; });
    EXPECT_FALSE(user.loggedIn());
    EXPECT_EQ(user.usersId(), 0);
    EXPECT_TRUE(user.operId().isEmpty());
    // The rights can be read before a login and are then simply off, so callers need no check for
    // a user first.
    EXPECT_FALSE(user.listEditRights().add || user.listEditRights().edit || user.listEditRights().remove);
    user.set(mainData->CurrentUser()); // the supervisor
    EXPECT_TRUE(user.loggedIn());
    EXPECT_EQ(user.operId(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(user.listEditRights().remove);
    // A null user is the logout. It is reported as an empty operator id, the second entry expected
    // below.
    user.set(nullptr);
    EXPECT_EQ(changes, (QStringList{QStringLiteral("ADMIN"), QString()}));
}

TEST_P(MainDataServices, LocksAndCountersWorkWithoutTheModule)
{
    const int other = addUser(QStringLiteral("BOB"));
    CurrentUser admin;
    admin.set(mainData->CurrentUser());
    CurrentUser bob;
    // Bob never logs in: his record is loaded by its id. The services need no more than a
    // CurrentUser holding a record.
    bob.set(kv::data::As<kv::data::IUSERS>(kv::data::TUSERSDM::Create(db)->Load(other)));
    InquiryLocks adminLocks(*db, admin), bobLocks(*db, bob);
    const int inquiry = addInquiry(QStringLiteral("BOB"));
    EXPECT_TRUE(bobLocks.lock(inquiry));
    EXPECT_FALSE(adminLocks.lock(inquiry));
    adminLocks.clearUserLocks(); // only the admin's own
    EXPECT_FALSE(adminLocks.lock(inquiry));
    // Only a call made for the holder frees the lock, so the admin succeeds now although his own
    // clearing changed nothing.
    bobLocks.clearUserLocks();
    EXPECT_TRUE(adminLocks.lock(inquiry));

    // The clock is passed as a function and reads clockNow at each call. The service runs for the
    // admin but is asked by name, so it reports BOB's single inquiry and finished count.
    QueueCounters counters(*db, admin, [this] { return clockNow; });
    EXPECT_EQ(counters.counts(QStringLiteral("BOB"), true).open, 1);
    counters.incFinished(QStringLiteral("BOB"));
    EXPECT_EQ(counters.counts(QStringLiteral("BOB"), false).finished, 1);
}

TEST_P(MainDataServices, NumbersFromTheServiceAndFromTheModuleShareOneCounter)
{
    // The folder must be the module's own server folder, closing slash included, so that both use
    // the same lock file.
    AtomicNumbers numbers(*db, [this] { return serverFolder.path() + QLatin1Char('/'); }, 5, std::chrono::milliseconds(5));
    // The first number is taken as it comes and only the distance is checked: if it is 1, the
    // module must give 2 and the service it hands out 3.
    const int first = numbers.next(QStringLiteral("inquiry"), QStringLiteral("inqno"), false).toInt();
    EXPECT_EQ(mainData->GetAtomicNumber(QStringLiteral("inquiry"), QStringLiteral("inqno"), false).toInt(), first + 1);
    EXPECT_EQ(mainData->Numbers().next(QStringLiteral("inquiry"), QStringLiteral("inqno"), false).toInt(), first + 2);
}

TEST_P(MainDataServices, TheModuleForwardsToItsServices)
{
    // Written through the service and read through the module, then the other way round, which
    // shows that both work on one store.
    mainData->Session().set(QStringLiteral("LASTBUG.CATNAME"), QStringLiteral("Printing"));
    EXPECT_EQ(mainData->GetSession(QStringLiteral("lastbug.catname")), QStringLiteral("Printing"));
    mainData->SetSession(QStringLiteral("LASTBUG.CATNAME"), QString());
    EXPECT_TRUE(mainData->Session().get(QStringLiteral("LASTBUG.CATNAME")).isEmpty());
    EXPECT_EQ(mainData->User().operId(), QStringLiteral("ADMIN"));
    mainData->Lists().AddRecentInquiry(12);
    // The list is text with one id per line, each ended by CR LF, the last one too.
    EXPECT_EQ(mainData->GetRecentInquiries(), QStringLiteral("12\r\n"));
    mainData->LoadIFormData(QStringLiteral("Name = Joe"));
    EXPECT_TRUE(mainData->IForm().HasData());
}

KV_DB_INSTANTIATE(MainDataServices);

} // namespace
} // namespace kvtest
