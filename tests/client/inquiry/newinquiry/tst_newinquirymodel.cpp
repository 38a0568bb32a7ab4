// The new-inquiry window's model over the built-in contact manager on both
// engines: search, the chosen contact's values and inquiry lists, names from
// earlier inquiries, creating the inquiry, an expired contract that refuses
// it, and relink answered Yes and No.

#include "rulesfixture.h"

#include <newinquiry/newinquirylists.h>
#include <newinquiry/newinquirymodel.h>
#include <tables/kelvarodminterfaces.h>

#include <framework/framework.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using kv::inquiry::NewInquiryModel;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// Puts the rules, the scripted prompter and a fixed clock behind the model's services. A test can
// then queue the answers to questions beforehand and read back which prompts were shown.
class NewInquiryWindow : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone. Without this
        // check the lines below would use a main data object that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        rules = makeRules(*mainData);
        // The services hold plain pointers to objects of the fixture, so they are valid only
        // between SetUp and TearDown.
        services.dialog.mainData = mainData.get();
        services.dialog.prompter = &prompter;
        services.dialog.rules = rules.get();
        // The clock reads clockNow at each call, so a test that changes it is followed without
        // building the services again.
        services.dialog.clock = [this] { return clockNow; };
        services.dialog.formatSettings = kv::FormatSettings::us();
        services.links = links.get();
    }
    void TearDown() override
    {
        // The rules were built on the main data of the base fixture, so they must go before the
        // base tears it down.
        rules.reset();
        RulesTest::TearDown();
    }
    // Turns a column caption into its index. A missing caption gives -1 and a failure that lists
    // the captions on offer. The check is not fatal because an ASSERT cannot be used in a function
    // that returns a value.
    int fieldOf(const NewInquiryModel &model, const QString &column)
    {
        const int index = int(model.searchableCaptions().indexOf(column));
        EXPECT_GE(index, 0) << column.toStdString() << " in " << model.searchableCaptions().join(u',').toStdString();
        return index;
    }
    void searchCompany(NewInquiryModel &model, const QString &text)
    {
        // Field and method must be chosen before Search, which takes just the text.
        model.fieldIndex = fieldOf(model, QStringLiteral("COMPANY"));
        model.methodIndex = int(model.searchMethods().indexOf(QStringLiteral("Contains")));
        model.Search(text);
    }

    // Owns the rules that services.dialog.rules points to.
    std::unique_ptr<kv::inquiry::TdmFrameworkEvents> rules;
    kv::inquiry::NewInquiryServices services;
};

