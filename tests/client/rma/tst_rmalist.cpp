// The RMA list's search and the printed listing's filter on SQLite and
// PostgreSQL: every search column and listing field, texts with apostrophes,
// wildcards and SQL in them (bound, matched literally, changing nothing),
// Open/Closed/All, sorting, the one-second delay, delete and properties; the
// inquiry's RMA tab; and sixteen workstations creating returns at once.

#include "rmafixture.h"

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <rma/rmaedit.h>
#include <rma/rmalist.h>
#include <rma/rmalisting.h>
#include <rma/rmatab.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <report/reportpainter.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using kv::rma::RmaListModel;
using kv::rma::RmaType;

namespace kvtest {
namespace {

// A text that breaks a statement it is pasted into, and matches wildcards.
const QString kTricky = QStringLiteral("O'Brien's 50%_x'); DELETE FROM RMA; --");

// Fixture for the RMA list tests. GoogleTest makes a new object for each test and engine, so every
// test gets its own RmaDemo and starts from an empty RMA table that it fills through tricky() and
// plain(). Tests compare exact row counts, so rows left over from the demo data would break them.
class RmaList : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        widgetApplication();
        // The PostgreSQL requirement is checked before RmaDemo is built for that engine. A fatal
        // assertion here in SetUp() keeps the test body from running, so the tests may use demo
        // without testing it again.
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        demo = std::make_unique<RmaDemo>(GetParam());
        ASSERT_TRUE(demo->ready());
        // Clears the demo's own returns, because tests count the whole table and expect, for
        // example, 1 row after a delete or 128 after the workstation run.
        demo->db->execute(QStringLiteral("DELETE FROM RMA"));
        inquiryId = demo->inquiry->INQUIRY_ID().AsInteger();
        inqNo = demo->inquiry->INQNO().AsString();
    }
    // One RMA whose every searchable column holds `text` (plus its own mark).
    int tricky(const QString &text, bool complete)
    {
        // The texts are cut to 30, 25 or 20 characters depending on the column, and the search
        // test relies on these lengths. From kTricky, 20 characters end just after the D of
        // DELETE, 25 end with the whole word DELETE and 30 end with FROM.
        const QString t = text.left(20);
        return demo->insertRma({{QStringLiteral("RMANO"), text.left(30)},
                                {QStringLiteral("PRODUCT"), text.left(25)},
                                {QStringLiteral("CUSTNAME"), text.left(30)},
                                {QStringLiteral("CUSTCOM"), text.left(30)},
                                {QStringLiteral("SERIALNO"), t},
                                {QStringLiteral("DESCR"), text.left(30)},
                                {QStringLiteral("STATUS"), t},
                                {QStringLiteral("RMAUSER"), t},
                                {QStringLiteral("USERFLD01"), t},
                                {QStringLiteral("USERFLD02"), t},
                                {QStringLiteral("COMPLETE"), complete},
                                {QStringLiteral("RMADATE"), QDateTime(QDate(2026, 12, 10), QTime(15, 45))},
                                {QStringLiteral("SHIPDATE"), QDateTime(QDate(2026, 12, 11), QTime(0, 0))},
                                {QStringLiteral("INQUIRY_ID"), inquiryId}});
    }
    // A harmless row in which just the number, company, completion and inquiry vary; the serial
    // number follows from the number, so R-1 gets SN-R-1. The inquiry is a QVariant so that a null
    // one makes a return that belongs to no inquiry. No SHIPDATE is given, which the listing's
    // ship date test counts on.
    int plain(const QString &no, const QString &company, bool complete, QVariant inquiry)
    {
        return demo->insertRma({{QStringLiteral("RMANO"), no},
                                {QStringLiteral("PRODUCT"), QStringLiteral("Widget")},
                                {QStringLiteral("CUSTNAME"), QStringLiteral("Pat Doyle")},
                                {QStringLiteral("CUSTCOM"), company},
                                {QStringLiteral("SERIALNO"), QStringLiteral("SN-") + no},
                                {QStringLiteral("DESCR"), QStringLiteral("Broken")},
                                {QStringLiteral("STATUS"), QStringLiteral("Open")},
                                {QStringLiteral("RMAUSER"), QStringLiteral("TBAKER")},
                                {QStringLiteral("USERFLD01"), QStringLiteral("Blue")},
                                {QStringLiteral("USERFLD02"), QStringLiteral("Large")},
                                {QStringLiteral("COMPLETE"), complete},
                                {QStringLiteral("RMADATE"), QDateTime(QDate(2026, 12, 1), QTime(9, 0))},
                                {QStringLiteral("INQUIRY_ID"), inquiry}});
    }
    // Collects column 0, the RMA number, in row order. Comparing the result with a list therefore
    // checks the sorting as well as which rows were found.
    QStringList numbers(const RmaListModel &model) const
    {
        QStringList out;
        for (int r = 0; r < model.RowCount(); ++r)
            out << model.Cell(r, 0);
        return out;
    }
    std::unique_ptr<RmaDemo> demo;
    // Key and number of the demo's inquiry, read in SetUp(). Rows are tied to it by the key, while
    // searches and cells show the number.
    int inquiryId = 0;
    QString inqNo;
};

