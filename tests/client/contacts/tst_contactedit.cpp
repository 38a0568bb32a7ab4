// The contact dialog without widgets on both engines: a new contact's
// stamps and NULLs, the changed flag's close check, custom pages from the
// layout with their refused values, pick-list refusals, delete, the values a
// new inquiry takes, the inquiries tab, and two workstations editing one
// contact: only changed columns are written, and a change made meanwhile to
// the same column meets a clear message instead of being overwritten.
#include <clientfixture.h>
#include <testsupport.h>

#include <contacts/contactedit.h>
#include <contacts/contactinquiries.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using kv::client::ContactEdit;
using kv::client::ContactEditServices;
using kv::client::ContactField;
using kv::prompt::Answer;

// The layout mixes accepted and skipped elements and leaves some sizes out, so that parsing has to
// fill in defaults. The field names match columns of CONTACTS, and the tests look them up in
// differing case.
const QString kLayout = QStringLiteral(
    "<tablayout><tab caption=\"Service\">"
    "<label caption=\"Units used\" top=\"5\" left=\"5\"/>"
    "<edit fieldname=\"ConUsed\" fieldtype=\"Number\" top=\"5\" left=\"100\" width=\"80\"/>"
    "<edit fieldname=\"TestYesNo\" fieldtype=\"YesNo\" top=\"30\" left=\"100\" width=\"200\" Height=\"40\"/>"
    "<edit fieldname=\"TESTDATE\" fieldtype=\"Date\" top=\"55\" left=\"100\"/>"
    "<edit fieldname=\"TESTPICKLIST\" fieldtype=\"PickList\" top=\"80\" left=\"100\"/>"
    "<edit fieldname=\"servpak\" fieldtype=\"Spinner\" top=\"105\" left=\"100\"/>"
    "<button caption=\"ignored\"/>"
    "</tab><tab caption=\"More\"><edit fieldname=\"TESTMEMO\" fieldtype=\"Memo\"/></tab></tablayout>");

class ContactEditTest : public ::testing::TestWithParam<Engine> {
protected:
    // Two connections to one server play the two workstations. A fatal failure in here keeps the
    // test body from running, so the tests use both connections and contactId without checking
    // them again.
    void SetUp() override
    {
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        server = DemoServer::create(GetParam());
        ASSERT_NE(server, nullptr);
        auto a = server->connect();
        ASSERT_TRUE(a.ok()) << a.error().toStdString();
        first = *a;
        auto b = server->connect();
        ASSERT_TRUE(b.ok());
        second = *b;
        // A failed query or an empty table ends up as 0 through the empty QVariant, which the next
        // line catches.
        contactId = first->scalar(QStringLiteral("SELECT MIN(CONTACTS_ID) FROM CONTACTS")).valueOr(QVariant()).toLongLong();
        ASSERT_GT(contactId, 0);
    }
    // Builds the services for one editor, with all three rights granted. The prompter is passed by
    // address, so it must outlive the editor; the tests use the fixture's own members for that.
    ContactEditServices services(const std::shared_ptr<kv::db::Connection> &c, const QString &oper,
                                 kv::prompt::ScriptedPrompter &p, const QString &layout = {})
    {
        ContactEditServices s;
        s.connection = c;
        s.operId = oper;
        s.rights = {true, true, true};
        s.prompter = &p;
        s.layoutText = layout;
        // A fixed clock lets the tests compare saved date stamps exactly.
        s.clock = [] { return QDateTime(QDate(2026, 12, 18), QTime(10, 30)); };
        return s;
    }
    // Reads one column through the second connection, so a save made on the first is visible here
    // only once it is committed. An id of 0 or less means the fixture's contact. The column name
    // is pasted into the statement because names can't be bound; the id is bound. A failed query
    // gives an invalid QVariant.
    QVariant value(const QString &column, qint64 id = -1) const
    {
        return second
            ->scalar(QStringLiteral("SELECT %1 FROM CONTACTS WHERE CONTACTS_ID = :id").arg(column),
                     {{QStringLiteral(":id"), id > 0 ? id : contactId}})
            .valueOr(QVariant());
    }

    // Members are destroyed in reverse order, so the server, declared first, goes after the
    // connections held here.
    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> first, second;
    kv::prompt::ScriptedPrompter prompterA, prompterB;
    qint64 contactId = 0;
};

