// KvDbUtil on both engines: the supervisor login and its messages, each tool
// (path replacement, counters, settings rows, the support report with its
// secrets masked) and the host window's pages and Back.

#include <dbutil/dbutildata.h>
#include <dbutil/dbutiltools.h>
#include <dbutil/mainform.h>
#include <dbutil/wizardstack.h>

#include <dbfixture.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/recordset.h>
#include <launcher/recordinglauncher.h>
#include <passwords/userpasswords.h>
#include <prompter/scriptedprompter.h>
#include <secrets/secretbox.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv::dbutil;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// Runs the utility's login, tools and window against a new schema on each engine. The DbUtil
// fixture creates that schema, adds a user who is no supervisor, and builds the TMaindata through
// which the tools work. A scripted prompter takes the place of dialogs: answers are queued before
// a call and the texts shown are read afterwards. Tests that build widgets call application()
// first, because Qt needs its application object before a widget; the object is made once and
// stays for the rest of the process.
void application()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must
    // outlast the function.
    static int argc = 1;
    static char name[] = "tst_admin_dbutil";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// The schema is built anew for each test, so changes to counters, paths or settings do not reach
// the next one.
class DbUtil : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function. Without
        // this check the lines below would go on with a database that was never set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::schema::installCanonicalNames();
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("first-Secret");
        auto created = kv::newdb::createSchema(*db, options);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        auto key = db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"),
                              {{QStringLiteral("OPERID"), QStringLiteral("TBAKER")},
                               {QStringLiteral("OPNAME"), QStringLiteral("Tom")},
                               {QStringLiteral("SUPERVISOR"), false}});
        // The new user's key is needed for the password, so a failed insert has to stop here.
        ASSERT_TRUE(key.ok());
        // The minimum cost keeps the hashing short, as this runs before every test of the fixture.
        ASSERT_TRUE(kv::SetUserPassword(*db, *key, QStringLiteral("tom-Secret"), kv::secrets::HashCost::Minimum).ok());
        // The tools share the fixture's connection, so what they write can be read back straight
        // away with column().
        data = std::make_unique<TMaindata>(folder.path(), db);
    }
    // Returns the first column of every row. NULL comes back as "<null>" so it cannot be mistaken
    // for an empty string; a failed query is reported and gives an empty list.
    QStringList column(const QString &sql)
    {
        QStringList out;
        auto rows = db->query(sql);
        EXPECT_TRUE(rows.ok()) << (rows ? std::string() : rows.error().toStdString());
        if (!rows)
            return out;
        for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
            out << ((*rows)->isNull(0) ? QStringLiteral("<null>") : (*rows)->value(0).toString());
        return out;
    }
    // Numbers the inquiries Q1, Q2 and so on. An empty QVariant stores NULL, which is a different
    // case from an empty string.
    void addInquiry(const QVariant &dataDir)
    {
        ASSERT_TRUE(db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                               {{QStringLiteral("INQNO"), QStringLiteral("Q%1").arg(++inquiries)},
                                {QStringLiteral("DATADIR"), dataDir}})
                        .ok());
    }
    void putSettings(const QString &key, const QString &text)
    {
        // The schema may already hold a row for this key, so it is removed first and exactly one
        // row remains.
        exec(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), key}});
        ASSERT_TRUE(db->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                               {{QStringLiteral("DataKey"), key}, {QStringLiteral("Data"), text}})
                        .ok());
    }

    // Declared before data and so destroyed after it: the folder outlives the object that was
    // given its path.
    QTemporaryDir folder;
    std::unique_ptr<TMaindata> data;
    kv::prompt::ScriptedPrompter prompter;
    int inquiries = 0;
};

