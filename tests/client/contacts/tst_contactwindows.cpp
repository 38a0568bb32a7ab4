// The contact windows on the offscreen platform over a demo server: the
// contact dialog's boxes and name help, its custom page controls, the close
// check of a changed contact and the hidden Delete of a new one; the Contacts
// page's quick filter, header menu and buttons by rights.
#include <clientfixture.h>
#include <testsupport.h>

#include <contactswidgets/contacteditform.h>
#include <contactswidgets/contactsform.h>
#include <contactswidgets/contacttabinquiries.h>

#include <db/connection.h>
#include <ini/inifile.h>
#include <prompter/scriptedprompter.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using kv::client::ContactField;

// Plays the contact dialog and the Contacts page through real widgets: keys and clicks go in, and
// widget state and database rows are read back. SetUp opens a demo server and one connection,
// which the tests pass on through the service structs. The edit model has to be prepared for a
// contact before the dialog is built on it. One scripted prompter takes the place of the message
// boxes, so an answer must be queued before the click that raises the question.
class ContactWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QApplication keeps a reference to argc and uses the argv array for its whole life, so
        // all three are static and outlast this call.
        static int argc = 1;
        static char name[] = "tst_client_contacts";
        static char *argv[] = {name, nullptr};
        // SetUp runs once per test, but a process may hold just one application object, so later
        // tests reuse the first.
        if (!QApplication::instance())
            new QApplication(argc, argv); // lives until the test program ends
        server = DemoServer::create(Engine::SQLite);
        // A fatal failure here makes the test framework skip the test body, so the tests use the
        // connection without checking it again.
        ASSERT_NE(server, nullptr);
        auto c = server->connect();
        ASSERT_TRUE(c.ok());
        db = *c;
        // The lowest id in the demo data. The first test also relies on this contact's last name
        // being Jensen.
        contactId = db->scalar(QStringLiteral("SELECT MIN(CONTACTS_ID) FROM CONTACTS"))->toLongLong();
    }
    // Leaves the layout empty unless a test wants custom pages. The returned struct points at the
    // fixture's prompter, so the models built from it must not outlive the test.
    kv::client::ContactEditServices editServices(const QString &layout = {})
    {
        kv::client::ContactEditServices s;
        s.connection = db;
        s.operId = QStringLiteral("LCHEN");
        s.rights = {true, true, true};
        s.prompter = &prompter;
        s.layoutText = layout;
        return s;
    }
    kv::client::ContactInquiriesServices inquiryServices()
    {
        kv::client::ContactInquiriesServices s;
        s.connection = db;
        s.addInquiry = true;
        s.editInquiry = true;
        return s;
    }

    // Declared before the connection: members are destroyed in reverse order, so the fixture lets
    // go of its connection before the server goes away.
    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> db;
    kv::prompt::ScriptedPrompter prompter;
    qint64 contactId = 0;
};

// Follows one existing contact from opening to a refused save, then shows the same dialog again
// without preparing the model anew.
TEST_F(ContactWindows, TheDialogHelpsWithTheNameAndAsksBeforeLosingChanges)
{
    // One custom tab with a YesNo box and a six-character text field. The checks on page count,
    // control size and maximum length below all derive from this text.
    kv::client::ContactEdit model(editServices(QStringLiteral(
        "<tablayout><tab caption=\"Extra\"><edit fieldname=\"TestYesNo\" fieldtype=\"YesNo\" width=\"200\" top=\"5\"/>"
        "<edit fieldname=\"servpak\" fieldtype=\"Character\" fieldsize=\"6\" top=\"30\"/></tab></tablayout>")));
    ASSERT_TRUE(model.PrepareContact(contactId).ok());
    kv::client::TfrmContactEdit dialog(model, inquiryServices(), {}, {});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Contact"));
    EXPECT_TRUE(dialog.deleteButton()->isVisible());
    EXPECT_EQ(dialog.edit(ContactField::State)->maxLength(), 3);
    EXPECT_EQ(dialog.edit(ContactField::Ext)->maxLength(), 4) << "the column holds four characters";
    // One page from the layout, placed first, plus the dialog's own Inquiries and Links pages.
    ASSERT_EQ(dialog.pages()->count(), 3);
    EXPECT_EQ(dialog.pages()->tabText(0), QStringLiteral("Extra"));
    // The layout asks for a width of 200, but a YesNo control keeps its fixed check box size.
    EXPECT_EQ(dialog.customControl(QStringLiteral("TestYesNo"))->size(), QSize(18, 17));
    EXPECT_EQ(qobject_cast<QLineEdit *>(dialog.customControl(QStringLiteral("servpak")))->maxLength(), 6);

    QLineEdit *first = dialog.edit(ContactField::FirstName);
    // Selects the old first name so that the typed keys replace it instead of being inserted into
    // it.
    first->selectAll();
    QTest::keyClicks(first, QStringLiteral("Olivia"));
    // The full name is put together again while typing, from the new first name and the last name
    // already in the record.
    EXPECT_EQ(dialog.edit(ContactField::Contact)->text(), QStringLiteral("Olivia Jensen"));

    // Cancel with a changed name asks; No closes without saving.
    prompter.answer(kv::prompt::Answer::No);
    // The click runs the whole close check before it returns, so the question and the result can
    // be read straight after it.
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Would you like to save changes to this contact before exiting?"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Asks the database and not the model, because the model may still hold the edited name.
    EXPECT_NE(db->scalar(QStringLiteral("SELECT CONTACT FROM CONTACTS WHERE CONTACTS_ID = :id"), {{QStringLiteral(":id"), contactId}})->toString(),
              QStringLiteral("Olivia Jensen"));

    // The Inquiries page lists the contact's inquiries when it is shown.
    dialog.show();
    dialog.pages()->setCurrentWidget(dialog.inquiriesTab());
    EXPECT_EQ(dialog.inquiriesTab()->GetContactId(), QString::number(contactId));
}