TEST_P(ContactEditTest, NewContactGetsItsStampsAndEmptyBoxesStayNull)
{
    ContactEdit edit(services(first, QStringLiteral("TBAKER"), prompterA));
    // The id -1 asks for a new contact. Delete, the contact pages and sending mail stay off while
    // there is no saved row.
    ASSERT_TRUE(edit.PrepareContact(-1).ok());
    EXPECT_TRUE(edit.isNew());
    EXPECT_FALSE(edit.deleteVisible());
    EXPECT_FALSE(edit.contactPagesEnabled());
    EXPECT_FALSE(edit.sendMailEnabled());
    edit.setText(ContactField::FirstName, QStringLiteral("Ada"));
    edit.setText(ContactField::LastName, QStringLiteral("Lovelace"));
    // The Contact box was never set directly; it is built from the first and last name as they are
    // typed.
    EXPECT_EQ(edit.text(ContactField::Contact), QStringLiteral("Ada Lovelace"));
    edit.setText(ContactField::Email, QStringLiteral("ada@engine.example"));
    // A refused save speaks through the prompter, so its texts are added to the failure message.
    ASSERT_TRUE(edit.accept().valueOr(false)) << prompterA.texts().join(u'|').toStdString();
    const qint64 id = edit.savedId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("CONTACT"), id).toString(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(value(QStringLiteral("STARTUSER"), id).toString(), QStringLiteral("TBAKER"));
    EXPECT_EQ(value(QStringLiteral("LASTUSER"), id).toString(), QStringLiteral("TBAKER"));
    EXPECT_EQ(value(QStringLiteral("STARTDATE"), id).toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(10, 30)));
    // COMPANY was never typed in, and must reach the database as NULL rather than as an empty
    // string.
    EXPECT_TRUE(value(QStringLiteral("COMPANY"), id).isNull());
}

TEST_P(ContactEditTest, ClearedBoxesBecomeNullAndLastStampsFollowEverySave)
{
    ContactEdit edit(services(first, QStringLiteral("LCHEN"), prompterA));
    ASSERT_TRUE(edit.PrepareContact(contactId).ok());
    // The company must start out filled, or clearing it would change nothing and the NULL check
    // below would prove little.
    ASSERT_FALSE(edit.text(ContactField::Company).isEmpty());
    EXPECT_FALSE(edit.changed());
    EXPECT_TRUE(edit.deleteVisible());
    edit.setText(ContactField::Company, QString());
    ASSERT_TRUE(edit.accept().valueOr(false));
    EXPECT_TRUE(value(QStringLiteral("COMPANY")).isNull());
    // The last-save stamps move with an edit of an existing contact too, taking the operator and
    // clock from the services.
    EXPECT_EQ(value(QStringLiteral("LASTUSER")).toString(), QStringLiteral("LCHEN"));
    EXPECT_EQ(value(QStringLiteral("LASTDATE")).toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(10, 30)));
}

TEST_P(ContactEditTest, OnlySomeBoxesSetTheChangedFlagThatCancelAsksAbout)
{
    ContactEdit edit(services(first, QStringLiteral("LCHEN"), prompterA));
    ASSERT_TRUE(edit.PrepareContact(contactId).ok());
    // Edits to these eight boxes leave the changed flag down, so cancel() answers true, meaning
    // the dialog may close, without asking anything.
    for (ContactField f : {ContactField::Title, ContactField::Company, ContactField::Addr1, ContactField::City, ContactField::State,
                           ContactField::Zip, ContactField::Country, ContactField::Phone})
        edit.setText(f, QStringLiteral("X"));
    EXPECT_FALSE(edit.changed());
    EXPECT_TRUE(edit.cancel().valueOr(false));
    EXPECT_TRUE(prompterA.prompts().isEmpty());

    edit.setText(ContactField::Notes, QStringLiteral("Prefers the phone."));
    EXPECT_TRUE(edit.changed());
    // The answer has to be queued before cancel(), which asks its question inside the call.
    prompterA.answer(Answer::Yes);
    // Yes saves and then lets the dialog close, as the Notes check below confirms in the database.
    EXPECT_TRUE(edit.cancel().valueOr(false));
    EXPECT_EQ(prompterA.texts().last(), QStringLiteral("Would you like to save changes to this contact before exiting?"));
    EXPECT_EQ(value(QStringLiteral("NOTES")).toString(), QStringLiteral("Prefers the phone."));

    // A new editor loads the contact as just saved, so the flag starts clear and Fax alone raises
    // it.
    ContactEdit again(services(first, QStringLiteral("LCHEN"), prompterA));
    ASSERT_TRUE(again.PrepareContact(contactId).ok());
    again.setText(ContactField::Fax, QStringLiteral("555-0100"));
    prompterA.answer(Answer::No);
    // No also closes the dialog, but the fax number is dropped.
    EXPECT_TRUE(again.cancel().valueOr(false));
    EXPECT_NE(value(QStringLiteral("FAX")).toString(), QStringLiteral("555-0100"));
}