TEST_P(RmaList, EverySearchColumnFindsATextWithQuotesAndWildcardsLiterally)
{
    // The target is the one row that holds the literal percent sign and underscore. The other two
    // rows are there to be found by mistake: one if the wildcards were live, the other if the
    // filter were dropped.
    const int target = tricky(kTricky, false);
    // A row that the text's % and _ would match as wildcards.
    tricky(QStringLiteral("O'Brien's 50ABCDEFGH"), false);
    plain(QStringLiteral("R-1"), QStringLiteral("Acme"), false, inquiryId);
    const int total = demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA"));
    RmaListModel model(demo->services);
    const auto &columns = kv::rma::searchColumns();
    // One model goes through all the search columns, so each turn has to replace both the column
    // and the text of the turn before.
    for (int c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(columns[c].caption);
        model.SetSearchColumn(c);
        // The inquiry number holds none of the text: search it by its own.
        const bool byInquiry = QLatin1String(columns[c].column) == QLatin1String("INQUIRY.INQNO");
        // The text starts at the second character of the stored value, so it is found only if the
        // search looks inside the value and not just at its beginning.
        model.SetSearchText(byInquiry ? inqNo : QStringLiteral("'Brien's 50%_"));
        // Query() searches at once. Setting the text alone would leave the search waiting for the
        // typing delay.
        model.Query();
        if (byInquiry) {
            // All three rows were inserted with the same inquiry, so its number finds every one of
            // them, the plain row included.
            EXPECT_EQ(model.RowCount(), 3);
            continue;
        }
        // With live wildcards the pattern 50%_ would also match 50ABCDEFGH and give 2 rows.
        // Exactly 1 shows that both signs were taken literally.
        ASSERT_EQ(model.RowCount(), 1);
        EXPECT_EQ(model.RmaId(0), target);
        // Another case matches too.
        model.SetSearchText(QStringLiteral("o'BRIEN'S 50%"));
        model.Query();
        // The percent sign is still literal here: the second row has an A after 50, so ignoring
        // case must not bring it in.
        EXPECT_EQ(model.RowCount(), 1);
        // The whole text, with its statement in it, finds the row and changes nothing.
        const QString whole = QLatin1String(columns[c].column) == QLatin1String("RMA.SERIALNO") ||
                                      QLatin1String(columns[c].column) == QLatin1String("RMA.STATUS") ||
                                      QString::fromLatin1(columns[c].column).startsWith(QLatin1String("RMA.USERFLD"))
                                  ? kTricky.left(20)
                                  : kTricky.left(25);
        // The search text may not be longer than what tricky() stored, or no row could contain it.
        // That is why the serial number, status and user fields are searched with 20 characters
        // and the others with 25, the length of the shortest of them, PRODUCT.
        model.SetSearchText(whole);
        model.Query();
        EXPECT_EQ(model.RowCount(), 1);
    }
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA")), total);
}