TEST_P(NewInquiryWindow, SearchChooseAndCreate)
{
    // Contact ids are numbers in the table but text in the model, so they are converted once here.
    const QString dee = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")},
                                                    {QStringLiteral("COMPANY"), QStringLiteral("Acme Ltd")},
                                                    {QStringLiteral("CITY"), QStringLiteral("Springfield")},
                                                    {QStringLiteral("PHONE"), QStringLiteral("555-0101")}}));
    // The company is in capitals, so the search for "acme" below must ignore case to return two
    // rows.
    addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dan Dole")}, {QStringLiteral("COMPANY"), QStringLiteral("ACME Works")}});
    const QString zed = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Zed")}, {QStringLiteral("COMPANY"), QStringLiteral("Other")}}));
    const QDateTime started(QDate(2026, 11, 1), QTime(9, 0));
    // FINISHED decides the list: this open inquiry belongs to the current ones and the finished
    // one below to the history. The finished one also has another name and address, which later
    // serve as the alternative.
    addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0100")}, {QStringLiteral("ConID"), dee}, {QStringLiteral("FINISHED"), 0},
                {QStringLiteral("CONNAME"), QStringLiteral("Dee Doe")}, {QStringLiteral("SDATE"), started}});
    addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0101")}, {QStringLiteral("ConID"), dee}, {QStringLiteral("FINISHED"), 1},
                {QStringLiteral("CONNAME"), QStringLiteral("Dee D. (old)")}, {QStringLiteral("CONADDR1"), QStringLiteral("2 Old Road")},
                {QStringLiteral("SDATE"), started.addDays(-30)}});

    NewInquiryModel model(services);
    searchCompany(model, QStringLiteral("zzz"));
    EXPECT_EQ(model.rows().size(), 0);
    EXPECT_EQ(model.recordCountText(), QStringLiteral("0 record(s) Returned."));
    EXPECT_FALSE(model.createEnabled()) << "no hit, nothing to create for";

    searchCompany(model, QStringLiteral("acme"));
    ASSERT_EQ(model.rows().size(), 2);
    EXPECT_EQ(model.recordCountText(), QStringLiteral("2 record(s) Returned."));
    EXPECT_EQ(model.SearchField(), QStringLiteral("COMPANY"));

    // Choosing a contact fills its values and decides which pages are visible. At this point the
    // contact list has one entry, the contact's own.
    model.SelectContact(dee);
    EXPECT_TRUE(model.createEnabled());
    EXPECT_TRUE(model.currentVisible());
    EXPECT_TRUE(model.historyVisible());
    EXPECT_FALSE(model.contractVisible()) << "contract tracking is off";
    ASSERT_EQ(model.contacts().size(), 1);
    EXPECT_EQ(model.contacts().front().Name, QStringLiteral("Dee Doe"));
    EXPECT_EQ(model.contacts().front().Company, QStringLiteral("Acme Ltd"));
    EXPECT_EQ(model.contacts().front().City, QStringLiteral("Springfield"));
    auto current = model.currentInquiries();
    ASSERT_EQ(current->rowCount(), 1);
    EXPECT_EQ(current->value(QStringLiteral("INQNO")).toString(), QStringLiteral("1-0100"));
    auto history = model.historyInquiries();
    ASSERT_EQ(history->rowCount(), 1);
    // The list row carries the inquiry's id, which Open turns into the loaded object. An id of 0
    // gives null.
    EXPECT_EQ(model.Open(history->value(QStringLiteral("INQUIRY_ID")).toInt())->INQNO().AsString(), QStringLiteral("1-0101"));
    EXPECT_EQ(model.Open(0), nullptr) << "Open with no row chosen gives nothing";

    // Adds the names used in earlier inquiries, marked with " [kv]". The open inquiry has the
    // contact's own name and adds no second entry, so the list grows from one to two.
    model.addAlternatives();
    ASSERT_EQ(model.contacts().size(), 2);
    EXPECT_EQ(model.contacts().at(1).text, QStringLiteral("Dee D. (old) [kv]"));
    // The chosen entry supplies the values that the edits do not carry, which is how the old
    // address gets into the new inquiry.
    model.selectContactEntry(1);

    kv::inquiry::ContactEdits edits;
    // The name is passed with its marker, as the window would show it, and Create has to remove
    // it. The fax is left empty on purpose, to be stored as null.
    edits.name = model.contacts().at(1).text;
    edits.company = QStringLiteral("Acme Ltd");
    edits.phone = QStringLiteral("555-0101");
    auto created = model.Create(edits);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->CONNAME().AsString(), QStringLiteral("Dee D. (old)")) << "stored without the marker";
    EXPECT_EQ(created->ConID().AsString(), dee);
    EXPECT_EQ(created->CONADDR1().AsString(), QStringLiteral("2 Old Road"));
    EXPECT_TRUE(created->CONFAX().IsNull()) << "an empty edit is stored as null";
    EXPECT_EQ(created->STATE().AsString(), QStringLiteral("N"));
    EXPECT_FALSE(created->INQNO().AsString().isEmpty());

    // This contact has no inquiries, so the pages shown for the earlier contact must be hidden
    // again.
    model.SelectContact(zed);
    EXPECT_FALSE(model.currentVisible()) << "no open inquiries: no Current page";
    EXPECT_FALSE(model.historyVisible());

    // Clearing also drops the chosen contact. Create then throws instead of returning null, which
    // is its answer for a refused contract.
    model.ClearForSearch();
    EXPECT_TRUE(model.contactId().isEmpty());
    EXPECT_THROW(model.Create(edits), kv::inquiry::EFrameworkAssertion);
}

