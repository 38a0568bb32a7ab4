// The editor's model on both engines: new tips and their numbers, the order
// of the save checks, keywords through their three lists, one transaction for
// tip and keywords, the rights on manager and status, and two agents on one
// tip: the first holds the edit lock, the manager refuses the second, the
// viewer's edit link opens it read-only and its save is refused, and once the
// first closes the second may edit.
#include <client/hottips/hottipeditor.h>
#include <client/hottips/hottipmanager.h>
#include <client/hottips/hottipviewer.h>

#include <dbfixture.h>
#include <newdb/newdatabase.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kv::hottips;

namespace kvtest {
namespace {

// Each test starts with one pending tip, number 5, which belongs to WRITER and has two keywords.
// Editors, managers and viewers are built from context(), which supplies the rights, the folder
// for lock files, the number source and the clock, so one test can play several agents against the
// same rows.
class HotTipEditorDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped test or a missing connection ends here, before db is dereferenced.
        if (IsSkipped() || !db)
            return;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("pw");
        ASSERT_TRUE(kv::newdb::createSchema(*db, options).ok());
        ASSERT_TRUE(server.isValid());
        // Lock files are kept in USERS below the server folder, so the folder must exist before a
        // test asks for a lock.
        ASSERT_TRUE(QDir().mkpath(server.filePath(QStringLiteral("USERS"))));
        exec("INSERT INTO CATEGORY (CATEGORY_ID, CATNAME) VALUES (1, 'Printers')");
        exec("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODCODE, PRODDESC) VALUES (10, 1, 'LASER', 'Laser printer')");
        // CATEGORY is left out, so the editor has to take the category from product 10. TIPUSED
        // and TIPWORDS hold values that a later save must leave as they are.
        exec("INSERT INTO HOTTIPS (HOTTIPS_ID, TIPID, TIPDESC, TIPMEMO, TIPSTATUS, TIPMGR, PROD_ID, TIPUSED, TIPWORDS) "
             "VALUES (5, 'TIP0000005', 'Paper jam', '  {\\rtf1 Open the tray.\\par}  ', 'Pending', 'WRITER', 10, 7, 'kept')");
        exec("INSERT INTO HTKEYS (HTKEYS_ID, HOTTIPS_ID, KEYWORD) VALUES (50, 5, 'PAPER')");
        exec("INSERT INTO HTKEYS (HTKEYS_ID, HOTTIPS_ID, KEYWORD) VALUES (51, 5, 'JAM')");
    }
    HotTipContext context(const QString &operId, bool admin, std::shared_ptr<kv::db::Connection> connection = {})
    {
        HotTipContext c;
        // Without a connection of its own the context uses the fixture's; passing another one
        // plays a second agent.
        c.connection = connection ? connection : db;
        c.rights.operId = operId;
        c.rights.featureHotTips = admin;
        c.rights.myPending = true;
        c.serverFolder = server.path();
        // The counter belongs to the fixture, so all models of one test draw from the same
        // sequence, starting at 1. The lambda holds this and must not outlive the fixture.
        c.nextTipNumber = [this] { return QString::number(++counter); };
        // A fixed time keeps results independent of the day the test runs.
        c.clock = [] { return QDateTime(QDate(2025, 3, 4), QTime(10, 0)); };
        return c;
    }
    QVariant column(const QString &sql)
    {
        // A failed statement becomes an invalid QVariant, which converts to 0 or an empty string.
        auto v = db->scalar(sql);
        return v.ok() ? *v : QVariant();
    }

    // The folder and whatever is left in it are removed when the fixture is destroyed.
    QTemporaryDir server;
    int counter = 0;
};