// A contact without a stored row: what depends on an id is off until OK has saved it.
TEST_F(ContactWindows, ANewContactHasNoDeleteLinksOrInquiries)
{
    kv::client::ContactEdit model(editServices());
    // The id -1 asks for a new, empty contact.
    ASSERT_TRUE(model.PrepareContact(-1).ok());
    kv::client::TfrmContactEdit dialog(model, inquiryServices(), {}, {});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create New Contact"));
    EXPECT_FALSE(dialog.deleteButton()->isVisible());
    EXPECT_FALSE(dialog.sendMailButton()->isEnabled());
    // Looks the pages up by widget, since custom tabs from a layout come first and would shift
    // fixed positions.
    EXPECT_FALSE(dialog.pages()->isTabEnabled(dialog.pages()->indexOf(dialog.inquiriesTab())));
    EXPECT_FALSE(dialog.pages()->isTabEnabled(dialog.pages()->indexOf(dialog.linksTab())));
    // A last name alone is enough for OK to save and close.
    QTest::keyClicks(dialog.edit(ContactField::LastName), QStringLiteral("Newman"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A positive id shows that a row was written and that -1 was replaced.
    EXPECT_GT(model.savedId(), 0);
}

// Keeps two rules apart: a missing right hides a command, while a missing row, composer or report
// engine only disables it.
TEST_F(ContactWindows, ThePageFiltersSortsAndFollowsTheRights)
{
    // The column setup is written before the page is created, so the page finds it when it reads
    // its settings. CONTACT|140|0 gives the first column its width of 140, checked below.
    kv::ini::IniFile ini(server->serverFolder() + QStringLiteral("/SAPROMPTS.INI"));
    ASSERT_TRUE(ini.change([](kv::ini::IniDocument &d) {
        d.setValue(QStringLiteral("Contacts_Grid_columns"), QStringLiteral("ColumnCount"), QStringLiteral("2"));
        d.setValue(QStringLiteral("Contacts_Grid_columns"), QStringLiteral("Column0"), QStringLiteral("CONTACT|140|0"));
        d.setValue(QStringLiteral("Contacts_Grid_columns"), QStringLiteral("Column1"), QStringLiteral("STARTDATE|90|1"));
        return true;
    }).ok());
    kv::client::ContactsPageServices s;
    s.connection = db;
    s.serverFolder = server->serverFolder();
    // Only the second of the four rights is granted: Edit shows, while Add and Delete stay hidden.
    s.rights = {false, true, false, false};
    s.prompter = &prompter;
    kv::client::TfrmMainContacts page(s, {});
    page.show();
    page.activatePage();
    EXPECT_FALSE(page.addButton()->isVisible());
    EXPECT_TRUE(page.editButton()->isVisible());
    EXPECT_FALSE(page.editButton()->isEnabled()) << "no row focused";
    EXPECT_FALSE(page.mailButton()->isEnabled()) << "no composer";
    // Two columns are configured, but STARTDATE is a date, which leaves CONTACT as the single
    // choice.
    EXPECT_EQ(page.columnBox()->count(), 1) << "no date columns in the filter box";
    EXPECT_EQ(page.grid()->horizontalHeader()->sectionSize(0), 140);
    // Taken before filtering. The checks below ask for fewer rows than this but more than none, so
    // they don't depend on the exact demo data.
    const int all = page.grid()->model()->rowCount();
    QTest::keyClicks(page.valueBox(), QStringLiteral("meyer"));
    EXPECT_TRUE(page.quickFilterTimer()->isActive()) << "typing waits a second";
    // Return applies the filter at once, so the test need not wait for the timer.
    QTest::keyClick(page.valueBox(), Qt::Key_Return);
    EXPECT_LT(page.grid()->model()->rowCount(), all);
    EXPECT_GT(page.grid()->model()->rowCount(), 0);
    EXPECT_EQ(page.statusLabel()->text(), QString::number(page.grid()->model()->rowCount()) + QStringLiteral(" records returned"));
    page.focusRow(0);
    EXPECT_TRUE(page.editButton()->isEnabled());

    QMenu *header = page.headerMenu(0);
    // Triggers the action by its object name without opening the menu, which would wait for a
    // user.
    header->findChild<QAction *>(QStringLiteral("mnuSortDesc"))->trigger();
    EXPECT_EQ(page.page().sortOrder(), Qt::DescendingOrder);
    // Section -1 means the click hit no column, so there is nothing to sort by.
    EXPECT_FALSE(page.headerMenu(-1)->findChild<QAction *>(QStringLiteral("mnuSortAsc"))->isEnabled());
    QMenu *grid = page.gridMenu();
    EXPECT_FALSE(grid->findChild<QAction *>(QStringLiteral("mnuAddContact"))->isVisible());
    EXPECT_FALSE(grid->findChild<QAction *>(QStringLiteral("mnuDeleteContact"))->isVisible());
    EXPECT_FALSE(grid->findChild<QAction *>(QStringLiteral("mnuPrintContact"))->isEnabled()) << "no report engine given";
}

} // namespace
} // namespace kvtest
