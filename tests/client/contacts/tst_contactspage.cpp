// The Contacts page without widgets over a demo server on both engines: the
// column catalogue and the installation-wide layout in SAPROMPTS.INI, the
// quick filter with its yes/no extension, the row limit, sorting, saved
// conditions (which can only read), add and edit through the built-in
// contact manager and the bulk mail's question.
#include <clientfixture.h>
#include <testsupport.h>

#include <contacts/contactfilters.h>
#include <contacts/contactprint.h>
#include <contacts/contactspage.h>
#include <filters/filtertypes.h>
#include <standalone/orvstandalonecmlink.h>

#include <db/connection.h>
#include <ini/inifile.h>
#include <newdb/demoserver.h>
#include <prompter/scriptedprompter.h>

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using kv::client::ContactSavedFilter;
using kv::client::ContactsPage;
using kv::client::ContactsPageServices;
using kv::client::ShownContactColumn;

// Each test gets its own demo server, connection and path to SAPROMPTS.INI, so rows and layouts
// written by one test don't reach the next. The tests prepare the database and the INI file first,
// then build a ContactsPage from services() and call create(), which reads the layout.
class ContactsPageTest : public ::testing::TestWithParam<Engine> {
protected:
    // The GUI application comes first, then the engine check, then the server. A fatal failure
    // here keeps the test body from running, so the tests may use server and connection without
    // checking them.
    void SetUp() override
    {
        // The printouts lay text out with fonts, which need an (offscreen) GUI application.
        static int argc = 1;
        // Static, because QGuiApplication keeps referring to argc and argv for as long as it
        // lives, which is longer than one SetUp call.
        static char name[] = "tst_client_contacts_model";
        static char *argv[] = {name, nullptr};
        // This has to be set before the application is constructed, since Qt picks its platform
        // plugin then. A value already in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt allows one application object per process, so the first test creates it and the later
        // ones find it here.
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv); // lives until the test program ends
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        server = DemoServer::create(GetParam());
        ASSERT_NE(server, nullptr);
        auto c = server->connect();
        ASSERT_TRUE(c.ok()) << c.error().toStdString();
        connection = *c;
        // Only the path is put together here. The file itself appears when a test writes it or
        // when a page's create() does.
        ini = server->serverFolder() + QStringLiteral("/SAPROMPTS.INI");
    }
    // Returns a fresh set of services on each call. The link and bulkMail are left unset, so a
    // test that needs them fills them in on its own copy before it builds the page.
    ContactsPageServices services()
    {
        ContactsPageServices s;
        s.connection = connection;
        s.serverFolder = server->serverFolder();
        s.rights = {true, true, true, true};
        // The page gets a bare pointer to the fixture's prompter, which outlives the pages because
        // they are local to the test bodies.
        s.prompter = &prompter;
        // The lambda reads the member when it is called, not now, and returns a copy. A test can
        // therefore fill filters at any time before the page asks for them.
        s.savedFilters = [this] { return filters; };
        return s;
    }
    // Stores the layout as ColumnCount plus Column0, Column1 and so on. An entry is
    // "NAME|width|position", where the last two parts may be empty or missing: one entry
    // "LASTNAME|120|0" gives ColumnCount=1 and Column0=LASTNAME|120|0. Call it before the page's
    // create(), or that page won't see the layout.
    void writeLayout(const QStringList &columns)
    {
        kv::ini::IniFile file(ini);
        // A fatal assertion leaves only this helper. The calling test is marked as failed but goes
        // on with its next line.
        ASSERT_TRUE(file.change([&](kv::ini::IniDocument &d) {
            d.setValue(QStringLiteral("Contacts_Grid_columns"), QStringLiteral("ColumnCount"), QString::number(columns.size()));
            for (int i = 0; i < columns.size(); ++i)
                d.setValue(QStringLiteral("Contacts_Grid_columns"), QStringLiteral("Column%1").arg(i), columns.at(i));
            return true;
        }).ok());
    }
    // Inserts straight into the table, so a page that is already loaded shows the new row only
    // after another load. An empty email is stored as a null value, not as an empty text. Returns
    // the new id, or -1 if the insert failed.
    qint64 addContact(const QString &last, const QString &email = {}, bool yesNo = false)
    {
        auto id = connection->insert(QStringLiteral("CONTACTS"), QStringLiteral("CONTACTS_ID"),
                                     {{QStringLiteral("LASTNAME"), last},
                                      {QStringLiteral("CONTACT"), last},
                                      {QStringLiteral("EMAIL"), email.isEmpty() ? QVariant() : QVariant(email)},
                                      {QStringLiteral("TestYesNo"), yesNo}});
        // EXPECT rather than ASSERT, because the fatal form can't be used in a function that
        // returns a value.
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return id.valueOr(-1);
    }
    // Collects the texts of one model column from top to bottom. The index c counts the shown
    // columns, not the catalogue's, and only rows the page has loaded are included.
    QStringList column(const ContactsPage &page, int c) const
    {
        QStringList out;
        for (int r = 0; r < page.model()->rowCount(); ++r)
            out << page.model()->index(r, c).data().toString();
        return out;
    }
    // A failed query ends up as an empty variant and so as 0, which means an error in the SQL
    // looks like an empty result here.
    int count(const QString &sql) const { return connection->scalar(sql).valueOr(QVariant()).toInt(); }

    // Members are destroyed in reverse order, so the fixture lets go of its connection before the
    // server goes away.
    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> connection;
    kv::prompt::ScriptedPrompter prompter;
    QList<ContactSavedFilter> filters;
    QString ini;
};