TEST_P(HotTipEditorDb, NewTipIsCheckedInOrderAndSavedWithItsKeywords)
{
    HotTipEditorModel m(context("WRITER", false));
    ASSERT_TRUE(m.NewHotTip().ok());
    // The source returned "1", which is padded to seven digits behind "TIP".
    EXPECT_EQ(m.values.tipId, "TIP0000001");
    EXPECT_EQ(m.values.status, "Pending");
    EXPECT_EQ(m.values.manager, "WRITER");
    EXPECT_FALSE(m.values.categoryId.isValid());

    // Turns the two layers of validate() into one text: the outer result must succeed, and the
    // inner one is empty when nothing is wrong, which gives an empty string here.
    const auto problem = [&] {
        auto r = m.validate();
        EXPECT_TRUE(r.ok());
        return r.ok() && *r ? (*r)->message : QString();
    };
    // From here each step mends only what the last message complained of, so the messages appear
    // in the order of the checks: number present, number unique, description, then category and
    // product.
    m.values.tipId = "  ";
    EXPECT_EQ(problem(), "A unique tip id is required.");
    m.values.tipId = "TIP0000005"; // another tip's number
    EXPECT_EQ(problem(), "Another hot tip exists with that tip id. \r\nA unique tip id is required.");
    m.values.tipId = "TIP0000001";
    EXPECT_EQ(problem(), "A hot tip description is required.");
    m.values.description = "Toner streaks";
    EXPECT_EQ(problem(), "A valid category and product is required.");
    m.values.categoryId = 1;
    m.values.prodId = 10;
    EXPECT_EQ(problem(), QString());

    // Keywords: upper case, no duplicates, added and deleted before OK writes nothing.
    ASSERT_TRUE(m.addKeyword("toner").ok());
    EXPECT_EQ(m.addKeyword("TONER").error(), "Unable to add duplicate keyword.");
    ASSERT_TRUE(m.addKeyword("streak").ok());
    ASSERT_TRUE(m.addKeyword("gone").ok());
    m.deleteKeyword("GONE");
    // The new text is put in upper case before comparing, so "streak" equals the existing STREAK
    // and is refused even though it is the same entry. "streaks" becomes STREAKS and passes.
    EXPECT_EQ(m.editKeyword("STREAK", "streak").error(), "Unable to edit to a duplicate keyword.");
    ASSERT_TRUE(m.editKeyword("STREAK", "streaks").ok());
    EXPECT_EQ(m.keywordCaptions(), QStringList({"TONER", "STREAKS"}));

    // A writer cannot make it active: status, manager and flags stay his.
    m.values.status = "Active";
    m.values.manager = "ADMIN";
    m.values.allowPublish = true;
    m.values.memo = "{\\rtf1 Shake the toner.\\par}";
    auto saved = m.save();
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    // An empty inner value means the tip was saved; a filled one would be the problem that stopped
    // it.
    ASSERT_FALSE(*saved);
    EXPECT_GT(m.hotTipsId(), 0);
    // The row is read back from the database because m.values still holds the refused Active,
    // ADMIN and publish settings.
    auto row = db->query(QStringLiteral("SELECT TIPID, TIPSTATUS, TIPMGR, TIP_PUBLISH, TIPLOPER, CATEGORY, TIPDATE FROM HOTTIPS "
                                        "WHERE HOTTIPS_ID = :id"),
                         {{":id", m.hotTipsId()}});
    ASSERT_TRUE(row.ok());
    EXPECT_EQ((*row)->value(0).toString(), "TIP0000001");
    EXPECT_EQ((*row)->value(1).toString(), "Pending");
    EXPECT_EQ((*row)->value(2).toString(), "WRITER");
    EXPECT_FALSE((*row)->value(3).toBool());
    EXPECT_EQ((*row)->value(4).toString(), "WRITER");
    EXPECT_EQ((*row)->value(5).toInt(), 1);
    // TONER and STREAKS remain; GONE was added and deleted before the save and never became a row.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM HTKEYS WHERE HOTTIPS_ID = %1").arg(m.hotTipsId())).toInt(), 2);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM HTKEYS WHERE KEYWORD = 'GONE'")).toInt(), 0);

    // A cancelled new tip still used its number.
    HotTipEditorModel cancelled(context("WRITER", false));
    // The first model took number 1 and this one takes 2 without ever being saved, so the next
    // gets 3.
    ASSERT_TRUE(cancelled.NewHotTip().ok());
    HotTipEditorModel next(context("WRITER", false));
    ASSERT_TRUE(next.NewHotTip().ok());
    EXPECT_EQ(next.values.tipId, "TIP0000003");
}