TEST_P(RmaList, AnEmptyTextLeavesOutNullsAndTheTypeFilters)
{
    plain(QStringLiteral("R-1"), QStringLiteral("Acme"), false, inquiryId);
    plain(QStringLiteral("R-2"), QStringLiteral("Bolt"), true, inquiryId);
    const int orphan = plain(QStringLiteral("R-3"), QString(), false, QVariant());
    // Sets the company to NULL outright, so the test does not depend on how the insert stores a
    // null QString.
    demo->db->execute(QStringLiteral("UPDATE RMA SET CUSTCOM = NULL WHERE RMA_ID = :id"), {{QStringLiteral(":id"), orphan}});
    RmaListModel model(demo->services);
    // No Query() has been called yet: a new model already holds its rows. It starts with both open
    // and completed returns, searched by RMA number, which all three rows have.
    EXPECT_EQ(numbers(model), (QStringList{QStringLiteral("R-1"), QStringLiteral("R-2"), QStringLiteral("R-3")}));
    model.SetType(RmaType::Open);
    model.Query();
    EXPECT_EQ(numbers(model), (QStringList{QStringLiteral("R-1"), QStringLiteral("R-3")}));
    model.SetType(RmaType::Closed);
    model.Query();
    EXPECT_EQ(numbers(model), QStringList{QStringLiteral("R-2")});
    model.SetType(RmaType::All);
    model.SetSearchColumn(4); // Customer Company
    model.Query();
    // Even an empty text is a condition on the chosen column, and NULL does not meet it. R-3 was
    // listed while the search was on the RMA number and drops out once it is on the company.
    EXPECT_EQ(numbers(model), (QStringList{QStringLiteral("R-1"), QStringLiteral("R-2")}));
    // Inquiry No.: the RMA without an inquiry is never found.
    model.SetSearchColumn(1);
    model.Query();
    EXPECT_EQ(numbers(model), (QStringList{QStringLiteral("R-1"), QStringLiteral("R-2")}));
    EXPECT_EQ(model.Cell(0, 1), QStringLiteral("No"));
    EXPECT_EQ(model.Cell(1, 1), QStringLiteral("Yes"));
    EXPECT_EQ(model.Cell(0, 3), inqNo);
}

TEST_P(RmaList, ClickingATitleSortsAndAgainReversesIt)
{
    plain(QStringLiteral("R-1"), QStringLiteral("Bolt"), false, inquiryId);
    plain(QStringLiteral("R-2"), QStringLiteral("Acme"), false, inquiryId);
    plain(QStringLiteral("R-3"), QStringLiteral("Crane"), false, inquiryId);
    RmaListModel model(demo->services);
    EXPECT_EQ(model.SortedGridColumn(), 0);
    // Grid columns are counted separately from search columns: the company is column 6 in the grid
    // but entry 4 in the search list.
    const int company = 6;
    model.TitleClick(company);
    EXPECT_EQ(model.SortedGridColumn(), company);
    // Acme, Bolt, Crane is the company order, which gives R-2, R-1, R-3. It differs from the
    // insertion order, so a click that did nothing would fail here.
    EXPECT_EQ(numbers(model), (QStringList{QStringLiteral("R-2"), QStringLiteral("R-1"), QStringLiteral("R-3")}));
    model.TitleClick(company);
    EXPECT_TRUE(model.Descending());
    EXPECT_EQ(numbers(model), (QStringList{QStringLiteral("R-3"), QStringLiteral("R-1"), QStringLiteral("R-2")}));
    // A title not sorted before starts ascending again, although the last sort was descending. All
    // rows share one inquiry number, so their order among themselves is open and only the count is
    // checked. The count also shows that sorting by a joined column loses no row.
    model.TitleClick(3); // Inquiry: a column of the joined inquiry
    EXPECT_FALSE(model.Descending());
    EXPECT_EQ(model.RowCount(), 3);
}

