// The find dialog over a real database: the field list with the user-field
// prompts, the date choices, the text, date and state conditions, the queue
// rights of a user without the view-all right, and a quote in the text.

#include "dialogsfixture.h"

#include <dialogs/dialoglists.h>
#include <dialogs/lookupmodel.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using kv::inquiry::InquiryLookupModel;

namespace kvtest {
namespace {

// Adds inquiries that differ in company, owner, start and finished flag, then runs
// InquiryLookupModel on them and compares the inquiry numbers it finds. The usual path is to build
// a model, set its dates with chooseDates, call search and read the rows. The date range comes
// first because a new model already starts with the past week and would hide older inquiries. Most
// dates are counted from clockNow, so the expected hits do not depend on the day of the run.
class Lookup : public DialogsTest {
protected:
    // Returns the key of the new row, which ResultGridByRole compares with the id the grid hands
    // out. The owner goes into NOPER, the column by which QueueRights tells its inquiries apart.
    int inquiry(const QString &inqNo, const QString &company, const QString &owner, const QDateTime &started, bool finished)
    {
        return addInquiry({{QStringLiteral("INQNO"), inqNo}, {QStringLiteral("CONCOM"), company}, {QStringLiteral("NOPER"), owner},
                           {QStringLiteral("SDATE"), started}, {QStringLiteral("FINISHED"), finished ? 1 : 0}});
    }
    // Sorted, so the tests compare which inquiries were found and not the order the search returns
    // them in. Expected lists must therefore be written in ascending order.
    static QStringList numbers(const InquiryLookupModel &model)
    {
        QStringList result;
        for (int r = 0; r < model.rowCount(); ++r)
            result << model.GetSelectedInqNo(r);
        result.sort();
        return result;
    }
};

TEST_P(Lookup, FieldList)
{
    // Any row already in the table could change the number of entries and the last caption checked
    // below.
    exec(QStringLiteral("DELETE FROM FIELDS"));
    // Serial is inserted first but expected last, so the list cannot simply follow the order of
    // insertion.
    for (const auto &[name, prompt] : {std::pair{"USERFLD_TEXT02", "Serial"}, std::pair{"USERFLD_TEXT01", "Company"},
                                       std::pair{"USERFLD_NUM01", "Count"}})
        ASSERT_TRUE(db->insert(QStringLiteral("FIELDS"), QStringLiteral("FIELDS_ID"),
                               {{QStringLiteral("FIELD_NAME"), QLatin1String(name)}, {QStringLiteral("PROMPT"), QLatin1String(prompt)}})
                        .ok());
    InquiryLookupModel model(services);
    const auto &fields = model.fields();
    // Company takes over an existing entry instead of adding one, so the three user fields add at
    // most two of these entries.
    ASSERT_EQ(fields.size(), 22);
    EXPECT_EQ(fields.first().caption, QStringLiteral("Created On"));
    EXPECT_EQ(fields.last().caption, QStringLiteral("Serial"));
    EXPECT_EQ(fields.last().column, QStringLiteral("USERFLD_TEXT02"));
    // Checked before the index is used, because at() needs a valid position and a negative index
    // would end the test run.
    ASSERT_GE(model.defaultFieldIndex(), 0);
    EXPECT_EQ(fields.at(model.defaultFieldIndex()).column, QStringLiteral("USERFLD_TEXT01"))
        << "a prompt equal to an earlier caption replaces that entry's column";
    // A new model starts with the same range as PastWeek in DateChoices: seven days back up to
    // today.
    EXPECT_EQ(*model.startDate, clockNow.date().addDays(-7));
    EXPECT_EQ(*model.endDate, clockNow.date());
}

TEST_P(Lookup, DateChoices)
{
    InquiryLookupModel model(services);
    const QDate today = clockNow.date();
    using R = InquiryLookupModel::DateRange;
    // Ranges are fixed numbers of days and not calendar units. With today at 31 March 2026
    // PastMonth starts 31 days earlier, on 28 February. AllTime has no dates at all, which leaves
    // the search without a date condition.
    const struct {
        R range;
        std::optional<QDate> start, end;
    } cases[] = {
        {R::Today, today, today},
        {R::Yesterday, today.addDays(-1), today.addDays(-1)},
        {R::PastWeek, today.addDays(-7), today},
        {R::PastMonth, today.addDays(-31), today},
        {R::PastYear, today.addDays(-366), today},
        {R::AllTime, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // One model serves all rows, so the last row also shows that AllTime clears the dates left
        // by PastYear.
        model.chooseDates(c.range);
        EXPECT_EQ(model.startDate, c.start) << int(c.range);
        EXPECT_EQ(model.endDate, c.end) << int(c.range);
    }
}

TEST_P(Lookup, Searches)
{
    const QDateTime today = clockNow;
    // Three of the four started within the last seven days and 1-0002 forty days ago; 1-0002 and
    // 1-0004 are finished. Each filter thus picks a different set.
    inquiry(QStringLiteral("1-0001"), QStringLiteral("Acme Ltd"), QStringLiteral("ADMIN"), today.addDays(-2), false);
    inquiry(QStringLiteral("1-0002"), QStringLiteral("Acme Ltd"), QStringLiteral("ADMIN"), today.addDays(-40), true);
    inquiry(QStringLiteral("1-0003"), QStringLiteral("O'Brien & Sons"), QStringLiteral("ADMIN"), today, false);
    inquiry(QStringLiteral("1-0004"), QStringLiteral("Beta"), QStringLiteral("ADMIN"), today.addDays(-1), true);
    using R = InquiryLookupModel::DateRange;
    using L = InquiryLookupModel::LookIn;
    // The lower-case acme has to find Acme Ltd, so the match ignores case. For Today, an end date
    // compared as midnight would miss an inquiry started later that day. A quote pasted into the
    // SQL as it stands would end the string literal after the O, so that row fails if the text is
    // not passed or escaped properly.
    const struct {
        const char *name;
        R range;
        const char *text;
        L lookIn;
        QStringList found;
    } cases[] = {
        {"all time, all", R::AllTime, "", L::All, {"1-0001", "1-0002", "1-0003", "1-0004"}},
        {"text", R::AllTime, "acme", L::All, {"1-0001", "1-0002"}},
        {"past week", R::PastWeek, "", L::All, {"1-0001", "1-0003", "1-0004"}},
        {"today includes the whole day", R::Today, "", L::All, {"1-0003"}},
        {"current", R::AllTime, "", L::Current, {"1-0001", "1-0003"}},
        {"history", R::AllTime, "", L::History, {"1-0002", "1-0004"}},
        {"a quote in the text", R::AllTime, "O'Brien", L::All, {"1-0003"}},
        {"no hit", R::AllTime, "zzz", L::All, {}},
    };
    for (const auto &c : cases) {
        InquiryLookupModel model(services);
        model.chooseDates(c.range);
        // True means that the search ran, not that it found something: the row without a hit
        // expects true as well.
        ASSERT_TRUE(model.search(QStringLiteral("Company"), QLatin1String(c.text), c.lookIn)) << c.name;
        EXPECT_EQ(numbers(model), c.found) << c.name;
        // The button offers to open an inquiry only when there is a row to open.
        EXPECT_EQ(model.okCaption(), c.found.isEmpty() ? QStringLiteral("&OK") : QStringLiteral("&Open")) << c.name;
    }
    // The prompter is not cleared between the rows, so this covers them all: even an empty result
    // brings no message.
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_P(Lookup, ResultGridByRole)
{
    const QDateTime today = clockNow;
    const int open = inquiry(QStringLiteral("1-0001"), QStringLiteral("Acme Ltd"), QStringLiteral("ADMIN"), today.addDays(-2), false);
    inquiry(QStringLiteral("1-0002"), QStringLiteral("Acme Ltd"), QStringLiteral("ADMIN"), today.addDays(-40), true);
    InquiryLookupModel model(services);
    kv::inquiry::LookupResultsModel grid(model);
    // The tester checks the model's structure again on its signals, and in Fatal mode the first
    // violation ends the run. It is attached before the search so that it also watches the reload.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid.rowCount(), 0) << "no search, no rows";
    ASSERT_EQ(grid.columnCount(), InquiryLookupModel::gridColumns().size());
    // Each column needs a width, so a column added to one list must be added to the other.
    EXPECT_EQ(kv::inquiry::LookupResultsModel::columnWidths().size(), grid.columnCount());
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Closed"));
    EXPECT_EQ(grid.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Inquiry Number"));
    EXPECT_EQ(kv::inquiry::LookupResultsModel::columnWidths().at(1), 100);

    model.chooseDates(InquiryLookupModel::DateRange::AllTime);
    ASSERT_TRUE(model.search(QStringLiteral("Company"), QStringLiteral("acme"), InquiryLookupModel::LookIn::All));
    // The grid reads its rows from the lookup model, so it is reloaded once the search has
    // replaced them.
    grid.reload();
    ASSERT_EQ(grid.rowCount(), 2);
    // The order of the rows is not assumed; the number in column 1 decides what the rest of the
    // row should hold.
    for (int r = 0; r < 2; ++r) {
        const QString number = grid.index(r, 1).data().toString();
        const bool finished = number == QStringLiteral("1-0002");
        // A finished inquiry reads Yes and an open one stays empty, while the Value role gives the
        // flag itself as 1 or 0.
        EXPECT_EQ(grid.index(r, 0).data().toString(), finished ? QStringLiteral("Yes") : QString()) << r;
        EXPECT_EQ(grid.index(r, 0).data(int(kv::inquiry::LookupResultRole::Value)).toInt(), finished ? 1 : 0) << r;
        EXPECT_EQ(grid.index(r, 3).data().toString(), QStringLiteral("Acme Ltd"));
        // The id is asked of columns 5 and 2 here, neither of them an id column: the role belongs
        // to the row and not to one cell.
        EXPECT_EQ(grid.index(r, 5).data(int(kv::inquiry::LookupResultRole::InquiryId)).toString(), model.GetSelectedInquiryId(r));
        if (!finished)
            EXPECT_EQ(grid.index(r, 2).data(int(kv::inquiry::LookupResultRole::InquiryId)).toInt(), open);
    }
}

// The three date fields on both engines: a typed date (the operator's form
// or yyyy-mm-dd) finds the inquiries of that whole day; no text finds all;
// a text that is no date is refused with a message and no search.
TEST_P(Lookup, DateFieldsFindTheTypedDay)
{
    // Midnight at the start of 3 December. The first inquiry lies wholly within that day: created
    // at 00:01, started at 09:00 and its LDATE at 23:59:59.
    const QDateTime day(QDate(2026, 12, 3), QTime(0, 0));
    addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0031")}, {QStringLiteral("NOPER"), QStringLiteral("ADMIN")},
                {QStringLiteral("CREATION_DATE"), day.addSecs(60)}, {QStringLiteral("SDATE"), day.addSecs(9 * 3600)},
                {QStringLiteral("LDATE"), day.addDays(1).addSecs(-1)}, {QStringLiteral("FINISHED"), 1}});
    // The second one sits just outside: started at 23:00 on the 2nd, and created and with its
    // LDATE at exactly midnight of the 4th. A day that took in its closing midnight would wrongly
    // find it on the 3rd.
    addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0032")}, {QStringLiteral("NOPER"), QStringLiteral("ADMIN")},
                {QStringLiteral("CREATION_DATE"), day.addDays(1)}, {QStringLiteral("SDATE"), day.addDays(-1).addSecs(23 * 3600)},
                {QStringLiteral("LDATE"), day.addDays(1)}, {QStringLiteral("FINISHED"), 1}});
    // Slashed dates are read month first, so 12/3/2026 is 3 December. Searching Created On for
    // 12/4/2026 finds the inquiry created at midnight, so the start of the day belongs to it.
    const struct {
        const char *field;
        const char *text;
        QStringList found;
    } cases[] = {
        {"Created On", "12/3/2026", {"1-0031"}},
        {"Created On", "12/4/2026", {"1-0032"}},
        {"Started On", "2026-12-03", {"1-0031"}},
        {"Started On", "12/2/2026", {"1-0032"}},
        {"Finished On", "12/3/2026", {"1-0031"}},
        {"Finished On", "", {"1-0031", "1-0032"}},
        {"Finished On", "12/25/2026", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        InquiryLookupModel model(services);
        // Takes away the dialog's own range, so only the typed day limits the result.
        model.chooseDates(InquiryLookupModel::DateRange::AllTime);
        ASSERT_TRUE(model.search(QLatin1String(c.field), QLatin1String(c.text), InquiryLookupModel::LookIn::All))
            << prompter.texts().join(u'|').toStdString();
        EXPECT_EQ(numbers(model), c.found);
    }
    EXPECT_TRUE(prompter.texts().isEmpty());
    InquiryLookupModel model(services);
    model.chooseDates(InquiryLookupModel::DateRange::AllTime);
    // Unlike a search without hits, this returns false. The prompter was empty just before, so the
    // comparison below also proves that there is exactly one message.
    EXPECT_FALSE(model.search(QStringLiteral("Started On"), QStringLiteral("last week"), InquiryLookupModel::LookIn::All));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("'last week' is not a valid date")});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_P(Lookup, EndBeforeStartIsRefused)
{
    InquiryLookupModel model(services);
    // The dates are set directly because none of the ranges in DateChoices ends before it starts.
    // Equal dates do pass, as the Today row in Searches shows.
    model.startDate = clockNow.date();
    model.endDate = clockNow.date().addDays(-1);
    EXPECT_FALSE(model.search(QStringLiteral("Company"), QString(), InquiryLookupModel::LookIn::All));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("The end date must be later than the start date")});
    EXPECT_EQ(model.rowCount(), 0);
    // Drops the wrong dates first, so that the exception below can only come from the field name.
    // An unknown caption throws, whereas bad input in a date brings a message.
    model.chooseDates(InquiryLookupModel::DateRange::AllTime);
    EXPECT_THROW(model.search(QStringLiteral("No such field"), QString(), InquiryLookupModel::LookIn::All), kv::Exception);
}

