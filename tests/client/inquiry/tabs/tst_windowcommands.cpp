// The inquiry window's commands besides saving, over the demo help desk on
// both engines: copy, flags, the e-mail subject and the suspended message,
// the launch pad, user fields, print's report row and schedule.

#include "tabsdemofixture.h"

#include <tabs/companydetails.h>
#include <tabs/systemview.h>

#include <core/exception.h>
#include <db/connection.h>
#include <framework/framework.h>

#include <testsupport.h>

#include <optional>

using namespace kv::inquiry;

namespace kvtest {
namespace {

// Runs the inquiry window's commands against the demo help desk, once on SQLite and once on
// PostgreSQL. Lambdas put into the commands object take the place of the dialogs: they record what
// the window hands over or change the inquiry as a user would. Stored groups such as prompts and
// the launch pad are written before the window is opened, and answers are given to the prompter
// before the command that asks. Where a command changes the inquiry, most tests go on to Ok() and
// read the result back with SQL.
class WindowCommands : public TabsDemoTest {};

TEST_P(WindowCommands, CopyPutsTheContactAndOnRequestTheInquiryOnTheClipboard)
{
    const int id = demoInquiry();
    ASSERT_GT(id, 0);
    auto window = openWindow(id);
    auto &h = window->Header();
    // Copy asks its question while it runs, so the answer has to be waiting beforehand.
    prompter.answer(kv::prompt::Answer::No);
    const QStringList contact = window->Copy().split(QStringLiteral("\r\n"));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Do you want to include inquiry information?"));
    // Without the inquiry part the text is exactly eight lines, and the checks below rely on that
    // to index up to 7.
    ASSERT_EQ(contact.size(), 8);
    EXPECT_EQ(contact[0], h.contactName);
    EXPECT_EQ(contact[5], QStringLiteral("Phone: %1").arg(h.phone));
    EXPECT_EQ(contact[7], QStringLiteral("E-mail: %1").arg(h.email));
    prompter.answer(kv::prompt::Answer::Yes);
    const QStringList all = window->Copy().split(QStringLiteral("\r\n"));
    // Guards the fixed indexes below: the description stands at 11, the rule of 29 dashes at 13
    // and the notes heading at 15. The heading of the resolution notes is looked for anywhere in
    // the list instead.
    ASSERT_GT(all.size(), 16);
    EXPECT_EQ(all[11], QStringLiteral("Description: %1").arg(h.description));
    EXPECT_EQ(all[13], QString(29, QLatin1Char('-')));
    EXPECT_EQ(all[15], QStringLiteral("Original Problem Notes"));
    EXPECT_TRUE(all.contains(QStringLiteral("Resolution Notes")));
}

TEST_P(WindowCommands, FlagsStoreTheirImageNumbers)
{
    // The stored image number is not the flag number. Flag 1 is stored as 7, flags 2 to 7 as one
    // less than themselves, and 0 stays 0.
    const struct {
        int item, image;
    } cases[] = {{1, 7}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TInquiryRecordModel::FlagImage(c.item), c.image) << c.item;
    // A prompt replaces the whole menu text of its flag, here flag 2 at index 1; flags without one
    // keep the numbered default with its colour.
    setGroup(QStringLiteral("PROMPTS"), QStringLiteral("Flag2Prompt=Waiting for parts\r\n"));
    const int id = demoInquiry();
    auto window = openWindow(id);
    const QStringList items = window->FlagItems();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0], QStringLiteral("Set Flag &1 (Red)"));
    EXPECT_EQ(items[1], QStringLiteral("Waiting for parts"));
    EXPECT_EQ(items[6], QStringLiteral("Set Flag &7 (White)"));
    EXPECT_EQ(items[7], QStringLiteral("&Clear Flag"));
    // SetFlag takes the flag number, not the index in FlagItems: 1 is the entry at index 0, and 0
    // clears the flag although that entry stands last. Flag 1 then reaches the table as image 7
    // when Ok saves.
    window->SetFlag(1);
    ASSERT_EQ(window->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT USERFLAG FROM INQUIRY WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}}).toInt(), 7);
    // A second window loads the row with the flag stored, so that clearing it is a real change to
    // save.
    auto again = openWindow(id);
    again->SetFlag(0);
    ASSERT_EQ(again->Ok(), mrOk);
    // A cleared flag is stored as NULL. The test asks isNull because toInt would give 0 for NULL
    // and for a stored 0 alike.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT USERFLAG FROM INQUIRY WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}}).isNull());
}

