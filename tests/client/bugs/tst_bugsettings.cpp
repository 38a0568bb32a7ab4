// The shared options row: defaults when it is missing, the document's
// switches both ways, unknown attributes kept, a broken document refused,
// and the change counter on both engines.
#include "bugsfixture.h"

#include <bugs/bugsettings.h>

using namespace kv::bugs;

namespace kvtest {
namespace {

// Reads and writes the options document with parseBugSettings and bugSettingsXml, then stores it
// through loadBugSettings and saveBugSettings on both engines. Only values that differ from their
// defaults are written, while attributes the parser does not know are carried along. In the
// database the document lives in one GlobalSettings row, whose Flags value goes up by one with
// each save. A caller loads the row, changes its settings and saves that same row, because the row
// also carries the key and the counter.
TEST(BugSettingsDocument, EmptyDocumentMeansDefaults)
{
    auto s = parseBugSettings(QStringLiteral("<BUG-SETTINGS/>"));
    ASSERT_TRUE(s.ok());
    EXPECT_FALSE(s->quickFilter);
    EXPECT_FALSE(s->filterInquiry);
    for (bool shown : s->typeShown)
        EXPECT_TRUE(shown);
    // Defaults are not spelled out on writing, so the empty document comes back unchanged.
    EXPECT_EQ(bugSettingsXml(*s), QStringLiteral("<BUG-SETTINGS/>"));
}

TEST(BugSettingsDocument, OnlyExactTextsSwitch)
{
    // Exactly "1" turns the quick filter on and exactly "0" hides a type. Any other text leaves
    // the default, so "true" does not switch on and "00" does not hide.
    struct Case {
        const char *xml;
        bool quick;
        bool wishShown;
    } cases[] = {{R"(<BUG-SETTINGS quickfilter="1" wishbtn="0"/>)", true, false},
                 {R"(<BUG-SETTINGS quickfilter="true" wishbtn="false"/>)", false, true},
                 {R"(<BUG-SETTINGS quickfilter=" 1" wishbtn="00"/>)", false, true}};
    for (const Case &c : cases) {
        auto s = parseBugSettings(QString::fromLatin1(c.xml));
        ASSERT_TRUE(s.ok()) << c.xml;
        EXPECT_EQ(s->quickFilter, c.quick) << c.xml;
        EXPECT_EQ(s->typeShown[1], c.wishShown) << c.xml;
    }
}

TEST(BugSettingsDocument, RoundTripKeepsUnknownAttributes)
{
    auto s = parseBugSettings(QStringLiteral(R"(<BUG-SETTINGS later="x" filterdefaultfield="Owner" otherbtn="0"/>)"));
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->filterDefaultField, QStringLiteral("Owner"));
    EXPECT_FALSE(s->typeShown[5]);
    s->typeShown[3] = false;
    s->typeShown[5] = true;
    // Type 5 is shown again, so its otherbtn attribute is dropped; type 3 is now hidden, so docbtn
    // is added at the end. The unknown attribute keeps its place.
    EXPECT_EQ(bugSettingsXml(*s), QStringLiteral(R"(<BUG-SETTINGS later="x" filterdefaultfield="Owner" docbtn="0"/>)"));
}

TEST(BugSettingsDocument, BrokenDocumentsAreRefused)
{
    // In turn: a tag never closed, a wrong root element, no text at all, and two roots.
    for (const char *xml : {"<BUG-SETTINGS", "<OTHER/>", "", "<BUG-SETTINGS/><BUG-SETTINGS/>"})
        EXPECT_FALSE(parseBugSettings(QString::fromLatin1(xml)).ok()) << xml;
}

using BugSettingsDb = BugsDb;

TEST_P(BugSettingsDb, FirstSaveStoresTheRowAndEverySaveCounts)
{
    auto row = loadBugSettings(*db);
    ASSERT_TRUE(row.ok()) << row.failure().message.toStdString();
    // Key 0 means that no row is stored yet; the load still succeeds, with default settings and a
    // counter of 1.
    EXPECT_EQ(row->id, 0);
    EXPECT_EQ(row->flags, 1);
    row->settings.filterDefaultField = QStringLiteral("Description");
    ASSERT_TRUE(saveBugSettings(*db, *row).ok());
    auto again = loadBugSettings(*db);
    ASSERT_TRUE(again.ok());
    EXPECT_NE(again->id, 0);
    EXPECT_EQ(again->flags, 2);
    // The raw text is compared to show that only the changed setting was written.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Data FROM GlobalSettings WHERE DataKey = 'BUGS.SETTING'"))->toString(),
              QStringLiteral(R"(<BUG-SETTINGS filterdefaultfield="Description"/>)"));
    again->settings.quickFilter = true;
    again->settings.typeShown[1] = false;
    // This save must carry the key loaded above; that makes it an update of the row and not a
    // second insert.
    ASSERT_TRUE(saveBugSettings(*db, *again).ok());
    auto third = loadBugSettings(*db);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third->flags, 3);
    EXPECT_TRUE(third->settings.quickFilter);
    EXPECT_FALSE(third->settings.typeShown[1]);
    // Two saves took the counter from 1 to 3 and left a single row.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM GlobalSettings WHERE DataKey = 'BUGS.SETTING'"))->toInt(), 1);
}

TEST_P(BugSettingsDb, BrokenStoredDocumentIsAnError)
{
    // The stored text is cut off inside its first tag. Loading must report this, since falling
    // back to defaults would let the next save overwrite the shared options.
    exec("INSERT INTO GlobalSettings (GlobalSettings_ID, DataKey, Data, Flags) VALUES (77, 'BUGS.SETTING', '<BUG-SETTINGS', 4)");
    auto row = loadBugSettings(*db);
    ASSERT_FALSE(row.ok());
    EXPECT_EQ(row.failure().kind, kv::ErrorKind::InvalidInput);
}

KV_DB_INSTANTIATE(BugSettingsDb);

} // namespace
} // namespace kvtest