TEST_P(ContactsPageTest, CatalogueListsTheColumnsByNameAndWritesTheDefaultCaptionsBack)
{
    ContactsPage page(services());
    ASSERT_TRUE(page.create().ok());
    const auto &catalogue = page.catalogue();
    ASSERT_GT(catalogue.count(), 20);
    // Each name must be strictly less than the next, ignoring case. That proves the order and also
    // that no name occurs twice.
    for (int i = 1; i < catalogue.count(); ++i)
        EXPECT_LT(catalogue.at(i - 1).name.compare(catalogue.at(i).name, Qt::CaseInsensitive), 0);
    // The memo columns are not offered; dates are, and known as dates.
    EXPECT_EQ(catalogue.indexOf(QStringLiteral("NOTES")), -1);
    EXPECT_EQ(catalogue.indexOf(QStringLiteral("TESTMEMO")), -1);
    const int start = catalogue.indexOf(QStringLiteral("STARTDATE"));
    // Fatal, because an index of -1 must not reach the at() calls below.
    ASSERT_GE(start, 0);
    EXPECT_TRUE(catalogue.at(start).isDate());
    EXPECT_TRUE(catalogue.at(catalogue.indexOf(QStringLiteral("TestYesNo"))).isBoolean());
    // No file before: every caption is the column name, and the file now holds them.
    EXPECT_EQ(catalogue.at(start).prompt, QStringLiteral("STARTDATE"));
    ASSERT_TRUE(QFile::exists(ini));
    // The default passed in is empty, so the expected caption can only have come from the file
    // that create() wrote.
    EXPECT_EQ(kv::ini::IniFile(ini).readString(QStringLiteral("contact_field_prompts"), QStringLiteral("LASTNAME"), {}),
              QStringLiteral("LASTNAME"));
    // Without a stored layout no column is shown and the list stays empty.
    EXPECT_TRUE(page.shownColumns().isEmpty());
    // Loading without columns is a success with no rows, not an error.
    ASSERT_TRUE(page.LoadContacts().ok());
    EXPECT_EQ(page.model()->rowCount(), 0);
    EXPECT_EQ(page.statusText(), QStringLiteral("0 records returned"));
}