TEST_P(Lookup, QueueRights)
{
    const int support = addDept(QStringLiteral("SUPPORT"));
    const int sales = addDept(QStringLiteral("SALES"));
    addUser(QStringLiteral("ANN"), support);
    addUser(QStringLiteral("BEN"), support);
    addUser(QStringLiteral("CAL"), sales);
    // Cleared before Ann's workstation is created, so that it starts with the changed rights.
    exec(QStringLiteral("UPDATE USERS SET SEC_VIEW_ALL = 0 WHERE OPERID IN ('ANN', 'BEN', 'CAL')"));
    const QDateTime when = clockNow;
    // The five inquiries share company, date and state, so only the owner separates them: Ann
    // herself, a colleague, her department, a user of another department and that department.
    inquiry(QStringLiteral("1-0011"), QStringLiteral("X"), QStringLiteral("ANN"), when, false);
    inquiry(QStringLiteral("1-0012"), QStringLiteral("X"), QStringLiteral("BEN"), when, false);
    inquiry(QStringLiteral("1-0013"), QStringLiteral("X"), QStringLiteral("SUPPORT"), when, false);
    inquiry(QStringLiteral("1-0014"), QStringLiteral("X"), QStringLiteral("CAL"), when, false);
    inquiry(QStringLiteral("1-0015"), QStringLiteral("X"), QStringLiteral("SALES"), when, false);

    auto ann = workstation(QStringLiteral("ANN"));
    // A copy, so that the fixture's own services keep ADMIN for the second model. It holds a plain
    // pointer into ann, which must live as long as the model uses it.
    auto s = services;
    s.mainData = ann.get();
    InquiryLookupModel model(s);
    model.chooseDates(InquiryLookupModel::DateRange::AllTime);
    ASSERT_TRUE(model.search(QStringLiteral("Company"), QStringLiteral("X"), InquiryLookupModel::LookIn::All));
    EXPECT_EQ(numbers(model), (QStringList{"1-0011", "1-0012", "1-0013"})) << "never another department's queues";

    InquiryLookupModel all(services); // ADMIN: the view-all right
    all.chooseDates(InquiryLookupModel::DateRange::AllTime);
    ASSERT_TRUE(all.search(QStringLiteral("Company"), QStringLiteral("X"), InquiryLookupModel::LookIn::All));
    EXPECT_EQ(all.rowCount(), 5);
    // Rows 0 to 4 exist here; an index outside them, such as -1 with nothing selected, gives an
    // empty string and no failure.
    EXPECT_EQ(all.GetSelectedInquiryId(-1), QString());
    EXPECT_EQ(all.GetSelectedInqNo(99), QString());
}

KV_DB_INSTANTIATE(Lookup);

} // namespace
} // namespace kvtest