TEST_P(DbUtil, OnlySupervisorsLogInAndEachRefusalSaysWhy)
{
    struct Case {
        const char *user;
        const char *password;
        bool accepted;
        QStringList messages;
    };
    // The supervisor check comes before the password, so TBAKER gets the same message with the
    // right password and with a wrong one. An unknown name is refused without a message here. The
    // name with quotes in it is just another unknown name, not part of the SQL.
    const Case cases[] = {
        {"ADMIN", "first-Secret", true, {}},
        {"ADMIN", "First-secret", false, {dbutiltexts::invalidPassword()}}, // case matters
        {"TBAKER", "tom-Secret", false, {dbutiltexts::notSupervisor()}},
        {"TBAKER", "wrong", false, {dbutiltexts::notSupervisor()}},
        {"NOBODY", "x", false, {}},
        {"ADMIN' OR '1'='1", "x", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        // The cases share one prompter, so the former case's messages must go first.
        prompter.clear();
        EXPECT_EQ(data->ValidLogin(QString::fromUtf8(c.user), QString::fromUtf8(c.password), prompter), c.accepted);
        EXPECT_EQ(prompter.texts(), c.messages);
    }
}

TEST_P(DbUtil, StatementsRunAsTheCallerSays)
{
    // A command whose text holds "SELECT" is still run as a command.
    auto changed = data->RunCommand(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = NEXTNUM WHERE TABLE_NAME IN (SELECT TABLE_NAME FROM UNIQNUMS)"));
    ASSERT_TRUE(changed.ok()) << changed.error().toStdString();
    // Setting NEXTNUM to itself alters no data but still counts the rows it matched, so the result
    // is above 0.
    EXPECT_GT(*changed, 0);
    // The parameter's name is given with its colon, as in the statement.
    auto found = data->RunQuery(QStringLiteral("SELECT * FROM USERS WHERE OPERID = :id"), {{QStringLiteral(":id"), QStringLiteral("ADMIN")}});
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(*found);
    // A query that finds no row is a success holding false, not an error.
    EXPECT_FALSE(*data->RunQuery(QStringLiteral("SELECT * FROM USERS WHERE OPERID = 'NOBODY'")));
}

TEST_P(DbUtil, ContactManagerPathReplace)
{
    // Five rows make three entries: the GM folder stored twice, the O'Brien folder, and one empty
    // entry for the last two rows.
    addInquiry(QStringLiteral("C:\\GM\\"));
    addInquiry(QStringLiteral("C:\\GM\\"));
    addInquiry(QStringLiteral("C:\\O'Brien\\"));
    addInquiry(QVariant());
    addInquiry(QStringLiteral(""));
    CMPathReplace tool(*data);
    auto paths = tool.paths();
    ASSERT_TRUE(paths.ok()) << paths.error().toStdString();
    EXPECT_EQ(paths->size(), 3); // NULL and "" are one empty entry
    EXPECT_TRUE(paths->contains(QString()));

    // A folder gets a closing separator of the kind it already uses. A name such as
    // "MSSQL:gmserver" is kept as it is; a colon alone does not decide this, as "D:\GoldMine" has
    // one too.
    EXPECT_EQ(CMPathReplace::storedPath(QStringLiteral("D:\\GoldMine")), QStringLiteral("D:\\GoldMine\\"));
    EXPECT_EQ(CMPathReplace::storedPath(QStringLiteral("/srv/goldmine")), QStringLiteral("/srv/goldmine/"));
    EXPECT_EQ(CMPathReplace::storedPath(QStringLiteral("MSSQL:gmserver")), QStringLiteral("MSSQL:gmserver"));
    EXPECT_EQ(CMPathReplace::storedPath(QStringLiteral("gm:dbo")), QStringLiteral("gm:dbo"));

    // Refusals, and No: nothing changes.
    EXPECT_FALSE(tool.replace(QStringLiteral("C:\\GM\\"), QString(), prompter));
    // No selection is nullopt. An empty string would mean the empty entry, which is a valid choice
    // further down.
    EXPECT_FALSE(tool.replace(std::nullopt, QStringLiteral("D:\\x"), prompter));
    prompter.answer(Answer::No);
    EXPECT_FALSE(tool.replace(QStringLiteral("C:\\GM\\"), QStringLiteral("D:\\x"), prompter));
    EXPECT_EQ(prompter.texts(), (QStringList{tooltexts::blankPath(), tooltexts::noSelection(), tooltexts::confirmReplace()}));
    // Searches for the path with its closing backslash, the form in which a replacement would have
    // been stored.
    EXPECT_EQ(column(QStringLiteral("SELECT DATADIR FROM INQUIRY WHERE DATADIR = 'D:\\x\\'")).size(), 0);

    prompter.clear();
    prompter.answer(Answer::Yes);
    // Both the old and the new path hold a quote, so both must reach the database as values. One
    // row matches.
    EXPECT_EQ(tool.replace(QStringLiteral("C:\\O'Brien\\"), QStringLiteral("D:\\It's"), prompter), 1);
    EXPECT_EQ(prompter.texts(), (QStringList{tooltexts::confirmReplace(), tooltexts::replaced()}));
    prompter.answer(Answer::Yes);
    // The empty entry stands for NULL and "" together, so both rows are rewritten and the count is
    // 2.
    EXPECT_EQ(tool.replace(QString(), QStringLiteral("MSSQL:srv"), prompter), 2);
    // Ordering by key gives the order of insertion, so each position can be compared with the row
    // added above.
    QStringList all = column(QStringLiteral("SELECT DATADIR FROM INQUIRY ORDER BY INQUIRY_ID"));
    EXPECT_EQ(all, (QStringList{QStringLiteral("C:\\GM\\"), QStringLiteral("C:\\GM\\"), QStringLiteral("D:\\It's\\"),
                                QStringLiteral("MSSQL:srv"), QStringLiteral("MSSQL:srv")}));
}

TEST_P(DbUtil, UniqueNumbersChangeOnlyTheirNextNumber)
{
    UniqueNumbers tool(*data);
    auto rows = tool.load();
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    ASSERT_FALSE(rows->isEmpty());
    const QString table = rows->first().table;
    ASSERT_TRUE(tool.setNext(table, 5000).ok());
    EXPECT_EQ(column(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = '%1'").arg(table)), QStringList{QStringLiteral("5000")});
    // An unknown table is an error and not a new counter: the row count on the next line stays the
    // same.
    EXPECT_FALSE(tool.setNext(QStringLiteral("NOSUCH"), 1).ok());
    EXPECT_EQ(tool.load()->size(), rows->size());

    // The grid: names read-only, an edit writes at once, bad input is refused.
    application();
    // The context holds pointers to the fixture's members, which outlive the page.
    PageContext context{data.get(), &prompter, {}};
    TUniqueNumsForm page(context);
    QAbstractItemModel *grid = page.grid->model();
    // The page reads the counters in the same order as load(), so grid row 0 is the table changed
    // above.
    ASSERT_EQ(grid->rowCount(), rows->size());
    EXPECT_FALSE(grid->index(0, 0).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->setData(grid->index(0, 1), QStringLiteral("6001")));
    EXPECT_EQ(column(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = '%1'").arg(table)), QStringList{QStringLiteral("6001")});
    // Text that is not a number is refused with one message, and the cell keeps 6001.
    EXPECT_FALSE(grid->setData(grid->index(0, 1), QStringLiteral("many")));
    EXPECT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(grid->index(0, 1).data().toString(), QStringLiteral("6001"));
    // The two roles answer from either column: the table name is read from the number's cell and
    // the number from the name's cell.
    EXPECT_EQ(grid->index(0, 1).data(int(UniqueNumberRole::Table)).toString(), table);
    EXPECT_EQ(grid->index(0, 0).data(int(UniqueNumberRole::Next)).toLongLong(), 6001);
    EXPECT_EQ(grid->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Next Number"));
}

TEST_P(DbUtil, SettingsRowsAreListedLoadedAndSaved)
{
    putSettings(QStringLiteral("AAATEST"), QStringLiteral("One=1"));
    ASSERT_TRUE(db->insert(QStringLiteral("USERSETTINGS"), QStringLiteral("USERSETTINGS_ID"),
                           {{QStringLiteral("OPERID"), QStringLiteral("O'NEIL")},
                            {QStringLiteral("KEY"), QStringLiteral("VIEW'S")},
                            {QStringLiteral("DATA"), QStringLiteral("width=3")}})
                    .ok());
    SettingsRows rows(*data);
    auto entries = rows.entries();
    ASSERT_TRUE(entries.ok()) << entries.error().toStdString();
    // An entry's text is also its address: table and key for a global row, table, operator and key
    // for a user's row. load() and save() find the row from that text alone, so it must be put
    // together exactly as entries() does.
    const QString dot(SettingsRows::separator());
    const QString global = QStringLiteral("GLOBALSETTINGS") + dot + QStringLiteral("AAATEST");
    const QString user = QStringLiteral("USERSETTINGS") + dot + QStringLiteral("O'NEIL") + dot + QStringLiteral("VIEW'S");
    EXPECT_EQ(entries->first(), global);
    EXPECT_TRUE(entries->contains(user));
    EXPECT_EQ(*rows.load(global), QStringLiteral("One=1"));
    EXPECT_EQ(*rows.load(user), QStringLiteral("width=3"));
    ASSERT_TRUE(rows.save(user, QStringLiteral("width=4")).ok());
    EXPECT_EQ(*rows.load(user), QStringLiteral("width=4"));
    // The line break has to come back as the same CR LF after saving.
    ASSERT_TRUE(rows.save(global, QStringLiteral("One=2\r\nTwo=2")).ok());
    EXPECT_EQ(*rows.load(global), QStringLiteral("One=2\r\nTwo=2"));
    // A missing row is an error, so it cannot be taken for a setting with no text.
    EXPECT_FALSE(rows.load(QStringLiteral("GLOBALSETTINGS") + dot + QStringLiteral("NOSUCH")).ok());
}

TEST_P(DbUtil, SupportReportMasksEverySecret)
{
    auto box = kv::secrets::SecretBox::fromKeyFile(folder.filePath(QStringLiteral("secret.key")));
    ASSERT_TRUE(box.ok());
    // Two values have to be hidden because of their names, one ending in Password and one in Pwd.
    // The third has a name that gives nothing away and must be recognised by its sealed form.
    putSettings(QStringLiteral("POSTOFFICE"), QStringLiteral("SMTPServer=mail.example\r\nSMTPPassword=hunter2\r\nPOP3Pwd=pop-Secret\r\n"
                                                             "Sealed=") + box->protect(QStringLiteral("sealed-Secret")));
    SupportReportOptions options;
    // Workstation and clock are passed in as functions, so fixed values here make the report's
    // lines predictable on any machine.
    options.workstation = [] {
        kv::WorkstationInfo w;
        w.operatingSystem = QStringLiteral("Test OS");
        w.physicalRam = 1024;
        w.computerName = QStringLiteral("DESK1");
        w.biosDate = QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12));
        return w;
    };
    options.clock = [] { return QDateTime(QDate(2026, 12, 1), QTime(9, 30)); };
    options.formats = kv::FormatSettings::us();
    auto report = buildTechSupportReport(*data, options);
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    const QString text = report->join(u'\n');
    EXPECT_EQ(report->at(0), QStringLiteral("Kelvaro Configuration"));
    EXPECT_EQ(report->at(2), QStringLiteral("Server Directory: ") + data->ServerDir());
    EXPECT_TRUE(text.contains(QStringLiteral("Operating System: Test OS")));
    // The BIOS date has a fixed layout with a short month name, while the creation time below
    // follows the US format settings.
    EXPECT_TRUE(text.contains(QStringLiteral("BIOS Date:        05-Mar-24 10:11:12")));
    EXPECT_TRUE(text.contains(QStringLiteral("Report Created    12/1/2026 9:30 AM"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("***** POSTOFFICE\nSMTPServer=mail.example")));
    // The start of the sealed text is on the list too: showing the value still sealed would count
    // as a leak.
    for (const char *secret : {"hunter2", "pop-Secret", "sealed-Secret", "{KVSB"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    // The name stays and the value becomes eight asterisks, so the seven letters of the original
    // do not show through its length.
    EXPECT_TRUE(text.contains(QStringLiteral("SMTPPassword=********")));
    const QString password = testDb->dataLink().password;
    // Every string contains the empty string, so a link without a password would fail this check
    // for no reason.
    if (!password.isEmpty())
        EXPECT_FALSE(text.contains(password));
}

TEST(DbUtilStack, BackReturnsThroughTheRememberedPages)
{
    // In show(), the second argument says whether Back is visible and the third whether the page
    // is remembered. The login page is not remembered, so there is nothing to go back to from it.
    WizardStack stack;
    EXPECT_EQ(stack.show(QStringLiteral("LoginForm"), false, false), QStringLiteral("LoginForm"));
    EXPECT_FALSE(stack.back());
    stack.show(QStringLiteral("MainMenuForm"), false, true);
    EXPECT_FALSE(stack.backVisible());
    stack.show(QStringLiteral("#UniqueNumsForm"), true, true);
    EXPECT_EQ(stack.entries(), (QStringList{QStringLiteral("MainMenuForm"), QStringLiteral("#UniqueNumsForm")}));
    EXPECT_TRUE(stack.backVisible());
    EXPECT_EQ(stack.back(), QStringLiteral("MainMenuForm"));
    // back() takes off both the current page and the one it returns. Showing the returned page
    // puts it on the stack again, so it does not end up there twice.
    EXPECT_TRUE(stack.entries().isEmpty());
}

// One long walk in which each step starts on the page the last one reached, so the order of the
// blocks cannot be changed.
TEST_P(DbUtil, TheHostWindowWalksLoginMenuToolsAndBack)
{
    application();
    kv::launch::RecordingLauncher launcher;
    TMainForm host(PageContext{data.get(), &prompter, {}}, &launcher);
    host.show();
    auto *login = qobject_cast<TLoginForm *>(host.currentPage());
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(host.btnNext->isEnabled());
    EXPECT_FALSE(host.btnPrev->isVisible());
    // Real key presses are used so that the field's own handling runs: "admin" turns into
    // capitals, and a name alone is enough to enable Next.
    QTest::keyClicks(login->Edit1, QStringLiteral("admin"));
    EXPECT_EQ(login->Edit1->text(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(host.btnNext->isEnabled());
    QTest::keyClicks(login->Edit2, QStringLiteral("wrong"));
    QTest::mouseClick(host.btnNext, Qt::LeftButton);
    // The first message is the reason given by ValidLogin(), the second the window's own for any
    // failed login.
    EXPECT_EQ(prompter.texts(), (QStringList{dbutiltexts::invalidPassword(), dbutiltexts::invalidLogin()}));
    login->Edit2->setText(QStringLiteral("first-Secret"));
    QTest::mouseClick(host.btnNext, Qt::LeftButton);
    auto *menu = qobject_cast<TMainMenuForm *>(host.currentPage());
    ASSERT_NE(menu, nullptr);
    // Only the menu is remembered, so after logging in there is no way Back to the login page.
    EXPECT_EQ(host.stack().entries(), QStringList{QStringLiteral("MainMenuForm")});
    EXPECT_FALSE(host.btnPrev->isVisible());
    EXPECT_FALSE(host.btnNext->isEnabled());
    // The Access-only tools are shown, disabled, with the reason.
    ASSERT_EQ(menu->items.size(), 6);
    // Items 0 and 3 are the tools that need Access, which neither engine under test is.
    EXPECT_FALSE(menu->items[0]->isEnabled());
    EXPECT_FALSE(menu->items[3]->isEnabled());
    EXPECT_TRUE(menu->items[0]->toolTip().contains(QStringLiteral("Needs an Access database")));
    auto *reason = menu->findChild<QLabel *>(QStringLiteral("lblAccessOnly"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->text().contains(QStringLiteral("Needs an Access database")));
    for (int i : {1, 2, 4, 5})
        EXPECT_TRUE(menu->items[i]->isEnabled());

    // The support report, and Back to the menu.
    menu->items[5]->setChecked(true);
    // Choosing an item does not leave the menu; it only enables Next.
    EXPECT_TRUE(host.btnNext->isEnabled());
    QTest::mouseClick(host.btnNext, Qt::LeftButton);
    auto *report = qobject_cast<TTechSupportInfo *>(host.currentPage());
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->memo->toPlainText().startsWith(QStringLiteral("Kelvaro Configuration")));
    EXPECT_TRUE(host.btnPrev->isVisible());
    QTest::mouseClick(host.btnPrev, Qt::LeftButton);
    // The menu is looked up again, so the test does not depend on whether the host keeps the page
    // or builds a new one.
    menu = qobject_cast<TMainMenuForm *>(host.currentPage());
    ASSERT_NE(menu, nullptr);

    // The settings editor through its notice; Back from the editor returns to the menu.
    menu->items[4]->setChecked(true);
    QTest::mouseClick(host.btnNext, Qt::LeftButton);
    auto *notice = qobject_cast<TConfirmConfigForm *>(host.currentPage());
    ASSERT_NE(notice, nullptr);
    // The notice leads on through its own button and not through Next.
    notice->Button1Click();
    auto *editor = qobject_cast<TConfigForm *>(host.currentPage());
    ASSERT_NE(editor, nullptr);
    // On the editor page Next becomes Save, and it is enabled only while there is an unsaved
    // change.
    EXPECT_EQ(host.btnNext->text(), QStringLiteral("&Save"));
    EXPECT_FALSE(host.btnNext->isEnabled());
    editor->cbKey->setCurrentIndex(0);
    EXPECT_FALSE(host.btnNext->isEnabled()); // nothing changed yet
    // The entry's name is kept so the saved row can be read back from the database and not from
    // the editor.
    const QString entry = editor->cbKey->currentText();
    // The cursor stands at the start after loading, so the letter lands in front of the stored
    // text.
    QTest::keyClicks(editor->edData, QStringLiteral("X"));
    EXPECT_TRUE(host.btnNext->isEnabled());
    QTest::mouseClick(host.btnNext, Qt::LeftButton);
    EXPECT_FALSE(host.btnNext->isEnabled());
    EXPECT_TRUE(SettingsRows(*data).load(entry)->startsWith(u'X'));
    QTest::mouseClick(host.btnPrev, Qt::LeftButton);
    // One Back goes from the editor to the menu and passes over the notice.
    EXPECT_NE(qobject_cast<TMainMenuForm *>(host.currentPage()), nullptr);

    // Help without a document handler asks before opening the reader's page.
    launcher.failNext(QStringLiteral("no viewer"));
    prompter.clear();
    // The answer must be waiting before the click, because the question is asked while the click
    // is handled.
    prompter.answer(Answer::Yes);
    QTest::mouseClick(host.btnHelp, Qt::LeftButton);
    ASSERT_EQ(prompter.prompts().size(), 1);
    // The failed attempt leaves no record, so the single one is the page opened after Yes.
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records().last().kind, kv::launch::LaunchRecord::Kind::Url);
}

// The TEST_P cases run only through this line, once for each engine; the plain stack test runs
// once without a database.
KV_DB_INSTANTIATE(DbUtil);

} // namespace
} // namespace kvtest