TEST_P(NewInquiryWindow, ExpiredContractRefusesTheInquiry)
{
    // Contract tracking is switched on before the model is built. With it off, as in the test
    // above, the contract page stays hidden.
    enableContractTracking();
    const QString contactId = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Eve Expired")},
                                                          {QStringLiteral("COMPANY"), QStringLiteral("Lapsed Inc")},
                                                          {QStringLiteral("ConActive"), QStringLiteral("Y")},
                                                          {QStringLiteral("ConType"), QStringLiteral("F")},
                                                          {QStringLiteral("ConStartDate"), QDateTime(QDate(2025, 1, 1), QTime(0, 0))},
                                                          {QStringLiteral("ConEndDate"), QDateTime(QDate(2026, 12, 1), QTime(0, 0))}}));
    NewInquiryModel model(services);
    // No SelectContact call is needed here, as a search that finds rows chooses the first one
    // itself.
    searchCompany(model, QStringLiteral("lapsed"));
    ASSERT_EQ(model.rows().size(), 1);
    EXPECT_EQ(model.contactId(), contactId) << "the first row is chosen";
    EXPECT_TRUE(model.contractVisible());
    const auto info = model.contractInfo();
    // The dates come out as text in the operator's form, without leading zeros and without the
    // time.
    EXPECT_EQ(info.endDate, QStringLiteral("12/1/2026"));
    EXPECT_EQ(info.startDate, QStringLiteral("1/1/2025"));
    EXPECT_FALSE(info.counted);

    prompter.clear();
    // The answers are used up in the order in which the questions come, so swapping them would
    // change the course of the test.
    prompter.answer(Answer::Ok).answer(Answer::Cancel); // the expiry warning, then no override
    kv::inquiry::ContactEdits edits;
    edits.name = QStringLiteral("Eve Expired");
    // Null tells the caller that no inquiry was made, and the count in the table confirms that
    // nothing was saved on the way.
    EXPECT_EQ(model.Create(edits), nullptr) << "the window stays open";
    // A failed query gives -1, so it cannot pass for an empty result.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE ConID = :c"), {{QStringLiteral(":c"), contactId}})
                  .valueOr(-1)
                  .toInt(),
              0)
        << "nothing created";
}

// Relink asks first and changes the inquiry only on Yes. The same inquiry is used for both
// answers, so the Yes part starts from values that No must have left alone.
TEST_P(NewInquiryWindow, Relink)
{
    const QString from = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Old Owner")}, {QStringLiteral("COMPANY"), QStringLiteral("Old Co")}}));
    const QString to = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("New Owner")}, {QStringLiteral("COMPANY"), QStringLiteral("New Co")}}));
    // ConPidSid is filled so that the test can see it being cleared when the inquiry moves to
    // another contact.
    const int id = addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0200")}, {QStringLiteral("ConID"), from},
                               {QStringLiteral("CONCOM"), QStringLiteral("Old Co")}, {QStringLiteral("ConPidSid"), QStringLiteral("P1")}});
    auto inquiry = std::dynamic_pointer_cast<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
    NewInquiryModel model(services);
    // The chosen contact is the target of the relink. Relink itself is given just the inquiry and
    // the company text.
    model.SelectContact(to);

    prompter.answer(Answer::No);
    EXPECT_FALSE(model.Relink(inquiry, QStringLiteral("New Co"))) << "No reports: not relinked";
    // The check is fatal because front() on an empty list would be undefined.
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().front().caption, QStringLiteral("Confirm Inquiry Relink"));
    EXPECT_EQ(prompter.prompts().front().text, NewInquiryModel::relinkQuestion(QStringLiteral("1-0200")));
    EXPECT_EQ(inquiry->ConID().AsString(), from);
    EXPECT_EQ(inquiry->CONCOM().AsString(), QStringLiteral("Old Co"));

    prompter.answer(Answer::Yes);
    EXPECT_TRUE(model.Relink(inquiry, QStringLiteral("New Co")));
    EXPECT_EQ(inquiry->ConID().AsString(), to);
    EXPECT_EQ(inquiry->CONCOM().AsString(), QStringLiteral("New Co"));
    // The old contact's P1 must not stay on an inquiry that now belongs to someone else.
    EXPECT_TRUE(inquiry->ConPidSid().IsNull());
    EXPECT_TRUE(inquiry->CONALTID().IsNull());
}