TEST_P(HotTipEditorDb, ActiveNeedsAKeywordAndUntouchedColumnsStay)
{
    HotTipEditorModel m(context("ADMIN", true));
    ASSERT_TRUE(m.EditHotTip(5, HotTipEditorModel::LockPolicy::Required).ok());
    EXPECT_TRUE(m.holdsLock());
    EXPECT_EQ(m.values.categoryId.toInt(), 1); // from the product
    EXPECT_EQ(m.keywordCaptions().size(), 2);
    // Deletions wait in the model until a save succeeds. The refused save below keeps them
    // waiting, so the second one removes PAPER and JAM and adds FEEDER, leaving one row.
    m.deleteKeyword("PAPER");
    m.deleteKeyword("JAM");
    m.values.status = "Active";
    auto refused = m.save();
    ASSERT_TRUE(refused.ok());
    // A refused save is not an error: the result is ok and carries the message and the field that
    // should get the focus.
    ASSERT_TRUE(*refused);
    EXPECT_EQ((*refused)->message, "An active hot tip requires at least one keyword.");
    EXPECT_EQ((*refused)->focus, HotTipEditorModel::Field::Keywords);
    ASSERT_TRUE(m.addKeyword("feeder").ok());
    // The same number is not checked again.
    auto saved = m.save();
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_FALSE(*saved);
    EXPECT_EQ(column("SELECT TIPSTATUS FROM HOTTIPS WHERE HOTTIPS_ID = 5").toString(), "Active");
    // The save must write only the columns the editor handles; the seeded 7 and "kept" show that
    // the others were not reset.
    EXPECT_EQ(column("SELECT TIPUSED FROM HOTTIPS WHERE HOTTIPS_ID = 5").toInt(), 7);
    EXPECT_EQ(column("SELECT TIPWORDS FROM HOTTIPS WHERE HOTTIPS_ID = 5").toString(), "kept");
    EXPECT_EQ(column("SELECT COUNT(*) FROM HTKEYS WHERE HOTTIPS_ID = 5").toInt(), 1);
}

TEST_P(HotTipEditorDb, TwoAgentsOnOneTip)
{
    // A second connection to the same test database stands for the other agent's workstation.
    auto second = testDb->connect();
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    // The file is named after HOTTIPS_ID, which is 5, and not after the tip number.
    const QString lockFile = server.filePath(QStringLiteral("USERS/HOTTIP5.LCK"));
    {
        // The first agent edits through the manager and holds the lock.
        HotTipEditorModel first(context("ADMIN", true));
        ASSERT_TRUE(first.EditHotTip(5, HotTipEditorModel::LockPolicy::Required).ok());
        EXPECT_TRUE(QFile::exists(lockFile));

        // The second agent's manager is refused with the lock message.
        HotTipEditorModel refused(context("WRITER", true, *second));
        auto r = refused.EditHotTip(5, HotTipEditorModel::LockPolicy::Required);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Unable to open HotTip for editing.\r\n\r\nAnother user is currently editing the requested HotTip.");

        // Through the viewer's link it opens read-only, and cannot be saved.
        HotTipEditorModel readOnly(context("WRITER", true, *second));
        // The same held lock that fails under Required leads here to a successful but read-only
        // opening.
        ASSERT_TRUE(readOnly.EditHotTip(5, HotTipEditorModel::LockPolicy::OrReadOnly).ok());
        EXPECT_TRUE(readOnly.readOnly());
        readOnly.values.description = "Overwritten";
        EXPECT_FALSE(readOnly.save().ok());

        first.values.description = "Paper jam in tray 2";
        auto saved = first.save();
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
        EXPECT_FALSE(*saved);
    }
    // The first closed: the lock file is gone and the second may edit.
    EXPECT_FALSE(QFile::exists(lockFile));
    // The first agent's text is stored, so the read-only model's "Overwritten" never reached the
    // row.
    EXPECT_EQ(column("SELECT TIPDESC FROM HOTTIPS WHERE HOTTIPS_ID = 5").toString(), "Paper jam in tray 2");
    HotTipEditorModel now(context("WRITER", true, *second));
    // Same agent, connection and policy as in the refused attempt; only the lock has gone.
    ASSERT_TRUE(now.EditHotTip(5, HotTipEditorModel::LockPolicy::Required).ok());
    EXPECT_FALSE(now.readOnly());
    EXPECT_EQ(now.values.description, "Paper jam in tray 2");
}