TEST_P(ContactsPageTest, StoredLayoutCaptionsAndTheQuickFilterColumns)
{
    kv::ini::IniFile file(ini);
    ASSERT_TRUE(file.writeString(QStringLiteral("Contact_field_prompts"), QStringLiteral("LASTNAME"), QStringLiteral("Surname")).ok());
    ASSERT_TRUE(file.writeString(QStringLiteral("Contact_field_prompts"), QStringLiteral("COMPANY"), QStringLiteral("Company")).ok());
    ASSERT_TRUE(file.writeString(QStringLiteral("Contacts_Grid_filter"), QStringLiteral("Field"), QStringLiteral("COMPANY")).ok());
    // The entries cover the forms a stored line can take: complete, with an empty width, with an
    // unknown name, and with the name alone.
    writeLayout({QStringLiteral("LASTNAME|120|1"), QStringLiteral("COMPANY|150|0"), QStringLiteral("STARTDATE||2"),
                 QStringLiteral("NOSUCHCOLUMN|50|3"), QStringLiteral("TestYesNo")});
    ContactsPage page(services());
    ASSERT_TRUE(page.create().ok());
    ASSERT_EQ(page.shownColumns().size(), 4); // the unknown column is left out
    EXPECT_EQ(page.shownColumns().at(0).width, 120);
    // The stored position is kept as a value and doesn't reorder the list: LASTNAME has position 1
    // and COMPANY 0, yet LASTNAME stays first because it comes first in the file.
    EXPECT_EQ(page.shownColumns().at(0).position, 1);
    // STARTDATE was stored with an empty width, so it takes the width from its catalogue entry.
    // The column member is the index into the catalogue.
    EXPECT_EQ(page.shownColumns().at(2).width, page.catalogue().at(page.shownColumns().at(2).column).width);
    // TestYesNo was written as Column4 and keeps 4, although it is only the fourth column shown.
    // The line that was left out still counts.
    EXPECT_EQ(page.shownColumns().at(3).position, 4); // no position: its line number
    // The filter columns: no dates, by caption; the stored one preselected.
    const auto columns = page.quickFilterColumns();
    QStringList prompts;
    for (const auto &[prompt, name] : columns)
        prompts << prompt;
    EXPECT_EQ(prompts, (QStringList{QStringLiteral("Company"), QStringLiteral("Surname"), QStringLiteral("TestYesNo")}));
    EXPECT_EQ(page.quickFilterColumn(), QStringLiteral("COMPANY"));
    ASSERT_TRUE(page.LoadContacts().ok());
    EXPECT_EQ(page.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Surname"));
    // This equals the whole table only because the table is smaller than the default limit of 100
    // rows.
    EXPECT_EQ(page.model()->rowCount(), count(QStringLiteral("SELECT COUNT(*) FROM CONTACTS")));
    // First ordered by the alphabetically first catalogue column (ADDR1).
    EXPECT_EQ(page.sortColumn(), 0);
    EXPECT_TRUE(page.lastStatement().contains(QStringLiteral("Order By ") + page.catalogue().at(0).name));
}

// Only the INI file of the newly made folder is used. It replaces the one in the fixture's server
// folder, while the contacts still come from the fixture's database.
TEST_P(ContactsPageTest, TheDemoServerFolderStartsThePageWithItsDefaultColumns)
{
    // The layout the demo server folder is made with, on the page of either engine.
    QTemporaryDir made;
    kv::newdb::DemoServerOptions demo;
    demo.folder = made.filePath(QStringLiteral("server"));
    demo.database.supervisorPassword = QStringLiteral("first-Password-1");
    demo.demoFiles = true;
    auto udl = kv::newdb::createDemoServerFolder(demo);
    ASSERT_TRUE(udl) << udl.error().toStdString();
    const QString demoIni = QDir(demo.folder).filePath(QStringLiteral("SAPROMPTS.INI"));
    ASSERT_TRUE(QFileInfo::exists(demoIni));
    // QFile::copy doesn't overwrite an existing file, so an old one has to go first. The result is
    // ignored because there may be nothing to remove.
    QFile::remove(ini);
    ASSERT_TRUE(QFile::copy(demoIni, ini));
    ContactsPage page(services());
    ASSERT_TRUE(page.create().ok());
    QStringList names, captions;
    for (const ShownContactColumn &shown : page.shownColumns()) {
        names << page.catalogue().at(shown.column).name;
        captions << page.catalogue().at(shown.column).prompt;
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("CONTACT"), QStringLiteral("COMPANY"), QStringLiteral("PHONE"), QStringLiteral("EMAIL"),
                                  QStringLiteral("CITY")}));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Contact"), QStringLiteral("Company"), QStringLiteral("Phone"), QStringLiteral("E-mail"),
                                     QStringLiteral("City")}));
    ASSERT_TRUE(page.LoadContacts().ok());
    EXPECT_GT(page.model()->rowCount(), 0);
    EXPECT_EQ(page.model()->columnCount(), 5);
    EXPECT_EQ(page.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("E-mail"));
    EXPECT_FALSE(page.model()->index(0, 0).data().toString().isEmpty());
}

TEST_P(ContactsPageTest, RowLimitQuickFilterAndYesNoExtension)
{
    // Adds "Bulkrow 000" to "Bulkrow 149". The yes/no column is set for i = 0, 50 and 100, which
    // gives the three "yes" rows expected further down.
    for (int i = 0; i < 150; ++i)
        addContact(QStringLiteral("Bulkrow %1").arg(i, 3, 10, QLatin1Char('0')), {}, i % 50 == 0);
    addContact(QStringLiteral("SMITHERS"));
    addContact(QStringLiteral("Goldsmith"));
    writeLayout({QStringLiteral("LASTNAME|120|0"), QStringLiteral("TestYesNo|40|1")});
    ContactsPage page(services());
    ASSERT_TRUE(page.create().ok());
    ASSERT_TRUE(page.LoadContacts().ok());
    // No limit has been set yet, so this is the default: 100 of the 172 rows.
    EXPECT_EQ(page.model()->rowCount(), 100);
    EXPECT_EQ(page.statusText(), QStringLiteral("100 records returned"));
    page.setLimit(ContactsPage::First200);
    ASSERT_TRUE(page.LoadContacts().ok());
    // 172 is 150 bulk rows, the two added after them and the 20 contacts of the demo data. It lies
    // between 100 and 200, so the higher limit shows every row.
    EXPECT_EQ(page.model()->rowCount(), 172);
    page.setLimit(ContactsPage::AllRecords);

    // Contains, without regard to case; the value is bound, not spliced.
    page.setQuickFilterColumn(QStringLiteral("LASTNAME"));
    page.setQuickFilterValue(QStringLiteral("smith"));
    ASSERT_TRUE(page.LoadContacts().ok());
    QStringList names = column(page, 0);
    // Sorted here because the page still orders by its first catalogue column, which addContact
    // leaves unset, so the order of these two rows isn't something to rely on.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Goldsmith"), QStringLiteral("SMITHERS")}));
    EXPECT_FALSE(page.lastStatement().contains(QStringLiteral("smith")));
    // The quotes are part of the text to look for. No last name contains this text, so the list is
    // empty; if it became part of the SQL, the condition would read differently.
    page.setQuickFilterValue(QStringLiteral("x' OR '1'='1"));
    ASSERT_TRUE(page.LoadContacts().ok());
    EXPECT_EQ(page.model()->rowCount(), 0);

    // "yes" on a yes/no column lists the rows whose column is not 0.
    const int yes = count(QStringLiteral("SELECT COUNT(*) FROM CONTACTS WHERE TestYesNo <> 0"));
    const int no = count(QStringLiteral("SELECT COUNT(*) FROM CONTACTS WHERE TestYesNo = 0"));
    ASSERT_EQ(yes, 3);
    // The words are accepted in upper, lower or mixed case. A word that is neither yes nor no,
    // such as "maybe", gives an empty list and not an error.
    const struct {
        const char *value;
        int rows;
    } yesNo[] = {{"yes", yes}, {"TRUE", yes}, {"no", no}, {"False", no}, {"maybe", 0}};
    page.setQuickFilterColumn(QStringLiteral("TestYesNo"));
    for (const auto &c : yesNo) {
        page.setQuickFilterValue(QString::fromLatin1(c.value));
        ASSERT_TRUE(page.LoadContacts().ok()) << c.value;
        EXPECT_EQ(page.model()->rowCount(), c.rows) << c.value;
    }
}