TEST_P(RmaList, TypingRunsTheQueryOnceOneSecondAfterTheLastKey)
{
    plain(QStringLiteral("R-1"), QStringLiteral("Acme"), false, inquiryId);
    RmaListModel model(demo->services);
    // Building the model may already have run a query, so runs are counted from here and not from
    // zero.
    const int before = model.QueryRuns();
    QElapsedTimer clock;
    clock.start();
    for (const char *text : {"A", "Ac", "Acm"}) {
        model.SetSearchText(QLatin1String(text));
        // qWait() keeps the event loop going, so a timer that was due could fire between the keys.
        // Three waits of 200 ms make about 600 ms, still short of the one second.
        QTest::qWait(200);
    }
    EXPECT_EQ(model.QueryRuns(), before);
    EXPECT_TRUE(model.QueryPending());
    // The last key falls at about 400 ms, so the query is due at about 1400 ms. The limit of 5000
    // ms only keeps a query that never runs from hanging the test.
    while (model.QueryPending() && clock.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_EQ(model.QueryRuns(), before + 1);
    // Goes on waiting so that a second query, left over from one of the earlier keys, would still
    // be counted.
    QTest::qWait(300);
    EXPECT_EQ(model.QueryRuns(), before + 1);
}

TEST_P(RmaList, DeleteAsksAndRemovesEveryRmaOfThatNumber)
{
    // Two returns share one number and differ in company. The apostrophe in it makes the delete
    // fail or miss if the number were pasted into the statement.
    plain(QStringLiteral("R-'1"), QStringLiteral("Acme"), false, inquiryId);
    plain(QStringLiteral("R-'1"), QStringLiteral("Bolt"), false, inquiryId);
    plain(QStringLiteral("R-2"), QStringLiteral("Crane"), false, inquiryId);
    RmaListModel model(demo->services);
    ASSERT_TRUE(model.DeleteEnabled());
    model.Delete(0); // No
    // The prompter has no answer set yet and this counts as No: the question is asked, but the
    // rows stay.
    EXPECT_EQ(model.RowCount(), 3);
    EXPECT_EQ(demo->prompter.texts().last(), QStringLiteral("Delete current RMA Entry?"));
    demo->prompter.answer(kv::prompt::Answer::Yes);
    model.Delete(0);
    // Deleting row 0 removes both returns with that number, not just the row pointed at, so 3 rows
    // become 1 in the list and in the table.
    EXPECT_EQ(numbers(model), QStringList{QStringLiteral("R-2")});
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA")), 1);
}

TEST_P(RmaList, PropertiesSavesOnOkAndIsReadOnlyWithoutTheEditRight)
{
    plain(QStringLiteral("R-1"), QStringLiteral("Acme"), false, inquiryId);
    QString shownInquiry;
    bool shownReadOnly = true;
    // This function takes the place of the dialog window: it notes what the dialog would show,
    // changes the company and presses OK. It holds references to the two locals above, so it must
    // not be called after this test has ended.
    demo->services.editDialog = [&](kv::rma::RmaEditModel &dialog) {
        shownInquiry = dialog.Values().inqNo;
        shownReadOnly = dialog.ReadOnly();
        dialog.Values().custCom = QStringLiteral("Zenith's");
        return dialog.Ok();
    };
    RmaListModel model(demo->services);
    model.Properties(0);
    EXPECT_EQ(shownInquiry, inqNo);
    EXPECT_FALSE(shownReadOnly);
    // The list shows the new company without a Query() from the test, so Properties() has to
    // refresh the row after OK.
    EXPECT_EQ(model.Cell(0, 6), QStringLiteral("Zenith's"));
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA WHERE CUSTCOM = 'Zenith''s'")), 1);

    demo->db->execute(QStringLiteral("UPDATE USERS SET SEC_RMA_EDIT = 0, SEC_RMA_DELETE = 0 WHERE OPERID = 'ADMIN'"));
    // The UPDATE does not touch the user object already in memory. The row is loaded again and
    // made the current user before the next model is built, otherwise the old rights would still
    // count.
    demo->mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(
        kv::data::SelectObjects(QStringLiteral("Users"), QStringLiteral("OPERID = 'ADMIN'"), QString(), 1).front()));
    RmaListModel limited(demo->services);
    EXPECT_FALSE(limited.DeleteEnabled());
    limited.Properties(0);
    // The first call left this false, so true can only come from the second dialog. Properties
    // still opens without the edit right, but read-only.
    EXPECT_TRUE(shownReadOnly);
}