TEST_P(ContactEditTest, TypingANameOverwritesTheContactAndEnteringAnEmptyOneFillsIt)
{
    ContactEdit edit(services(first, QStringLiteral("LCHEN"), prompterA));
    ASSERT_TRUE(edit.PrepareContact(-1).ok());
    edit.setText(ContactField::Contact, QStringLiteral("Typed by hand"));
    edit.setText(ContactField::FirstName, QStringLiteral("Grace"));
    // The name is first name, space, last name. With the last name still empty the space stays at
    // the end, and the hand-typed text is replaced.
    EXPECT_EQ(edit.text(ContactField::Contact), QStringLiteral("Grace "));
    edit.setText(ContactField::Contact, QString());
    // Emptying the box does not refill it by this call's absence; entering the box while it is
    // empty builds the name again from its parts.
    edit.contactEntered();
    EXPECT_EQ(edit.text(ContactField::Contact), QStringLiteral("Grace "));
}

TEST_P(ContactEditTest, TwoWorkstationsWriteOnlyTheirChangesAndAConflictIsRefusedClearly)
{
    ContactEdit a(services(first, QStringLiteral("TBAKER"), prompterA));
    ContactEdit b(services(second, QStringLiteral("LCHEN"), prompterB));
    // Both editors must load before either saves. Each then holds the same starting values, and
    // B's phone is out of date once A has saved.
    ASSERT_TRUE(a.PrepareContact(contactId).ok());
    ASSERT_TRUE(b.PrepareContact(contactId).ok());
    const QString email = b.text(ContactField::Email);

    a.setText(ContactField::Phone, QStringLiteral("555-0101"));
    ASSERT_TRUE(a.accept().valueOr(false));
    b.setText(ContactField::Notes, QStringLiteral("Called back."));
    ASSERT_TRUE(b.accept().valueOr(false)) << prompterB.texts().join(u'|').toStdString();
    // B's stale copy of the phone did not revert A's change.
    EXPECT_EQ(value(QStringLiteral("PHONE")).toString(), QStringLiteral("555-0101"));
    // A changed the phone and B the notes, so the two saves touch different columns and both
    // survive.
    EXPECT_EQ(value(QStringLiteral("NOTES")).toString(), QStringLiteral("Called back."));
    EXPECT_EQ(value(QStringLiteral("EMAIL")).toString(), email);

    // Both change the e-mail address: the second save is refused with a
    // message that names who saved and what, and nothing is written.
    ContactEdit c(services(first, QStringLiteral("TBAKER"), prompterA));
    ContactEdit d(services(second, QStringLiteral("LCHEN"), prompterB));
    ASSERT_TRUE(c.PrepareContact(contactId).ok());
    // C and D load afresh, so the conflict below comes from the e-mail alone and not from the
    // earlier saves.
    ASSERT_TRUE(d.PrepareContact(contactId).ok());
    c.setText(ContactField::Email, QStringLiteral("first@desk.example"));
    ASSERT_TRUE(c.accept().valueOr(false));
    d.setText(ContactField::Email, QStringLiteral("second@desk.example"));
    // Fax is a second change by D that conflicts with nothing. It shows that a refusal holds back
    // the whole save, not just the disputed column.
    d.setText(ContactField::Fax, QStringLiteral("555-0199"));
    auto refused = d.accept();
    // A conflict is a successful result holding false, with the explanation sent to the prompter.
    // An error result is kept for cases such as the deleted contact below.
    ASSERT_TRUE(refused.ok()) << refused.error().toStdString();
    EXPECT_FALSE(*refused);
    const QString message = prompterB.texts().last();
    EXPECT_TRUE(message.contains(QStringLiteral("saved by TBAKER"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("different E-Mail than yours"))) << message.toStdString();
    // The message names the columns in conflict, so D's own fax change must not appear in it.
    EXPECT_FALSE(message.contains(QStringLiteral("Fax"))) << message.toStdString();
    EXPECT_EQ(value(QStringLiteral("EMAIL")).toString(), QStringLiteral("first@desk.example"));
    EXPECT_NE(value(QStringLiteral("FAX")).toString(), QStringLiteral("555-0199"));
    // OK again: the user has seen the other save and writes over it.
    ASSERT_TRUE(d.accept().valueOr(false));
    EXPECT_EQ(value(QStringLiteral("EMAIL")).toString(), QStringLiteral("second@desk.example"));
    // The repeated save writes all of D's changes, including the fax held back the first time.
    EXPECT_EQ(value(QStringLiteral("FAX")).toString(), QStringLiteral("555-0199"));

    // A contact deleted meanwhile is reported, not recreated.
    ContactEdit e(services(first, QStringLiteral("TBAKER"), prompterA));
    ASSERT_TRUE(e.PrepareContact(contactId).ok());
    // The row is removed after E has loaded it, so the loss can be noticed only while saving.
    ASSERT_TRUE(second->execute(QStringLiteral("DELETE FROM CONTACTS WHERE CONTACTS_ID = :id"), {{QStringLiteral(":id"), contactId}}).ok());
    e.setText(ContactField::Fax, QStringLiteral("555-0000"));
    auto gone = e.accept();
    // Unlike a conflict this is an error, since there is no row left that a second OK could write
    // over.
    ASSERT_FALSE(gone.ok());
    EXPECT_TRUE(gone.error().contains(QStringLiteral("deleted by another user")));
    ContactEdit f(services(first, QStringLiteral("TBAKER"), prompterA));
    EXPECT_FALSE(f.PrepareContact(contactId).ok());
}

TEST_P(ContactEditTest, CustomPagesComeFromTheLayoutAndRefuseBadValues)
{
    ContactEdit edit(services(first, QStringLiteral("LCHEN"), prompterA, kLayout));
    ASSERT_EQ(edit.pages().size(), 2);
    // The reference points into the editor's own pages, so it may be used only while the editor
    // lives.
    const auto &items = edit.pages().first().items;
    ASSERT_EQ(items.size(), 5); // the label and four fields; the spinner and the button are skipped
    // Item 2 is the YesNo field. Its box has a fixed size of 18 by 17, although the layout asks
    // for 200 by 40.
    EXPECT_EQ(items.at(2).geometry.size(), QSize(18, 17));
    // Item 1 is ConUsed: left 100, top 5 and width 80 come from the layout, and the height of 21
    // is supplied because the layout gives none.
    EXPECT_EQ(items.at(1).geometry, QRect(100, 5, 80, 21));
    // An empty layout yields a default page, while malformed XML yields no pages at all.
    EXPECT_EQ(kv::client::parseContactLayout(QString()).first().caption, QStringLiteral("Contact Fields"));
    EXPECT_TRUE(kv::client::parseContactLayout(QStringLiteral("<tablayout><tab")).isEmpty());

    ASSERT_TRUE(edit.PrepareContact(contactId).ok());
    // Setting a bad value is accepted; the check comes in accept(), which refuses the save and
    // asks for the focus.
    edit.setCustomValue(QStringLiteral("ConUsed"), QStringLiteral("twelve"));
    EXPECT_FALSE(edit.accept().valueOr(true));
    EXPECT_EQ(prompterA.texts().last(), QStringLiteral("'twelve' is not a valid integer value\r\n\r\nThe data you entered in field "
                                                       "ConUsed is not valid."));
    ASSERT_TRUE(edit.focusRequest().has_value());
    // Pages count from 0, so this is the Service tab that holds ConUsed.
    EXPECT_EQ(edit.focusRequest()->page, 0);

    // Correcting the value in the same editor is enough for the save to go through. The text 12
    // arrives in the column as a number.
    edit.setCustomValue(QStringLiteral("ConUsed"), QStringLiteral("12"));
    edit.setCustomValue(QStringLiteral("TestYesNo"), true);
    edit.setCustomValue(QStringLiteral("TESTDATE"), QDate(2027, 1, 31));
    edit.setCustomValue(QStringLiteral("TESTMEMO"), QStringLiteral("A long note"));
    ASSERT_TRUE(edit.accept().valueOr(false)) << prompterA.texts().join(u'|').toStdString();
    EXPECT_EQ(value(QStringLiteral("ConUsed")).toInt(), 12);
    EXPECT_TRUE(value(QStringLiteral("TestYesNo")).toBool());
    EXPECT_EQ(value(QStringLiteral("TESTDATE")).toDateTime().date(), QDate(2027, 1, 31));

    ContactEdit reread(services(first, QStringLiteral("LCHEN"), prompterA, kLayout));
    ASSERT_TRUE(reread.PrepareContact(contactId).ok());
    // Custom values are found without regard to case: the layout says ConUsed. The number comes
    // back in a form that reads as the text 12.
    EXPECT_EQ(reread.customValue(QStringLiteral("conused")).toString(), QStringLiteral("12"));
    EXPECT_EQ(reread.customValue(QStringLiteral("TESTDATE")).toDate(), QDate(2027, 1, 31));
    EXPECT_TRUE(reread.customValue(QStringLiteral("TestYesNo")).toBool());
    // A null date clears the field and is stored as NULL.
    reread.setCustomValue(QStringLiteral("TESTDATE"), QDate());
    ASSERT_TRUE(reread.accept().valueOr(false));
    EXPECT_TRUE(value(QStringLiteral("TESTDATE")).isNull());
}

TEST_P(ContactEditTest, PickListsThatAcceptOnlyTheirEntriesRefuseOthers)
{
    // VALID_ENTRY limits the field to its list and ALLOW_BLANK still lets it be empty. The list
    // goes in before the editor is created, and its returned id ties the single entry, Manager, to
    // it.
    auto list = first->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                              {{QStringLiteral("TABLE_NAME"), QStringLiteral("CONTACTS")},
                               {QStringLiteral("FIELD_NAME"), QStringLiteral("TITLE")},
                               {QStringLiteral("TITLE"), QStringLiteral("Job Title")},
                               {QStringLiteral("ALLOW_BLANK"), true},
                               {QStringLiteral("VALID_ENTRY"), true}});
    ASSERT_TRUE(list.ok()) << list.error().toStdString();
    ASSERT_TRUE(first->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                              {{QStringLiteral("LISTS_ID"), *list}, {QStringLiteral("FIELD_VAL"), QStringLiteral("Manager")}})
                    .ok());
    ContactEdit edit(services(first, QStringLiteral("LCHEN"), prompterA));
    ASSERT_TRUE(edit.PrepareContact(contactId).ok());
    edit.setText(ContactField::Title, QStringLiteral("Astronaut"));
    EXPECT_FALSE(edit.accept().valueOr(true));
    // The message uses the name of the field, Title, and not the list's own title, Job Title.
    EXPECT_EQ(prompterA.texts().last(), QStringLiteral("Your current Kelvaro settings prevent the \"Title\" field from accepting "
                                                       "entries that are not in the list"));
    EXPECT_EQ(edit.focusRequest()->field, QStringLiteral("Title"));
    // The entry in the list is Manager, so matching ignores case.
    edit.setText(ContactField::Title, QStringLiteral("manager"));
    EXPECT_TRUE(edit.accept().valueOr(false));
    edit.setText(ContactField::Title, QString());
    EXPECT_TRUE(edit.accept().valueOr(false)); // blanks allowed
}