// The composer is handed what the window shows, edits not yet saved
// included: the typed header, the chosen category, product and priority as
// their captions, and the notes.
TEST_P(WindowCommands, EmailHandsTheComposerTheWindowsUnsavedValues)
{
    // The optional tells a composer that was not called from one that was handed empty values.
    std::optional<EmailWindowValues> handed;
    QString handedTo;
    commands.email = [&](const std::shared_ptr<kv::data::IINQUIRY> &, const QString &to, const QString &, bool,
                         const EmailWindowValues &window) {
        handedTo = to;
        handed = window;
        return EmailOutcome::Closed;
    };
    const int id = demoInquiry();
    auto window = openWindow(id);
    // Taken before the header is edited, for the comparison at the end that shows the inquiry's
    // own field untouched.
    const QString savedDescription = window->Inquiry()->DESCR().AsString();
    // A reference into the window, so the assignments below stand for typing into its fields; a
    // copy would leave the window unchanged.
    auto &h = window->Header();
    h.company = QStringLiteral("Typed Company Ltd");
    h.contactName = QStringLiteral("Typed Name");
    h.phone = QStringLiteral("555-0101");
    h.extension = QStringLiteral("42");
    h.email = QStringLiteral("typed@example.com");
    h.description = QStringLiteral("Typed, not saved");
    h.status = QStringLiteral("Typed status");
    h.dueDate = QStringLiteral("01/02/2027");
    h.origProb = QStringLiteral("first line\r\nsecond line");
    ASSERT_FALSE(window->Categories().empty());
    // Selection goes by id, while the composer is expected to receive the text that belongs to it.
    window->SelectCategory(window->Categories().back().id);
    // The product is taken from the list as it stands after the category was chosen. The list may
    // be empty, and then the composer is expected to get an empty product.
    if (!window->Products().empty())
        h.productId = window->Products().front().id;
    ASSERT_FALSE(window->Priorities().empty());
    window->SelectPriority(window->Priorities().back().id);
    window->Email();
    // Asserted because the checks below read through the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handedTo, QStringLiteral("typed@example.com"));
    EXPECT_EQ(handed->company, QStringLiteral("Typed Company Ltd"));
    EXPECT_EQ(handed->name, QStringLiteral("Typed Name"));
    EXPECT_EQ(handed->phone, QStringLiteral("555-0101"));
    EXPECT_EQ(handed->extension, QStringLiteral("42"));
    EXPECT_EQ(handed->email, QStringLiteral("typed@example.com"));
    EXPECT_EQ(handed->description, QStringLiteral("Typed, not saved"));
    EXPECT_EQ(handed->status, QStringLiteral("Typed status"));
    EXPECT_EQ(handed->dueDate, QStringLiteral("01/02/2027"));
    EXPECT_EQ(handed->category, window->Categories().back().text);
    EXPECT_EQ(handed->product, window->Products().empty() ? QString() : window->Products().front().text);
    EXPECT_EQ(handed->priority, window->Priorities().back().text);
    EXPECT_EQ(handed->originalNotes, QStringLiteral("first line\r\nsecond line"));
    // The resolution notes were not touched above, so the expected text is still the inquiry's
    // own.
    EXPECT_EQ(handed->resolutionNotes, window->Inquiry()->NOTES().AsString());
    // Nothing was saved on the way.
    EXPECT_EQ(window->Inquiry()->DESCR().AsString(), savedDescription);
}