TEST_P(RmaList, PrintPresetsTheListingWithTheSearch)
{
    RmaListModel model(demo->services);
    model.SetSearchColumn(0);
    model.SetSearchText(QStringLiteral("R-'"));
    model.SetType(RmaType::Closed);
    const auto preset = model.PrintPreset();
    kv::rma::RmaListingModel listing(demo->services);
    // The listing starts with open returns, unlike the list window, which starts with all. The
    // preset must therefore carry the type along with the text.
    EXPECT_EQ(listing.Filter().type, RmaType::Open);
    listing.Preset(preset.column, preset.text, preset.type);
    EXPECT_EQ(listing.Filter().text(kv::rma::ListingField::RmaNo), QStringLiteral("R-'"));
    EXPECT_EQ(listing.Filter().type, RmaType::Closed);
    // Searches the listing has a field for are carried over too.
    model.SetSearchColumn(7); // Status
    // The text is still the one set above, so only the column differs: the same text must now
    // arrive in the status field.
    const auto status = model.PrintPreset();
    kv::rma::RmaListingModel second(demo->services);
    second.Preset(status.column, status.text, status.type);
    EXPECT_EQ(second.Filter().text(kv::rma::ListingField::Status), QStringLiteral("R-'"));
}

TEST_P(RmaList, EveryListingFieldFiltersByItsColumnWithTheTextBound)
{
    const int target = tricky(kTricky, false);
    tricky(QStringLiteral("O'Brien's 50ABCDEFGH"), false);
    plain(QStringLiteral("R-1"), QStringLiteral("Acme"), true, inquiryId);
    const int total = demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA"));
    for (const auto &f : kv::rma::listingFields()) {
        SCOPED_TRACE(f.caption);
        kv::rma::ListingFilter filter;
        // All types are let in, so the text alone has to keep out the completed plain row.
        filter.type = RmaType::All;
        filter.text(f.field) = QStringLiteral("'Brien's 50%_");
        const auto s = kv::rma::listingStatement(filter, kv::FormatSettings::us(), QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        // The statement must not contain the text itself, which shows that it travels in the
        // parameters. The query below then shows that it matches literally, since the second
        // tricky row would make the count 2.
        EXPECT_FALSE(s.sql.contains(QLatin1String("Brien"))) << s.sql.toStdString();
        auto rows = demo->db->query(s.sql, s.params);
        ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
        ASSERT_EQ((*rows)->rowCount(), 1);
        EXPECT_EQ((*rows)->value(QStringLiteral("RMA_ID")).toInt(), target);
    }
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA")), total);
}

TEST_P(RmaList, ListingDatesMatchTheirWholeDayAndTheOrderAndTypeApply)
{
    tricky(kTricky, false); // created 10 Dec 15:45, shipped 11 Dec
    plain(QStringLiteral("R-2"), QStringLiteral("Bolt"), true, inquiryId);
    plain(QStringLiteral("R-1"), QStringLiteral("Crane"), false, inquiryId);
    // A fixed time stands for now, so that a text counting as today gives the same result whenever
    // the test runs.
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 0));
    // Runs the listing statement for a filter and returns the first five characters of each
    // company in row order, enough to tell the three rows apart. A failed query is reported and
    // gives an empty list.
    auto run = [&](const kv::rma::ListingFilter &filter) {
        const auto s = kv::rma::listingStatement(filter, kv::FormatSettings::us(), now);
        auto rows = demo->db->query(s.sql, s.params);
        EXPECT_TRUE(rows.ok()) << (rows.ok() ? std::string() : rows.error().toStdString());
        QStringList out;
        if (rows)
            for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
                out << (*rows)->value(QStringLiteral("CUSTCOM")).toString().left(5);
        return out;
    };
    kv::rma::ListingFilter f;
    f.type = RmaType::All;
    f.dateReceived = QStringLiteral("12/10/2026");
    // The row was created at 15:45, so comparing its time stamp with the bare date, which means
    // midnight, would not find it.
    EXPECT_EQ(run(f), QStringList{QStringLiteral("O'Bri")});
    f.dateReceived.clear();
    f.shipDate = QStringLiteral("12/11/2026");
    EXPECT_EQ(run(f), QStringList{QStringLiteral("O'Bri")});
    // A text that is no date counts as today: nothing shipped today.
    f.shipDate = QStringLiteral("soon'");
    EXPECT_EQ(run(f), QStringList());
    f.shipDate.clear();
    f.orderBy = 1; // Company
    // With the dates cleared all three rows come back, now by company. The type filters below keep
    // this order and only take rows away.
    EXPECT_EQ(run(f), (QStringList{QStringLiteral("Bolt"), QStringLiteral("Crane"), QStringLiteral("O'Bri")}));
    f.type = RmaType::Open;
    EXPECT_EQ(run(f), (QStringList{QStringLiteral("Crane"), QStringLiteral("O'Bri")}));
    f.type = RmaType::Closed;
    EXPECT_EQ(run(f), QStringList{QStringLiteral("Bolt")});
}

