// VIEWBUGS keeps the priority code as its key column, which known issues
// share; its module finds, names and refreshes rows by BUGS_ID instead.

#include "viewfixture.h"

#include <tables/kelvarodm.h>
#include <views/viewbugs.h>

#include <db/recordset.h>
#include <framework/framework.h>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::data;
using viewtest::ViewDb;

namespace {

class ViewBugsModule : public ViewDb {
protected:
    std::shared_ptr<TVIEWBUGSDM> module()
    {
        auto dm = std::dynamic_pointer_cast<TVIEWBUGSDM>(GetJoinType(QStringLiteral("ViewBugs")));
        EXPECT_NE(dm, nullptr);
        return dm;
    }
};

TEST_P(ViewBugsModule, LoadAndRefreshFindTheIssueNotItsPriority)
{
    auto dm = module();
    ASSERT_NE(dm, nullptr);
    auto second = As<IVIEWBUGS>(dm->Load(k.bug2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->BUGNAME().AsString(), QStringLiteral("KI-2"));
    EXPECT_EQ(second->PRICODE().AsInteger(), k.urgent) << "shared with KI-1";
    EXPECT_EQ(As<IMetaData>(second)->KeyFieldName(), QStringLiteral("PRICODE"));

    // The value that names the row loads that very row again.
    const int key = dm->GetKeyValue(second);
    EXPECT_EQ(key, k.bug2);
    auto again = As<IVIEWBUGS>(dm->Load(key));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->BUGS_ID().AsInteger(), k.bug2);
    EXPECT_EQ(again->DESCR().AsString(), QStringLiteral("Loses undo"));

    // Through the record's own module as well.
    auto viaRecord = As<IVIEWBUGS>(As<IOrvRootDMProvider>(second)->OrvRootDM()->Load(k.bug1));
    ASSERT_NE(viaRecord, nullptr);
    EXPECT_EQ(viaRecord->BUGNAME().AsString(), QStringLiteral("KI-1"));

    EXPECT_EQ(dm->Load(k.bug3 + 1000), nullptr);
    // The priority's key names no issue by itself.
    if (k.urgent != k.bug1 && k.urgent != k.bug2 && k.urgent != k.bug3) {
        EXPECT_EQ(dm->Load(k.urgent), nullptr);
    }
}

TEST_P(ViewBugsModule, RowsCarryPriorityProductAndCategory)
{
    auto dm = module();
    ASSERT_NE(dm, nullptr);
    auto one = As<IVIEWBUGS>(dm->Load(k.bug1));
    EXPECT_EQ(one->ESCDESC().AsString(), QStringLiteral("Urgent"));
    EXPECT_EQ(one->IMPORTANCE().AsInteger(), 0);
    EXPECT_EQ(one->NORMALBACK().AsInteger(), 12);
    EXPECT_EQ(one->PRODCODE().AsString(), QStringLiteral("LP5"));
    EXPECT_EQ(one->PRODDESC().AsString(), QStringLiteral("Laser printer"));
    EXPECT_EQ(one->CATNAME().AsString(), QStringLiteral("Hardware"));
    EXPECT_EQ(one->CATEGORY_ID().AsInteger(), k.hardware);
    EXPECT_DOUBLE_EQ(one->EFFORT().AsFloat(), 1.5);
    EXPECT_EQ(one->ISSUETYPE().AsInteger(), 0);

    // Without a product the issue keeps the category name it was given.
    auto three = As<IVIEWBUGS>(dm->Load(k.bug3));
    EXPECT_EQ(three->CATNAME().AsString(), QStringLiteral("Documentation"));
    EXPECT_TRUE(three->CATEGORY_ID().IsNull());
    EXPECT_EQ(three->ESCDESC().AsString(), QStringLiteral("Routine"));
    EXPECT_EQ(three->ISSUETYPE().AsInteger(), 3);
    EXPECT_EQ(three->USERFLAG().AsInteger(), 2);

    // The list window's query and its refresh of one issue.
    EXPECT_EQ(dm->Select(QString(), QStringLiteral("IMPORTANCE Desc"), 0, false, QStringLiteral("*")).size(), 3u);
    auto rs = db->query(QStringLiteral("SELECT * FROM ViewBugs where Bugs_Id = ") + QString::number(k.bug2));
    ASSERT_TRUE(rs);
    (*rs)->first();
    ASSERT_FALSE((*rs)->eof());
    EXPECT_EQ((*rs)->value(QStringLiteral("BUGNAME")).toString(), QStringLiteral("KI-2"));
}

TEST_P(ViewBugsModule, RecordsFromAnotherQueryAreNamedByBugsId)
{
    auto dm = module();
    ASSERT_NE(dm, nullptr);
    auto rs = db->query(QStringLiteral("SELECT * FROM VIEWBUGS WHERE BUGS_ID = ") + QString::number(k.bug2));
    ASSERT_TRUE(rs);
    (*rs)->first();
    auto obj = dm->CreateObjectFromDS(**rs);
    EXPECT_EQ(dm->GetKeyValue(obj), k.bug2);
    EXPECT_EQ(As<IVIEWBUGS>(obj)->PRICODE().AsInteger(), k.urgent);

    // A row that lacks BUGS_ID cannot name an issue.
    rs = db->query(QStringLiteral("SELECT PRICODE, BUGNAME FROM VIEWBUGS"));
    ASSERT_TRUE(rs);
    (*rs)->first();
    try {
        dm->CreateObjectFromDS(**rs, QStringLiteral("qryBug"));
        ADD_FAILURE() << "a row without BUGS_ID was accepted";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Dataset qryBug does not contain VIEWBUGS's row key field BUGS_ID"));
    }
}

TEST_P(ViewBugsModule, TheViewIsReadOnly)
{
    auto dm = module();
    ASSERT_NE(dm, nullptr);
    auto one = dm->Load(k.bug1);
    // Deleting through the view is refused by the database and names the
    // issue's own key; no known issue goes.
    EXPECT_THROW(dm->Delete(one), kv::Exception);
    EXPECT_EQ(dm->LastStatement(), QStringLiteral("DELETE FROM VIEWBUGS WHERE BUGS_ID=%1").arg(k.bug1));
    As<IVIEWBUGS>(one)->DESCR().SetAsString(QStringLiteral("changed"));
    EXPECT_THROW(dm->Save(one), kv::Exception);
    EXPECT_EQ(dm->Count(QString(), QStringLiteral("*")), 3);
    EXPECT_EQ(As<IVIEWBUGS>(dm->Load(k.bug1))->DESCR().AsString(), QStringLiteral("Smudges"));
}

KV_DB_INSTANTIATE(ViewBugsModule);

} // namespace