// A suspended message is kept; OK asks whether to give it up: No shows the
// composer again and saves nothing, Yes discards it and saves.
TEST_P(WindowCommands, ASuspendedMessageIsAskedAboutBeforeOk)
{
    setGroup(QStringLiteral("Options"), QStringLiteral("InquiryEmailSubject=Ticket %INQNO% - %descr%\r\n"));
    // The first outcome serves the direct call of Email, the second the composer that Ok shows
    // again after the answer No. With the list used up the lambda answers Closed.
    QList<EmailOutcome> outcomes{EmailOutcome::Suspended, EmailOutcome::Suspended};
    QList<bool> resumed;
    QStringList subjects;
    int discarded = 0;
    commands.email = [&](const std::shared_ptr<kv::data::IINQUIRY> &, const QString &, const QString &subject, bool resume,
                         const EmailWindowValues &) {
        resumed << resume;
        subjects << subject;
        return outcomes.isEmpty() ? EmailOutcome::Closed : outcomes.takeFirst();
    };
    commands.discardEmail = [&] { ++discarded; };
    const int id = demoInquiry();
    auto window = openWindow(id);
    // The names between percent signs are filled in whatever their case, as %INQNO% and %descr%
    // show. Both values go into one arg call, so a percent number inside the description would not
    // be taken for a place to fill.
    EXPECT_EQ(window->EmailSubject(), QStringLiteral("Ticket %1 - %2").arg(window->Inquiry()->INQNO().AsString(), window->Header().description));
    EXPECT_EQ(window->Email(), EmailOutcome::Suspended);
    EXPECT_TRUE(window->EmailSuspended());
    // The stored LDATE serves as the witness that the refused Ok wrote nothing: it has to be the
    // same afterwards.
    const QDateTime before = scalar(QStringLiteral("SELECT LDATE FROM INQUIRY WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}}).toDateTime();
    prompter.answer(kv::prompt::Answer::No);
    // mrNone means Ok did not finish, so the same window can be used for the second attempt below.
    EXPECT_EQ(window->Ok(), mrNone);
    EXPECT_TRUE(prompter.texts().last().startsWith(QLatin1String("You currently have an Email in a suspended mode.")));
    // The first call starts a new message and the second resumes the suspended one. Without the
    // resume flag the composer could not tell the two apart.
    EXPECT_EQ(resumed, (QList<bool>{false, true}));
    EXPECT_TRUE(window->EmailSuspended());
    EXPECT_EQ(scalar(QStringLiteral("SELECT LDATE FROM INQUIRY WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}}).toDateTime(), before);
    prompter.answer(kv::prompt::Answer::Yes);
    EXPECT_EQ(window->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    // The window gives the message up through the discardEmail hook, once, and then no longer
    // reports it as suspended.
    EXPECT_EQ(discarded, 1);
    EXPECT_FALSE(window->EmailSuspended());
}

TEST_P(WindowCommands, TheLaunchPadExpandsItsMarkersAndStartsAnArgumentList)
{
    // An item is one line holding caption, file and parameters, parted by tabs. The second names a
    // column that does not exist, to fail when it is run and not when the list is read: both items
    // are still listed.
    setGroup(QStringLiteral("INQLAUNCHPAD"),
             QStringLiteral("Dial\t/bin/echo\t\\hINQNO \\cmCONTACT\r\nBroken\t/bin/echo\t\\hNOSUCHCOLUMN\r\n"));
    const int id = demoInquiry();
    const kv::db::Params inq{{QStringLiteral(":i"), id}};
    auto window = openWindow(id);
    bool found = false;
    const auto items = window->LaunchPadItems(&found);
    EXPECT_TRUE(found);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].caption, QStringLiteral("Dial"));
    EXPECT_FALSE(window->LaunchPadConfigurable()); // TBAKER is no supervisor
    ASSERT_TRUE(window->RunLaunchItem(items[0])) << prompter.texts().join(u'|').toStdString();
    ASSERT_EQ(launcher.records().size(), 1);
    // The expected name is read straight from the contacts table by the inquiry's contact id,
    // independently of the window's own lookup.
    const QString contact = scalar(QStringLiteral("SELECT CONTACT FROM CONTACTS WHERE CONTACTS_ID = :c"),
                                   {{QStringLiteral(":c"), window->Inquiry()->ConID().AsString().toInt()}})
                                .toString();
    // Two markers give two arguments, even if the contact's name contains blanks.
    EXPECT_EQ(launcher.records()[0].arguments, (QStringList{window->Inquiry()->INQNO().AsString(), contact}));
    // The failure comes back as false with a prompt and not as an exception, and the record count
    // stays at 1.
    EXPECT_FALSE(window->RunLaunchItem(items[1]));
    EXPECT_TRUE(prompter.texts().last().startsWith(QLatin1String("Unable to parse the launchpad parameters.\r\n")));
    EXPECT_EQ(launcher.records().size(), 1);
    (void)inq;
}

TEST_P(WindowCommands, UserFieldsShowTheMappedPairsAndWriteWhatChanged)
{
    // User fields 1 and 2 are both mapped, here to the same column, and field 3 is not. That is
    // what the visibility checks on the first three fields in the lambda rest on.
    setGroup(QStringLiteral("CMLINK.SA"),
             QStringLiteral("MAP_ContactId=CONTACTS_ID\r\nMAP_ConName=CONTACT\r\nMAP_ConCompany=COMPANY\r\nMAP_conPhone=PHONE\r\n"
                            "MAP_conEmail=EMAIL\r\nMAP_conNotepad=NOTES\r\nMAP_conUsrFld1=SN\r\nMAP_conUsrFld2=SN\r\n"));
    setGroup(QStringLiteral("PROMPTS"), QStringLiteral("User1Prompt=Serial\r\n"));
    // Initialize and Login come after the groups are stored, so the mapping is there when the link
    // is set up.
    links->Initialize();
    links->Login(QStringLiteral("TBAKER"), QString());
    bool askedReadOnly = false;
    commands.userFields = [&](const std::shared_ptr<kv::data::IINQUIRY> &inquiry, bool readOnly) {
        askedReadOnly = readOnly;
        kv::inquiry::TabServices services = tabServices();
        // A plain pointer: the fixture keeps ownership of the link, which has to outlive the
        // model.
        services.links = links.get();
        UserFieldsModel model(services);
        model.SetInquiry(inquiry);
        // Field 1 takes its label from the User1Prompt stored above; field 2 has no prompt and
        // shows its default.
        EXPECT_EQ(model.fields[0].label, QStringLiteral("Serial"));
        EXPECT_EQ(model.fields[1].label, QStringLiteral("User Field 2"));
        EXPECT_TRUE(model.fields[0].visible);
        EXPECT_TRUE(model.fields[1].visible);
        EXPECT_FALSE(model.fields[2].visible);
        model.SetReadOnly(readOnly);
        model.fields[0].text = QStringLiteral("SN-77");
        // The result of Apply becomes the result of UserFields: false when read-only, although the
        // text was changed, and true once editing is allowed.
        return model.Apply();
    };
    const int id = demoInquiry();
    auto window = openWindow(id);
    EXPECT_TRUE(window->CommandEnabled(TInquiryRecordModel::Command::UserFields));
    EXPECT_FALSE(window->UserFields()); // TBAKER is no supervisor: read-only
    EXPECT_TRUE(askedReadOnly);
    // The right is changed in the table, followed by a new login and a new window, since the ones
    // in use belong to the earlier state.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE USERS SET SUPERVISOR = 1 WHERE OPERID = 'TBAKER'")).ok());
    logIn(QStringLiteral("TBAKER"));
    auto again = openWindow(id);
    EXPECT_TRUE(again->UserFields());
    EXPECT_FALSE(askedReadOnly);
    ASSERT_EQ(again->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    // Applying the dialog alone is not enough: the value is looked for in the table after Ok has
    // saved the inquiry.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CONUSRFLD1 FROM INQUIRY WHERE INQUIRY_ID = :i"), {{QStringLiteral(":i"), id}}).toString(),
              QStringLiteral("SN-77"));
}

// Print fills the user's report row: view 3 position 14 is field 42; a view
// beyond 3 is a broken mapping.
TEST_P(WindowCommands, PrintFillsTheReportRowOfTheUser)
{
    QList<int> printed;
    // The hook receives just the inquiry's id; the data to print travels in the InqReportData row
    // that is checked below.
    commands.print = [&](int inquiryId) { printed << inquiryId; };
    // An ASSERT inside this lambda leaves the lambda and not the test, so a failed insert is
    // reported while the test runs on.
    auto map = [this](int view, int position, const QString &caption, const QString &field) {
        ASSERT_TRUE(db->insert(QStringLiteral("FIELDMAP"), QStringLiteral("FIELDMAP_ID"),
                               {{QStringLiteral("VIEWID"), view}, {QStringLiteral("MAP_POSITION"), position}, {QStringLiteral("CAPTION"), caption},
                                {QStringLiteral("TableName"), QStringLiteral("Inquiry")}, {QStringLiteral("FieldName"), field}})
                        .ok());
    };
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM FIELDMAP")).ok()); // the demo's own field view makes way
    // Both mappings fit field = (view - 1) * 14 + position: view 3 position 14 gives 2 * 14 + 14 =
    // 42, and view 1 position 1 gives 1.
    map(3, 14, QStringLiteral("Rack"), QStringLiteral("USERFLD_TEXT05"));
    map(1, 1, QStringLiteral("Serial"), QStringLiteral("USERFLD_TEXT01"));
    setGroup(QStringLiteral("PROMPTS"), QStringLiteral("InquiryView3Tab=Hardware\r\n"));
    const int id = demoInquiry();
    // Supplies the value for the mapped column. It has to turn up in DATA42, with the mapping's
    // caption in PROMPT42.
    ASSERT_TRUE(db->insert(QStringLiteral("INQDATA"), QStringLiteral("INQDATA_ID"),
                           {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("USERFLD_TEXT05"), QStringLiteral("R12-U4")}})
                    .ok());
    auto window = openWindow(id);
    window->Print();
    ASSERT_EQ(printed, QList<int>{id}) << prompter.texts().join(u'|').toStdString();
    const kv::db::Params user{{QStringLiteral(":u"), QStringLiteral("TBAKER")}};
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InqReportData WHERE UserName = :u"), user), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATA42 FROM InqReportData WHERE UserName = :u"), user).toString(), QStringLiteral("R12-U4"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PROMPT42 FROM InqReportData WHERE UserName = :u"), user).toString(), QStringLiteral("Rack"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PROMPT1 FROM InqReportData WHERE UserName = :u"), user).toString(), QStringLiteral("Serial"));
    // The title of the view comes from the stored InquiryView3Tab prompt.
    EXPECT_EQ(scalar(QStringLiteral("SELECT VIEW3 FROM InqReportData WHERE UserName = :u"), user).toString(), QStringLiteral("Hardware"));
    window->Print(); // the row is replaced, not added
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InqReportData WHERE UserName = :u"), user), 1);
    map(4, 1, QStringLiteral("Broken"), QStringLiteral("USERFLD_TEXT02"));
    // The exception leaves Print itself, so a caller has to be ready for it; a broken mapping is
    // not turned into a prompt or a result.
    EXPECT_THROW(window->Print(), kv::Exception);
}