TEST_P(ContactsPageTest, HeaderClicksSortAndFlip)
{
    writeLayout({QStringLiteral("LASTNAME|120|0"), QStringLiteral("CONTACTS_ID|40|1")});
    ContactsPage page(services());
    ASSERT_TRUE(page.create().ok());
    // Without a limit both directions list the same rows, so the descending list can be compared
    // with the reversed ascending one.
    page.setLimit(ContactsPage::AllRecords);
    // A header click loads the list by itself, so no LoadContacts call follows. The page was
    // ordered by another column until now, so this first click sorts ascending.
    ASSERT_TRUE(page.headerClick(0).ok());
    QStringList names = column(page, 0);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(page.sortOrder(), Qt::AscendingOrder);
    ASSERT_TRUE(page.headerClick(0).ok());
    EXPECT_EQ(page.sortOrder(), Qt::DescendingOrder);
    // From here on sorted holds the descending order, which the last check of this test uses
    // again.
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(column(page, 0), sorted);
    // The previous order was descending. A click on a different column starts over with ascending
    // instead of carrying the direction along.
    ASSERT_TRUE(page.headerClick(1).ok()); // another column: ascending
    EXPECT_EQ(page.sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(page.catalogue().at(page.sortColumn()).name.toUpper(), QStringLiteral("CONTACTS_ID"));
    // Unlike a click, sortBy takes the direction as given. Its column is an index into the shown
    // columns, so 0 means LASTNAME.
    ASSERT_TRUE(page.sortBy(0, Qt::DescendingOrder).ok());
    EXPECT_EQ(column(page, 0), sorted);
}

TEST_P(ContactsPageTest, ColumnsAddedRemovedAndSetAsDefaultForEveryone)
{
    ContactsPage page(services());
    ASSERT_TRUE(page.create().ok());
    const int last = page.catalogue().indexOf(QStringLiteral("LASTNAME"));
    const int company = page.catalogue().indexOf(QStringLiteral("COMPANY"));
    const int started = page.catalogue().indexOf(QStringLiteral("STARTDATE"));
    // The value passed to valueOr is the opposite of what is expected, here and in the other
    // tests, so a call that returns an error fails the check as well.
    ASSERT_TRUE(page.addColumn(last).valueOr(false));
    EXPECT_FALSE(page.addColumn(last).valueOr(true)); // shown already
    ASSERT_TRUE(page.addColumn(started).valueOr(false));
    ASSERT_TRUE(page.addColumn(company).valueOr(false));
    EXPECT_EQ(page.model()->columnCount(), 3);
    // The quick filter takes the first column added and stays with it when more are added.
    EXPECT_EQ(page.quickFilterColumn(), QStringLiteral("LASTNAME"));
    // Index 2 is COMPANY at this moment. Removing column 0 afterwards moves it to index 1, and the
    // width has to move with it.
    page.columnResized(2, 222);
    ASSERT_TRUE(page.removeColumn(0).ok());
    EXPECT_FALSE(page.isShown(last));
    // The quick filter's own column was removed. STARTDATE is now the first one shown, but dates
    // can't be quick filter columns, so COMPANY takes over.
    EXPECT_EQ(page.quickFilterColumn(), QStringLiteral("COMPANY"));
    ASSERT_TRUE(page.setAsDefault().ok());

    // A second page on the same server folder shares no state with the first, so what it shows was
    // read from the INI file that setAsDefault() wrote.
    ContactsPage other(services());
    ASSERT_TRUE(other.create().ok());
    ASSERT_EQ(other.shownColumns().size(), 2);
    EXPECT_EQ(other.catalogue().at(other.shownColumns().at(0).column).name, QStringLiteral("STARTDATE"));
    EXPECT_EQ(other.shownColumns().at(1).width, 222);
    // The positions were renumbered on saving: COMPANY was added third and is now stored as 1.
    EXPECT_EQ(other.shownColumns().at(1).position, 1);
    EXPECT_EQ(other.quickFilterColumn(), QStringLiteral("COMPANY"));
}

TEST_P(ContactsPageTest, SavedConditionsJoinTheQuickFilterAndCanOnlyRead)
{
    addContact(QStringLiteral("Yesman"), {}, true);
    addContact(QStringLiteral("Noman"), {}, false);
    // Each entry holds the id, the name, the SQL condition and whether the quick filter stays
    // usable along with it. The ids differ from the list positions on purpose, since chooseFilter
    // takes the id.
    filters = {{7, QStringLiteral("Yes/no set"), QStringLiteral("LASTNAME LIKE '%man'"), true},
               {8, QStringLiteral("Harmful"), QStringLiteral("1=1; DELETE FROM CONTACTS"), false},
               {9, QStringLiteral("Bad SQL"), QStringLiteral("NOSUCHCOLUMN = 1"), false}};
    writeLayout({QStringLiteral("LASTNAME|120|0"), QStringLiteral("TestYesNo|40|1")});
    ContactsPage page(services());
    ASSERT_TRUE(page.create().ok());
    const auto entries = page.filterBoxEntries();
    // The three saved filters plus the "Quick Filter" entry, which comes first.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.first().first, QStringLiteral("Quick Filter"));
    EXPECT_EQ(entries.at(1), (std::pair<QString, int>{QStringLiteral("Yes/no set"), 7}));
    // No "Edit Filters ..." without the editor behind it.
    EXPECT_NE(entries.last().second, ContactsPage::editFiltersIndex);

    // The yes/no extension's OR stays inside its brackets: the saved
    // condition limits both of its branches.
    page.setQuickFilterColumn(QStringLiteral("TestYesNo"));
    page.setQuickFilterValue(QStringLiteral("no"));
    // Choosing a filter also loads the list. The value returned tells whether the quick filter is
    // still shown. Both added names end in "man", but only Noman has the yes/no column at 0, so
    // one row remains.
    auto shown = page.chooseFilter(7);
    ASSERT_TRUE(shown.ok()) << shown.error().toStdString();
    EXPECT_TRUE(*shown);
    EXPECT_EQ(column(page, 0), QStringList{QStringLiteral("Noman")});
    EXPECT_EQ(page.filterDescription(), QStringLiteral("Selected Filter: Yes/no set Where TestYesNo contains \"no\""));

    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CONTACTS"));
    // The condition carries a second statement after the semicolon. The call must fail, and the
    // count below must be the same as before.
    auto harmful = page.chooseFilter(8);
    EXPECT_FALSE(harmful.ok());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CONTACTS")), before);
    auto bad = page.chooseFilter(9);
    ASSERT_FALSE(bad.ok());
    // Compared without regard to case, because PostgreSQL folds unquoted names to lower case in
    // its messages.
    EXPECT_TRUE(bad.error().contains(QStringLiteral("NOSUCHCOLUMN"), Qt::CaseInsensitive)) << bad.error().toStdString();

    // Going back to the plain quick filter succeeds and drops the saved condition. The quick
    // filter's value stays, which is why it is emptied separately below.
    ASSERT_TRUE(page.chooseFilter(ContactsPage::quickFilterIndex).valueOr(false));
    EXPECT_TRUE(page.savedCondition().isEmpty());
    page.setQuickFilterValue(QString());
    ASSERT_TRUE(page.LoadContacts().ok());
    EXPECT_EQ(page.filterDescription(), QStringLiteral("Selected All Records"));
}

TEST_P(ContactsPageTest, AddAndEditGoThroughTheBuiltInManagerAndFocusTheContact)
{
    // The built-in contact manager works on the same connection as the page, so its changes are
    // visible to the page's next load.
    auto link = std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(connection);
    ASSERT_TRUE(link->SetModuleConfiguration(QStringLiteral("MAP_ContactId=CONTACTS_ID")).valueOr(false));
    std::optional<qint64> editedId;
    // The editor stands in for the dialog. It gets no id for a new contact and an id for an
    // existing one, and returns the id of the contact that was saved. The captured locals must
    // outlive the link.
    link->setContactEditor([&](std::optional<qint64> id) -> kv::Result<std::optional<qint64>> {
        if (id) {
            editedId = id;
            return std::optional<qint64>(*id);
        }
        // The row goes into the table behind the page's back, so finding it in the model
        // afterwards proves that the page reloaded.
        return std::optional<qint64>(addContact(QStringLiteral("Aardvark")));
    });
    writeLayout({QStringLiteral("LASTNAME|120|0")});
    auto s = services();
    s.link = [link] { return kv::cmlinks::LinkRef(link); };
    ContactsPage page(s);
    ASSERT_TRUE(page.create().ok());
    ASSERT_TRUE(page.sortBy(0, Qt::AscendingOrder).ok());
    EXPECT_FALSE(page.canEdit()); // no row focused
    ASSERT_TRUE(page.addContact().valueOr(false));
    ASSERT_GE(page.focusedRow(), 0);
    EXPECT_EQ(page.model()->index(page.focusedRow(), 0).data().toString(), QStringLiteral("Aardvark"));
    const qint64 added = page.focusedId();
    // Any row but the new one would do. "Aardvark" sorts near the top, and the check below makes
    // sure that the two ids differ.
    page.setFocusedRow(3);
    const qint64 third = page.focusedId();
    ASSERT_TRUE(page.editContact().valueOr(false));
    EXPECT_EQ(editedId, third);
    // The focus is held by contact id, so it is on the same contact after the edit.
    EXPECT_EQ(page.focusedId(), third);
    EXPECT_NE(added, third);

    // Delete Contact asks first.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CONTACTS"));
    // Answers are queued before the call that asks. After "No" the focus is unchanged, so the
    // second call deletes the same contact.
    prompter.answer(kv::prompt::Answer::No);
    EXPECT_FALSE(page.deleteContact().valueOr(true));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CONTACTS")), before);
    prompter.answer(kv::prompt::Answer::Yes);
    EXPECT_TRUE(page.deleteContact().valueOr(false));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Are you sure you want to delete this contact?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CONTACTS")), before - 1);
    // The model must have been reloaded too. Its row count can be compared with the table only
    // because the table is below the default limit.
    EXPECT_EQ(page.model()->rowCount(), before - 1);

    // Without the editing interfaces nothing happens.
    auto none = services();
    ContactsPage plain(none);
    ASSERT_TRUE(plain.create().ok());
    // Without a link the result is a success with false. An error would turn into true here and
    // fail the check.
    EXPECT_FALSE(plain.addContact().valueOr(true));
}

TEST_P(ContactsPageTest, BulkMailAsksWithTheCountsAndHandsOnTheAddressedContacts)
{
    writeLayout({QStringLiteral("LASTNAME|120|0")});
    // Declared before the page, because the bulkMail callback keeps a reference to it.
    QList<qint64> mailed;
    auto s = services();
    s.bulkMail = [&mailed](const QList<qint64> &ids) { mailed = ids; };
    ContactsPage page(s);
    ASSERT_TRUE(page.create().ok());
    page.setQuickFilterColumn(QStringLiteral("LASTNAME"));
    page.setQuickFilterValue(QStringLiteral("Zed"));
    addContact(QStringLiteral("Zed One"), QStringLiteral("one@zed.example"));
    addContact(QStringLiteral("Zed Two"));
    addContact(QStringLiteral("Zed Three"), QStringLiteral("three@zed.example"));
    // The contacts were added after the filter was set, so this load brings them into the list
    // that bulkMail() counts.
    ASSERT_TRUE(page.LoadContacts().ok());
    prompter.answer(kv::prompt::Answer::Yes);
    ASSERT_TRUE(page.bulkMail().ok());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Only 2 of 3 contacts in the current filter have an email address.\r\n"
                                                      "Do you want to include these contacts in a bulk mailing?"));
    // The contact without an address is left out, so two of the three ids are handed on.
    EXPECT_EQ(mailed.size(), 2);

    // Emptied so that the last check can't pass or fail on the ids of the first mailing.
    mailed.clear();
    page.setQuickFilterValue(QStringLiteral("Zed Two"));
    ASSERT_TRUE(page.LoadContacts().ok());
    // No answer is queued this time: with no address in the list the page only shows a message,
    // and that still counts as success.
    ASSERT_TRUE(page.bulkMail().ok());
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("Unable to display EMail editor.  None of the filtered contacts\r\nhas a valid EMail address."));
    EXPECT_TRUE(mailed.isEmpty());
}