TEST_P(NewInquiryWindow, ResultAndInquiryListsByRole)
{
    const QString dee = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")},
                                                    {QStringLiteral("COMPANY"), QStringLiteral("Acme Ltd")}}));
    const QDateTime started(QDate(2026, 11, 1), QTime(9, 0));
    const int open = addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0100")}, {QStringLiteral("ConID"), dee},
                                 {QStringLiteral("FINISHED"), 0}, {QStringLiteral("DESCR"), QStringLiteral("Printer jam")},
                                 {QStringLiteral("SDATE"), started}});

    NewInquiryModel model(services);
    kv::inquiry::ContactResultsModel results(model);
    // The tester is attached while the list is still empty, so it also watches the changes that
    // loading makes. In fatal mode a broken model rule ends the program at once.
    QAbstractItemModelTester resultsTester(&results, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(results.rowCount(), 0) << "no search, no rows";
    EXPECT_EQ(results.columnCount(), model.resultCaptions().size());
    searchCompany(model, QStringLiteral("acme"));
    // The results list is told to reload after each search before its rows are read.
    results.reload();
    ASSERT_EQ(results.rowCount(), 1);
    // The contact id comes from a role of its own, so a view can find the contact without showing
    // the id in a column.
    EXPECT_EQ(results.index(0, 0).data(int(kv::inquiry::ContactResultRole::ContactId)).toString(), dee);
    for (int c = 0; c < results.columnCount(); ++c)
        EXPECT_EQ(results.index(0, c).data().toString(), model.rows().front().values.value(c)) << c;

    model.SelectContact(dee);
    kv::inquiry::InquiryListModel current(kv::inquiry::InquiryListModel::currentColumns());
    QAbstractItemModelTester currentTester(&current, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Null is allowed and means an empty list. The headers are there all the same.
    current.load(nullptr);
    EXPECT_EQ(current.rowCount(), 0);
    EXPECT_EQ(current.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Inqiury"));
    EXPECT_EQ(current.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Started"));
    // load() takes a plain pointer, so the shared pointer is kept here for as long as the list is
    // read.
    auto rows = model.currentInquiries();
    current.load(rows.get());
    ASSERT_EQ(current.rowCount(), 1);
    EXPECT_EQ(current.index(0, 0).data().toString(), QStringLiteral("1-0100"));
    EXPECT_EQ(current.index(0, 4).data().toString(), QStringLiteral("Printer jam"));
    // The id role is asked on column 3 to show that it does not depend on the first column.
    EXPECT_EQ(current.index(0, 3).data(int(kv::inquiry::InquiryListRole::InquiryId)).toInt(), open);
    const QVariant sdate = current.index(0, 1).data(int(kv::inquiry::InquiryListRole::Value));
    // The value may come back with another type, so the display check applies only when it is a
    // real date and time. The start at 9:00 then shows as the date alone.
    if (sdate.metaType().id() == QMetaType::QDateTime)
        EXPECT_EQ(current.index(0, 1).data().toString(), QStringLiteral("2026-11-01")) << "dates show without their time";
    // The history list is the same class with other columns, so captions and their order come from
    // the column set passed in.
    kv::inquiry::InquiryListModel history(kv::inquiry::InquiryListModel::historyColumns());
    EXPECT_EQ(history.columnCount(), 8);
    EXPECT_EQ(history.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Finished"));
}

// Runs the window's tests for the fixture's database parameters.
KV_DB_INSTANTIATE(NewInquiryWindow);

} // namespace
} // namespace kvtest