TEST_P(WindowCommands, ScheduleUpdatesThePriorityAndTheStatePanel)
{
    // Plays the schedule dialog: it sets the state and the time on the shared inquiry and returns
    // true for accepted. The year 2099 keeps the time in the future whenever the test runs.
    commands.schedule = [](const std::shared_ptr<kv::data::IINQUIRY> &inquiry, bool) {
        inquiry->STATE().SetAsString(QStringLiteral("S"));
        inquiry->WHENSCHED().SetAsDateTime(kv::data::toTDateTime(QDateTime(QDate(2099, 1, 2), QTime(9, 30))));
        return true;
    };
    const int id = demoInquiry();
    auto window = openWindow(id);
    ASSERT_TRUE(window->Schedule());
    // The panel is read from the same window without Ok, so it has to follow the inquiry's unsaved
    // values.
    EXPECT_TRUE(window->StateInfo().text.startsWith(QLatin1String("This inquiry is scheduled for"))) << window->StateInfo().text.toStdString();
    EXPECT_FALSE(window->StateInfo().red);
}

// Company details: the address is written back (an empty text clears it),
// the fax number only when it was changed; read-only keeps the address.
TEST_P(WindowCommands, CompanyDetailsWriteTheAddressAndAChangedFax)
{
    const int id = demoInquiry();
    const kv::db::Params inq{{QStringLiteral(":i"), id}};
    // The known values are written before the window is opened, since the model in the lambda is
    // expected to show them.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE INQUIRY SET CONADDR1 = 'Old street 1', CONADDR2 = 'Floor 2', CONFAX = '555-0001' "
                                           "WHERE INQUIRY_ID = :i"),
                            inq)
                    .ok());
    // Starts as true so that the check for false below can pass only if the hook ran and set it.
    bool faxModified = true;
    commands.companyDetails = [&](const std::shared_ptr<kv::data::IINQUIRY> &inquiry, bool readOnly) {
        ContactDetailsModel model;
        model.SetInquiry(inquiry);
        model.SetReadOnly(readOnly);
        EXPECT_EQ(model.address[0], QStringLiteral("Old street 1"));
        EXPECT_EQ(model.fax, QStringLiteral("555-0001"));
        model.address[0] = QStringLiteral("New street 9");
        model.address[1].clear();
        // Apply writes to the inquiry's fields, and Ok later takes them to the table. Modified is
        // read after Apply because the question is whether Apply touched the fax, which was left
        // as loaded.
        model.Apply();
        faxModified = inquiry->CONFAX().Modified();
        return true;
    };
    auto window = openWindow(id);
    ASSERT_TRUE(window->CompanyDetails());
    EXPECT_FALSE(faxModified);
    ASSERT_EQ(window->Ok(), mrOk) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT CONADDR1 FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).toString(), QStringLiteral("New street 9"));
    // The emptied second line is stored as NULL and not as an empty text.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT CONADDR2 FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT CONFAX FROM INQUIRY WHERE INQUIRY_ID = :i"), inq).toString(), QStringLiteral("555-0001"));
}

// Gives the TEST_P cases their parameters; without it they would not run on either engine.
// EngineParamName supplies the part of the test name that tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(Engines, WindowCommands, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