TEST_P(ContactsPageTest, SavedFiltersOfTheSetAreBuiltFromTheirCriteria)
{
    // A fixed clock makes "today" the same day on every run.
    const QDateTime now(QDate(2026, 12, 18), QTime(9, 0));
    {
        // This set only writes. It ends with the block, so the second set below has to read the
        // filters back from what was saved.
        kv::client::ContactFilterSet set(server->serverFolder(), QStringLiteral("MGRACE"), &prompter, connection->sqlMode(),
                                         [now] { return now; });
        kv::filters::TFilterItem company;
        company.FilterName = QStringLiteral("Cobalt customers");
        kv::filters::TCriteriaItem c;
        c.FieldName = QStringLiteral("COMPANY");
        c.FieldType = 24;
        c.Operation = kv::filters::op::Equals;
        c.ValueString = QStringLiteral("Cobalt Print");
        company.AddCriteria(c);
        // The filter string is derived from the criteria, so it is rebuilt after the last one was
        // added.
        company.RebuildFilterString();
        kv::filters::TFilterItem recent;
        recent.FilterName = QStringLiteral("Started today");
        recent.UseQuickFilter = true;
        kv::filters::TCriteriaItem d;
        d.FieldName = QStringLiteral("STARTDATE");
        d.FieldType = 11;
        d.Operation = kv::filters::op::Equals;
        // The criterion stores a choice instead of a date, so the day it means depends on the
        // clock given to the set.
        d.UseValueIndex = true;
        d.ValueIndex = 0; // today
        recent.AddCriteria(d);
        recent.RebuildFilterString();
        // Changes are made between LockFilters and UnlockFilters, and the lock is held until
        // SaveFilters is done.
        ASSERT_TRUE(set.data().LockFilters());
        set.data().ClearFilters();
        set.data().AppendFilter(company);
        set.data().AppendFilter(recent);
        ASSERT_TRUE(set.data().SaveFilters().ok());
        set.data().UnlockFilters();
    }
    // Gives one contact a start at 8:15 on the day of the fixed clock, which stands at 9:00.
    // "Equals today" must therefore match the whole day and not the exact time.
    ASSERT_TRUE(connection
                    ->execute(QStringLiteral("UPDATE CONTACTS SET STARTDATE = :d WHERE CONTACTS_ID = (SELECT MIN(CONTACTS_ID) FROM CONTACTS)"),
                              {{QStringLiteral(":d"), QDateTime(QDate(2026, 12, 18), QTime(8, 15))}})
                    .ok());
    auto set = std::make_shared<kv::client::ContactFilterSet>(server->serverFolder(), QStringLiteral("MGRACE"), &prompter,
                                                              connection->sqlMode(), [now] { return now; });
    writeLayout({QStringLiteral("COMPANY|120|0")});
    auto s = services();
    // The lambda holds a shared pointer, so the set lives as long as the page may ask for its
    // filters.
    s.savedFilters = [set] { return set->load(); };
    ContactsPage page(s);
    ASSERT_TRUE(page.create().ok());
    const auto entries = page.filterBoxEntries();
    ASSERT_EQ(entries.size(), 3) << set->lastError().toStdString();
    EXPECT_EQ(entries.at(1).first, QStringLiteral("Cobalt customers"));
    // The id comes from the box entry, since the set assigns it and the test doesn't know it
    // beforehand.
    auto shown = page.chooseFilter(entries.at(1).second);
    ASSERT_TRUE(shown.ok()) << shown.error().toStdString();
    EXPECT_FALSE(*shown); // the quick filter hides for this one
    EXPECT_EQ(page.model()->rowCount(), count(QStringLiteral("SELECT COUNT(*) FROM CONTACTS WHERE COMPANY = 'Cobalt Print'")));
    // removeDuplicates returns how many entries it removed. With n rows of one company that is n -
    // 1, so this proves a single value in the column, and it also fails for an empty list.
    EXPECT_EQ(column(page, 0).removeDuplicates(), page.model()->rowCount() - 1);
    shown = page.chooseFilter(entries.at(2).second);
    ASSERT_TRUE(shown.ok()) << shown.error().toStdString();
    EXPECT_TRUE(*shown);
    EXPECT_EQ(page.model()->rowCount(), 1);
}