TEST_P(ContactEditTest, DeleteAsksFirstAndWithoutRightsOkIsOff)
{
    ContactEdit edit(services(first, QStringLiteral("LCHEN"), prompterA));
    ASSERT_TRUE(edit.PrepareContact(contactId).ok());
    // After No, remove() answers false and the row is still there; only the Yes below deletes it.
    prompterA.answer(Answer::No);
    EXPECT_FALSE(edit.remove().valueOr(true));
    EXPECT_EQ(prompterA.texts().last(), QStringLiteral("Are you sure you want to delete this contact?"));
    EXPECT_TRUE(value(QStringLiteral("CONTACTS_ID")).isValid());
    prompterA.answer(Answer::Yes);
    EXPECT_TRUE(edit.remove().valueOr(false));
    // With the row gone the query has nothing to return, so the value is invalid, which is how
    // value() tells a missing row here.
    EXPECT_FALSE(value(QStringLiteral("CONTACTS_ID")).isValid());

    auto s = services(first, QStringLiteral("LCHEN"), prompterA);
    // With the last two rights withdrawn the contact can still be opened, but OK and delete are
    // off.
    s.rights = {true, false, false};
    ContactEdit readOnly(s);
    // The fixture's contact has just been deleted, so the one with the highest id is used instead.
    const qint64 other = first->scalar(QStringLiteral("SELECT MAX(CONTACTS_ID) FROM CONTACTS")).valueOr(QVariant()).toLongLong();
    ASSERT_TRUE(readOnly.PrepareContact(other).ok());
    EXPECT_FALSE(readOnly.okEnabled());
    EXPECT_FALSE(readOnly.deleteVisible());
    // Notes would normally raise the question on closing. No answer is queued, because a user
    // without the right to save must not be asked.
    readOnly.setText(ContactField::Notes, QStringLiteral("not kept"));
    EXPECT_TRUE(readOnly.cancel().valueOr(false)); // closes without a question
    EXPECT_FALSE(readOnly.accept().valueOr(true));
}