TEST_P(RmaList, TheListingReportRunsThroughTheReportEngine)
{
    plain(QStringLiteral("R-100"), QStringLiteral("Acme"), false, inquiryId);
    plain(QStringLiteral("R-200"), QStringLiteral("Bolt's"), true, inquiryId);
    // Square brackets in a setting the listing uses must not keep the report from being built.
    demo->setSetting(QStringLiteral("RMA_STRING1"), QStringLiteral("Colour [x]"));
    kv::rma::RmaListingModel listing(demo->services);
    listing.Filter().type = RmaType::All;
    // The filter text occurs in the second company and not in the first, so one of the two returns
    // is left for the report.
    listing.Filter().text(kv::rma::ListingField::Company) = QStringLiteral("'s");
    auto pages = listing.Report();
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    EXPECT_EQ(pages->pageCount(), 1);
    // The built-in RMA listing: the chosen return only, with its count.
    const QString text = pages->pages[0].texts().join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("RMA Listing"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("R-200"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Complete"))) << "R-200 is complete";
    EXPECT_FALSE(text.contains(QStringLiteral("R-100")));
    EXPECT_TRUE(text.contains(QStringLiteral("RMAs listed: 1"))) << text.toStdString();
    auto pdf = kv::report::pdfDocument(*pages, {QStringLiteral("RMA List"), {}, {}});
    ASSERT_TRUE(pdf.ok()) << pdf.error().toStdString();
    EXPECT_TRUE(pdf->startsWith("%PDF"));
}

// The inquiry's RMA tab: New adds a return to the window's list only when the
// dialog closes with OK (stored with the inquiry), Properties stores at
// once, Delete moves a stored return to the deleted list.
TEST_P(RmaList, TheTabKeepsNewReturnsInTheWindowsListsUntilTheInquiryIsSaved)
{
    demo->setSetting(QStringLiteral("RMA_Mask"), QStringLiteral("T-<RID4>"));
    // Stands for the inquiry window that the tab asks for its category, product and contact. With
    // -1 nothing is selected. The tab gets a plain pointer to it, so it is declared before the tab
    // and outlives it.
    struct Source : kv::inquiry::IGetCurrentCategoryProduct {
        int category = -1, product = -1;
        int GetCurrentCategory() const override { return category; }
        int GetCurrentProduct() const override { return product; }
        QString GetCurrentContactName() const override { return QStringLiteral("Pat Doyle"); }
    } source;
    // The test keeps its own hold on both lists and gives them to the tab, so it can see directly
    // what the tab adds, removes and moves.
    auto rmas = std::make_shared<kv::data::IInterfaceList>();
    auto deleted = std::make_shared<kv::data::IInterfaceList>();
    const int stored = plain(QStringLiteral("R-1"), QStringLiteral("Acme"), false, inquiryId);
    rmas->push_back(kv::data::LoadObject(QStringLiteral("RMA"), stored));
    bool accept = false;
    // While accept is false this acts as Cancel, without calling Ok() at all. It reads the
    // variable at each call, so setting accept later changes the answer.
    demo->services.editDialog = [&](kv::rma::RmaEditModel &dialog) { return accept && dialog.Ok(); };
    kv::rma::RmaTabModel tab(demo->services);
    tab.SetCategoryProductSource(&source);
    tab.SetInquiry(demo->inquiry);
    tab.SetDeletedRmas(deleted);
    tab.SetRmas(rmas);
    ASSERT_EQ(tab.RowCount(), 1);
    EXPECT_EQ(tab.Cell(0, 0), QStringLiteral("R-1"));

    // No product in the window.
    EXPECT_EQ(tab.New(), -1);
    EXPECT_EQ(demo->prompter.texts().last(), QStringLiteral("You must select a product before creating an RMA"));
    source.category = demo->categoryId;
    source.product = demo->productId;
    // Cancelled: no row, no record.
    EXPECT_EQ(tab.New(), -1);
    EXPECT_EQ(tab.RowCount(), 1);
    EXPECT_EQ(rmas->size(), 1u);
    accept = true;
    const int row = tab.New();
    ASSERT_EQ(row, 1);
    // Only the fixed part of the mask is compared, as the number after it depends on the database.
    EXPECT_TRUE(tab.Cell(1, 0).startsWith(QLatin1String("T-")));
    EXPECT_EQ(tab.Cell(1, 3), demo->productDesc);
    EXPECT_EQ(rmas->size(), 2u);
    // The new return is so far only in the shared list: 2 entries there, still 1 record in the
    // table.
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA")), 1); // stored with the inquiry

    // Properties of the stored one: saved at once.
    demo->services.editDialog = [&](kv::rma::RmaEditModel &dialog) {
        dialog.Values().serialNo = QStringLiteral("NEW-SN");
        return dialog.Ok();
    };
    // A second tab over the same lists finds both returns, including the one not stored yet. It
    // gets no product source because New() is not called on it.
    kv::rma::RmaTabModel tab2(demo->services);
    tab2.SetInquiry(demo->inquiry);
    tab2.SetDeletedRmas(deleted);
    tab2.SetRmas(rmas);
    tab2.Properties(0);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA WHERE SERIALNO = 'NEW-SN'")), 1);

    // Delete: asked, then into the deleted list; the database keeps it.
    tab2.Delete(0);
    // The prompter still says No here, so the row stays and Yes has to be set before the second
    // try.
    EXPECT_EQ(tab2.RowCount(), 2);
    demo->prompter.answer(kv::prompt::Answer::Yes);
    ASSERT_TRUE(tab2.Delete(0));
    EXPECT_EQ(tab2.RowCount(), 1);
    EXPECT_EQ(rmas->size(), 1u);
    ASSERT_EQ(deleted->size(), 1u);
    // The one record is still in the table although the list no longer holds it. Removing it is
    // left to the saving of the inquiry, which works from the deleted list.
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA")), 1);

    // Sorting by a title: as text, without regard to case; again reverses.
    tab2.TitleClick(0);
    tab2.TitleClick(0);
    EXPECT_TRUE(tab2.SortDescending());
}

// Sixteen workstations create returns at the same moment, each through its
// own connection and process: no RMA number is handed out twice.
TEST_P(RmaList, SixteenWorkstationsCreatingReturnsAtOnceNeverRepeatANumber)
{
    demo->setSetting(QStringLiteral("RMA_Mask"), QStringLiteral("RMA-<YER2><MTH2>-<RID6>"));
    const QString udl = demo->server->udl();
    const int processes = 16;
    const int each = 8;
    // All processes are started before the first is waited for, so that they overlap. Waiting
    // inside the starting loop would run them one after another and test nothing. The vector owns
    // them, and destroying a QProcess kills a program still running if an assertion ends the test
    // early.
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(demo->server->environment());
        // The arguments are read by position: connection, server folder, inquiry, product and
        // number of returns to create.
        p->start(QStringLiteral(KVTEST_CREATERMAS), {udl, demo->server->serverFolder(), QString::number(inquiryId),
                                                      QString::number(demo->productId), QString::number(each)});
        running.push_back(std::move(p));
    }
    QStringList made;
    for (auto &p : running) {
        ASSERT_TRUE(p->waitForFinished(180000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // Each program prints one RMA number per line; the empty piece after the last line break
        // is left out.
        for (const QByteArray &line : p->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                made << QString::fromUtf8(line);
    }
    // 16 processes with 8 returns each make 128 numbers. This comes before the check for repeats,
    // because missing output could otherwise pass as no repeats.
    ASSERT_EQ(made.size(), processes * each);
    const QSet<QString> distinct(made.begin(), made.end());
    EXPECT_EQ(distinct.size(), made.size()) << "an RMA number was handed out twice";
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM RMA")), processes * each);
    // Counts in the table too, so a number that was printed correctly but stored twice would also
    // be noticed.
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(DISTINCT RMANO) FROM RMA")), processes * each);
}

// Runs each test above once for each engine, with the engine as its parameter.
INSTANTIATE_TEST_SUITE_P(Engines, RmaList, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