TEST_P(ContactsPageTest, ContactReportPrintsThePagesEightFieldsEachAndTheContract)
{
    const qint64 id = addContact(QStringLiteral("Reporter"), QStringLiteral("rep@desk.example"));
    ASSERT_TRUE(connection
                    ->execute(QStringLiteral("UPDATE CONTACTS SET COMPANY = 'Cobalt Print', ConActive = 'Y', ConType = 'I', ConPurchased = 10, "
                                             "ConUsed = 3, ConBalance = 7, ConEndDate = :end, servpak = 'Gold' WHERE CONTACTS_ID = :id"),
                              {{QStringLiteral(":end"), QDateTime(QDate(2026, 1, 31), QTime(0, 0))}, {QStringLiteral(":id"), id}})
                    .ok());
    // Ten fields on one page, each with a prompt: eight are printed.
    QStringList layout = {QStringLiteral("Service")};
    const QStringList fields = {QStringLiteral("servpak"), QStringLiteral("serial"), QStringLiteral("SN"), QStringLiteral("version"),
                                QStringLiteral("vip"), QStringLiteral("opsystem"), QStringLiteral("PRODUCT"), QStringLiteral("CATEGORY"),
                                QStringLiteral("DLVersion"), QStringLiteral("expedite")};
    for (const QString &f : fields) {
        layout << QLatin1Char('\t') + f;
        // Gives every field its prompt, so that a missing field in the report can only be due to
        // the limit of eight and not to a missing caption.
        ASSERT_TRUE(connection->insert(QStringLiteral("CONFLDS"), QStringLiteral("CONFLDS_ID"),
                                       {{QStringLiteral("Field_name"), f}, {QStringLiteral("Prompt"), QStringLiteral("Prompt of ") + f}})
                        .ok());
    }
    layout << QStringLiteral("Contract") << QStringLiteral("\tservpak");
    kv::client::ContactReportSettings settings;
    settings.customLayout = layout;
    // The keys are "group/name". The MAP_CT_ entries name the contact column from which each
    // contract value is read.
    const QHash<QString, QString> values = {{QStringLiteral("TIMEFILE/TimeTracking"), QStringLiteral("-1")},
                                            {QStringLiteral("CONTRACKING/UseContractTracking"), QStringLiteral("1")},
                                            {QStringLiteral("CONTRACKING/MAP_CT_Active"), QStringLiteral("CONTACTS.ConActive")},
                                            {QStringLiteral("CONTRACKING/MAP_CT_EndDate"), QStringLiteral("CONTACTS.ConEndDate")},
                                            {QStringLiteral("CONTRACKING/MAP_CT_Purchased"), QStringLiteral("CONTACTS.ConPurchased")},
                                            {QStringLiteral("CONTRACKING/MAP_CT_Used"), QStringLiteral("CONTACTS.ConUsed")},
                                            {QStringLiteral("CONTRACKING/MAP_CT_Balance"), QStringLiteral("CONTACTS.ConBalance")},
                                            {QStringLiteral("CONTRACKING/ContractType"), QStringLiteral("D")},
                                            {QStringLiteral("CONTRACKING/MAP_CT_Type"), QStringLiteral("CONTACTS.ConType")}};
    // Settings that aren't in the table come back as an empty string. The lambda refers to values,
    // which must therefore outlive settings.
    settings.setting = [&values](const QString &group, const QString &name) { return values.value(group + QLatin1Char('/') + name); };
    const QDateTime now(QDate(2026, 12, 18), QTime(9, 0));
    auto sections = kv::client::contactReportSections(*connection, id, settings, now, kv::FormatSettings::us());
    ASSERT_TRUE(sections.ok()) << sections.error().toStdString();
    QStringList captions;
    for (const auto &section : *sections)
        captions << section.caption;
    // The layout's own "Contract" page isn't among the sections; the contract data appears under
    // "Contract Tracking", ahead of the layout's pages.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Contact"), QStringLiteral("Contract Tracking"), QStringLiteral("Service"),
                                     QStringLiteral("Notes")}));
    EXPECT_EQ(sections->at(2).fields.size(), 8);
    EXPECT_EQ(sections->at(2).fields.first(), (std::pair<QString, QString>{QStringLiteral("Prompt of servpak"), QStringLiteral("Gold")}));
    const auto &contract = sections->at(1).fields;
    // Looks a value up by its caption. A missing caption gives "(none)", so the check fails with a
    // readable text.
    auto valueOf = [&contract](const QString &caption) {
        for (const auto &[c, v] : contract)
            if (c == caption)
                return v;
        return QStringLiteral("(none)");
    };
    EXPECT_EQ(valueOf(QStringLiteral("Contract Type")), QStringLiteral("Incident"));
    EXPECT_EQ(valueOf(QStringLiteral("Balance")), QStringLiteral("7"));
    // The contract ended on January 31, 2026 and the clock stands at December 18, 2026, so the
    // notice is added as the last line.
    EXPECT_EQ(contract.last().second, QStringLiteral("Contract Expired!"));

    auto report = kv::client::contactReport(*connection, id, settings, kv::FormatSettings::us(), now);
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    const QString texts = report->pages.first().texts().join(u'|');
    EXPECT_TRUE(texts.contains(QStringLiteral("Contact Report"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Reporter - Cobalt Print"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Page 1"))) << texts.toStdString();
    // This is the tenth field of its page, so it falls beyond the eight that are printed.
    EXPECT_FALSE(texts.contains(QStringLiteral("Prompt of expedite"))) << texts.toStdString();
}