TEST_P(ContactEditTest, TheInquiriesTabListsOpensAndStartsInquiriesForTheContact)
{
    ContactEdit edit(services(first, QStringLiteral("LCHEN"), prompterA));
    ASSERT_TRUE(edit.PrepareContact(contactId).ok());
    // Field names are matched without regard to case, and concom stands for the Company box. A
    // name that isn't offered, such as FIRSTNAME, gives an empty string.
    EXPECT_EQ(edit.GetFieldStringValue(QStringLiteral("concom")), edit.text(ContactField::Company));
    EXPECT_EQ(edit.GetFieldStringValue(QStringLiteral("EMAIL")), edit.text(ContactField::Email));
    EXPECT_EQ(edit.GetFieldStringValue(QStringLiteral("FIRSTNAME")), QString());

    // The callbacks capture these variables by reference, so they are declared before the tab and
    // outlive it.
    int opened = 0;
    QString newFor;
    QHash<QString, QString> newValues;
    kv::client::ContactInquiriesServices s;
    s.connection = first;
    s.addInquiry = true;
    s.editInquiry = true;
    s.openInquiry = [&opened](int id) { opened = id; };
    s.newInquiry = [&](const QString &id, const QHash<QString, QString> &values) {
        newFor = id;
        newValues = values;
    };
    kv::client::ContactInquiries tab(s);
    ASSERT_TRUE(tab.SetContactId(QString::number(contactId)).ok());
    // The expected number is counted straight from the table, with the contact id bound as text.
    // The check that follows keeps an empty list from matching by chance.
    const int listed = first->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE CONID = :id"),
                                     {{QStringLiteral(":id"), QString::number(contactId)}})
                           .valueOr(QVariant())
                           .toInt();
    ASSERT_GT(listed, 0);
    EXPECT_EQ(tab.grid().RecordCount(), listed);
    EXPECT_FALSE(tab.openEnabled());
    // Loading the tab selects no line, so Open is off until this point. The id comes from the
    // grid's own report cursor, which spares the test a fixed inquiry number.
    ASSERT_TRUE(tab.grid().SelectId(tab.grid().ReportCursorId(tab.grid().InitReportCursor())));
    EXPECT_TRUE(tab.openEnabled());
    const int focused = tab.grid().SelectedId();
    ASSERT_TRUE(tab.Open().ok());
    EXPECT_EQ(opened, focused);
    // New() asks for the contact's values through a function, so the tab takes what stands in the
    // editor's boxes without knowing the editor itself.
    ASSERT_TRUE(tab.New([&edit](const QString &name) { return edit.GetFieldStringValue(name); }).ok());
    EXPECT_EQ(newFor, QString::number(contactId));
    EXPECT_EQ(newValues.value(QStringLiteral("CONCOM")), edit.text(ContactField::Company));
    EXPECT_EQ(newValues.value(QStringLiteral("CONEMAIL")), edit.text(ContactField::Email));
    EXPECT_EQ(newValues.value(QStringLiteral("CONNAME")), edit.text(ContactField::Contact));
    // Eleven values are handed over in total; the three checked above are the ones compared with
    // the editor.
    EXPECT_EQ(newValues.size(), 11);

    kv::client::ContactInquiries empty(s);
    // SetContactId() was never called on this tab, so New() returns an error instead of starting
    // an inquiry for nobody.
    EXPECT_FALSE(empty.New([](const QString &) { return QString(); }).ok()); // no contact id
}

// Each test above runs once per engine, and GetParam() in SetUp() picks the server to create.
INSTANTIATE_TEST_SUITE_P(Engines, ContactEditTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