TEST_P(HotTipEditorDb, ManagerViewsAndStatementsBindWhatIsTyped)
{
    // Both the agent's name and the search text contain an apostrophe, so splicing either into the
    // statement would break it.
    HotTipContext c = context("O'HARA", false);
    HotTipManagerModel writer(c);
    ASSERT_EQ(writer.views().size(), 1);
    EXPECT_EQ(writer.views().at(0).caption, ". My Pending .");
    EXPECT_FALSE(writer.buttons("MYPENDING").deleteVisible);
    EXPECT_TRUE(writer.buttons("MYPENDING").newVisible);
    const FindQuery q = writer.query("MYPENDING", ManagerSearch::Keywords, "pa'per");
    // The statement has no quote character at all, so the values can only travel as parameters.
    // Running it then shows that the engine accepts it; no rows come back because tip 5 belongs to
    // WRITER.
    EXPECT_FALSE(q.sql.contains(QLatin1Char('\'')));
    auto rows = db->query(q.sql, q.params);
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    EXPECT_TRUE((*rows)->isEmpty());
    // Keyword mode: a tip once per matching keyword.
    HotTipManagerModel admin(context("ADMIN", true));
    EXPECT_EQ(admin.views().at(0).key, "ALL");
    exec("INSERT INTO HTKEYS (HTKEYS_ID, HOTTIPS_ID, KEYWORD) VALUES (52, 5, 'JAMMED')");
    // JAM matches as a prefix: the keywords JAM and JAMMED each give a row for tip 5, while PAPER
    // gives none.
    const FindQuery jam = admin.query("ALL", ManagerSearch::Keywords, "JAM");
    auto jams = db->query(jam.sql, jam.params);
    ASSERT_TRUE(jams.ok()) << jams.error().toStdString();
    EXPECT_EQ((*jams)->rowCount(), 2);
    // "tray" occurs only in the tip's memo, so text mode must search the memo as well. The tip is
    // still pending and so falls within this view.
    const FindQuery text = admin.query("ALLPENDING", ManagerSearch::Text, "tray");
    auto texts = db->query(text.sql, text.params);
    ASSERT_TRUE(texts.ok()) << texts.error().toStdString();
    EXPECT_EQ((*texts)->rowCount(), 1);
    auto preview = admin.preview(5);
    ASSERT_TRUE(preview.ok());
    EXPECT_TRUE(preview->canEdit);
    ASSERT_TRUE(admin.deleteTip(5).ok());
    // Previewing a deleted tip still succeeds and reports it as not found.
    EXPECT_FALSE(admin.preview(5)->found);
    // Its keyword rows stay.
    EXPECT_EQ(column("SELECT COUNT(*) FROM HTKEYS WHERE HOTTIPS_ID = 5").toInt(), 3);
}

TEST_P(HotTipEditorDb, ViewerShowsKeywordsAndTheEditLinkByRights)
{
    auto tip = loadViewedTip(*db, 5);
    ASSERT_TRUE(tip.ok());
    // Keywords come sorted, although PAPER was inserted before JAM.
    EXPECT_EQ(tip->keywords, QStringList({"JAM", "PAPER"}));
    QTextDocument doc;
    showTipDocument(*tip, doc);
    EXPECT_TRUE(doc.toPlainText().contains("Open the tray."));
    EXPECT_TRUE(doc.toPlainText().endsWith("Keywords:\nJAM, PAPER"));
    EXPECT_EQ(loadViewedTip(*db, 99).error(), "Unable to load Hot Tip.\r\nHot Tip was not found.");

    HotTipRights mine;
    // Lower case on purpose: the name must match the manager WRITER without regard to case. Of the
    // three calls below, only the agent's own pending tip may be edited.
    mine.operId = "writer";
    mine.myPending = true;
    EXPECT_TRUE(canEditFromViewer(mine, "Pending", "WRITER"));
    EXPECT_FALSE(canEditFromViewer(mine, "Pending", "OTHER"));
    EXPECT_FALSE(canEditFromViewer(mine, "Active", "WRITER"));

    // Printing: the single tip of an inactive tip prints nothing, even for a supervisor.
    exec("UPDATE HOTTIPS SET TIPSTATUS = 'Inactive' WHERE HOTTIPS_ID = 5");
    PrintOptions single;
    single.tipText = "TIP0000005";
    single.includeInactive = true;
    QTextDocument printout;
    // The value is the number of tips printed. In single mode includeInactive makes no difference.
    EXPECT_EQ(*buildPrintDocument(*db, single, printout), 0);
    PrintOptions range;
    range.range = true;
    // A range takes the text as the start of a tip number, so TIP00 covers TIP0000005. The
    // inactive tip is left out until includeInactive is set.
    range.tipText = "TIP00";
    EXPECT_EQ(*buildPrintDocument(*db, range, printout), 0);
    range.includeInactive = true;
    EXPECT_EQ(*buildPrintDocument(*db, range, printout), 1);
    EXPECT_TRUE(printout.toPlainText().contains("Keywords: JAM, PAPER"));
    PrintOptions quote;
    quote.range = true;
    quote.tipText = "x' OR '1'='1";
    // The typed text must stay a bound value; spliced in, its quotes would add a condition that is
    // always true.
    EXPECT_FALSE(buildPrintQuery(quote).sql.contains("OR '1'"));
    EXPECT_EQ(*buildPrintDocument(*db, quote, printout), 0);
}

KV_DB_INSTANTIATE(HotTipEditorDb);

} // namespace
} // namespace kvtest