TEST_P(ContactsPageTest, ContactListReportFollowsThePagesFilterAndOrder)
{
    writeLayout({QStringLiteral("CONTACT|120|0"), QStringLiteral("COMPANY|120|1")});
    kv::ini::IniFile file(ini);
    // The caption is written before create(), because the report's title uses the caption of the
    // sort column and not its name.
    ASSERT_TRUE(file.writeString(QStringLiteral("Contact_field_prompts"), QStringLiteral("CONTACT"), QStringLiteral("Contact Name")).ok());
    ContactsPage page(services());
    ASSERT_TRUE(page.create().ok());
    ASSERT_TRUE(page.sortBy(0, Qt::AscendingOrder).ok());
    page.setQuickFilterColumn(QStringLiteral("COMPANY"));
    page.setQuickFilterValue(QStringLiteral("Harbor"));
    ASSERT_TRUE(page.LoadContacts().ok());
    // The report takes its filter and order from the page itself, so both must be set before this
    // call.
    auto report = kv::client::contactListReport(page, kv::FormatSettings::us());
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    QStringList texts;
    // Texts of all pages are joined, so the checks don't depend on where a page breaks.
    for (const auto &p : report->pages)
        texts << p.texts();
    const QString all = texts.join(u'|');
    EXPECT_TRUE(all.contains(QStringLiteral("Contact List by Contact Name"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Selected Filter: Quick Filter Where COMPANY contains \"Harbor\""))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Umar Hansen"))) << all.toStdString();
    // This contact is outside the filter, so its absence shows that the report doesn't simply
    // print the whole table.
    EXPECT_FALSE(all.contains(QStringLiteral("Olga Jensen"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("UMAR HA"))) << all.toStdString();
    // The key is the first seven characters in upper case: ten letters go in and "ABCDEFG" comes
    // out. Spaces count as characters, as the key checked just above shows.
    EXPECT_EQ(kv::client::contactListKey(QStringLiteral("abcdefghij")), QStringLiteral("ABCDEFG"));
}

// Runs every test above once for each engine. GetParam() in SetUp tells the fixture which one it
// is.
INSTANTIATE_TEST_SUITE_P(Engines, ContactsPageTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
