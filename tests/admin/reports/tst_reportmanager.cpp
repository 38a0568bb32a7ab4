// The report manager's rules over a real SQLite file and a real catalogue
// file: login, the report tree, reports and their parameters.
#include <admin/reports/parameditrules.h>
#include <admin/reports/reportmanager.h>
#include <reportstore/reportsengine.h>

#include <db/connection.h>
#include <passwords/userpasswords.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::reports;
using kv::prompt::Answer;

namespace {

// Two engines matter to the tests: M1 uses "standard" and M2 uses "outside", so reports()[0][0]
// and reports()[0][1] are one report of each kind. The kvcrxi engine is there to be filtered out,
// and R1 with its parameter is there to survive saves although RMA has no group in the tree. One
// test replaces the text name="Second", so that spelling has to stay.
const char kCatalogue[] =
    "<?xml version=\"1.0\"?><kelvaro-reports version=\"1.0\">"
    "<engines><engine name=\"standard\" caption=\"Standard\" alterparams=\"true\" preview=\"true\"/>"
    "<engine name=\"outside\" caption=\"Outside\" alterparams=\"true\" preview=\"true\"/>"
    "<engine name=\"kvcrxi\" caption=\"Hidden\"/></engines>"
    "<main-menu-reports><report id=\"M1\" engine=\"standard\" name=\"First\" filename=\"first.xml\" title=\"F\"/>"
    "<report id=\"M2\" engine=\"outside\" name=\"Second\" filename=\"second.rpt\" title=\"S\"/></main-menu-reports>"
    "<inquiry-reports/>"
    "<rma-reports><report id=\"R1\" engine=\"outside\" name=\"RMA\"><parameter name=\"p\" fixed=\"0\"/></report></rma-reports>"
    "<known-issue-reports/></kelvaro-reports>";

// Each test gets its own folder, database, registry file and manager. The catalogue is not written
// by SetUp, so a test can start without one; a test that wants one calls writeCatalogue before
// login. The manager already exists by then, so it must not read the catalogue in its constructor.
class ReportManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        kv::db::DataLink link;
        link.providerName = "SQLite";
        link.dataSource = m_dir.filePath("db.sqlite");
        // CreateIfMissing is needed because the temporary folder starts empty.
        m_db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        // addUser inserts only the first four columns, so OPPASS and OPPASSHASH are null until
        // SetUserPassword runs for that user.
        ASSERT_TRUE(m_db->execute("CREATE TABLE USERS (USERS_ID INTEGER PRIMARY KEY, OPERID TEXT, SUPERVISOR INTEGER, "
                                  "SEC_REPORT_CONF INTEGER, OPPASS TEXT, OPPASSHASH TEXT)").ok());
        // The users cover the ways to qualify: a supervisor without the report right, a right
        // holder who is no supervisor, a user with neither, and a supervisor whose password is
        // empty.
        addUser(1, "BOSS", 1, 0, "secret");
        addUser(2, "REPORTER", 0, 1, "pw");
        addUser(3, "PLAIN", 0, 0, "pw");
        addUser(4, "NOPASS", 1, 0, "");
        // The trailing slash is part of the value, because file names are appended to it directly,
        // as in m_server + "KVREPORTS.XML".
        m_server = m_dir.filePath("server") + "/";
        QDir().mkpath(m_server + "REPORTS");
        m_registry = std::make_unique<kv::registry::IniRegistry>(m_dir.filePath("registry.ini"));
        // This entry gives the "outside" engine its program. The same path comes back as the
        // engine's Driver and as the program handed to the runner.
        ASSERT_TRUE(m_registry->writeString(engineProgramsKey(), "outside", "/opt/outside/engine").ok());
        m_manager = std::make_unique<ReportManager>(m_server, m_db, *m_registry, m_prompter);
        // Keeps the files exchanged with the outside engine inside the test's own folder, so no
        // test sees another's answers.
        m_manager->setExchangeFolder(m_dir.filePath("exchange"));
    }

    // Returns void because the ASSERT macros leave the function with a plain return.
    void addUser(int id, const char *operId, int supervisor, int right, const QString &password)
    {
        ASSERT_TRUE(m_db->execute("INSERT INTO USERS (USERS_ID, OPERID, SUPERVISOR, SEC_REPORT_CONF) VALUES (:i, :o, :s, :r)",
                                  {{":i", id}, {":o", operId}, {":s", supervisor}, {":r", right}}).ok());
        // The password goes through the same library the product uses rather than into the INSERT,
        // so login is tested against a stored form that library wrote itself.
        ASSERT_TRUE(kv::SetUserPassword(*m_db, id, password, kv::secrets::HashCost::Interactive).ok());
    }

    // The QFile is local, so it is flushed and closed on return and the whole text is on disk
    // before login reads it.
    void writeCatalogue(const QByteArray &xml = kCatalogue)
    {
        QFile f(m_server + "KVREPORTS.XML");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }

    // Members are destroyed in reverse order: the manager goes before the prompter, registry and
    // connection it was given, and the folder is removed last, once the database file is no longer
    // held by the fixture.
    QTemporaryDir m_dir;
    std::shared_ptr<kv::db::Connection> m_db;
    QString m_server;
    std::unique_ptr<kv::registry::IniRegistry> m_registry;
    kv::prompt::ScriptedPrompter m_prompter;
    std::unique_ptr<ReportManager> m_manager;
};

} // namespace

// Login needs both a matching password and either the supervisor flag or the report right.
TEST_F(ReportManagerTest, OnlySupervisorsAndReportRightHoldersWithTheirPasswordLogIn)
{
    // PLAIN has the correct password but no right. The empty password is accepted for NOPASS,
    // where it is the stored one, and refused for BOSS, where it is not. The name with quotes must
    // be compared as plain text and so matches no user.
    const struct {
        const char *user;
        const char *password;
        bool accepted;
    } cases[] = {{"BOSS", "secret", true},   {"BOSS", "wrong", false}, {"REPORTER", "pw", true},
                 {"PLAIN", "pw", false},     {"NOPASS", "", true},     {"BOSS", "", false},
                 {"x' OR '1'='1", "", false}, {"NOBODY", "pw", false}};
    for (const auto &c : cases) {
        // Clearing first makes text 0 the message of this case; value(0) yields an empty string
        // instead of asserting when nothing was shown.
        m_prompter.clear();
        EXPECT_EQ(m_manager->login(c.user, c.password), c.accepted) << c.user << "/" << c.password;
        // Wrong password, missing right and unknown user all give the same message, so the text
        // does not tell which check failed.
        if (!c.accepted)
            EXPECT_EQ(m_prompter.texts().value(0), managertexts::loginFailed()) << c.user;
    }
}

// Without a catalogue file the manager falls back to two groups and one engine. Those defaults do
// not count as a change, so close has nothing to write.
TEST_F(ReportManagerTest, MissingCatalogueStartsFromTheDefaultsAndClosingUnchangedWritesNothing)
{
    ASSERT_TRUE(m_manager->login("BOSS", "secret"));
    ASSERT_EQ(m_manager->groups().size(), 2);
    EXPECT_EQ(m_manager->groups()[0].text, "Main Menu Reports");
    EXPECT_EQ(m_manager->groups()[1].text, "Single Inquiry Reports");
    ASSERT_EQ(m_manager->engines().size(), 1);
    EXPECT_TRUE(m_manager->engines()[0].AllowDesign) << "the standard engine may always be designed";
    // addReport only prepares a page. The report joins the catalogue in acceptReport, which is not
    // called here, so the manager stays unmodified.
    const ReportPage page = m_manager->addReport(0);
    EXPECT_EQ(page.engine, "standard") << "one engine is preselected";
    EXPECT_FALSE(page.engineEnabled);
    ASSERT_TRUE(m_manager->close().ok());
    EXPECT_FALSE(QFile::exists(m_server + "KVREPORTS.XML"));
}

TEST_F(ReportManagerTest, TreeEnginesAndButtonsFollowTheCatalogue)
{
    writeCatalogue();
    ASSERT_TRUE(m_manager->login("BOSS", "secret"));
    ASSERT_EQ(m_manager->engines().size(), 2) << "kvcrxi is never offered";
    // The Driver comes from the registry entry made in SetUp, not from the catalogue, which holds
    // no program path.
    EXPECT_EQ(m_manager->engines()[1].Driver, "/opt/outside/engine");
    ASSERT_EQ(m_manager->reports()[0].size(), 2);
    // M1 is first of two and uses the standard engine, so everything is allowed except moving up.
    ReportButtons b = m_manager->buttons(0, 0);
    EXPECT_TRUE(b.edit && b.remove && b.designer && b.parameters && b.preview && b.moveDown && b.designerVisible);
    EXPECT_FALSE(b.moveUp);
    // M2 belongs to the outside engine, which has no designer here; as the last row it can move
    // up.
    b = m_manager->buttons(0, 1);
    EXPECT_FALSE(b.designer);
    EXPECT_TRUE(b.moveUp);
    // Report index -1 means that the group itself is selected, so the actions that need a report
    // are off.
    b = m_manager->buttons(0, -1);
    EXPECT_FALSE(b.edit || b.remove || b.preview);
}

// Each round opens a new manager on the file the previous round saved, so anything lost in one
// load and save would be missing at the end.
TEST_F(ReportManagerTest, EditsKeepRmaReportsAndSaveOnClose)
{
    writeCatalogue();
    for (int round = 0; round < 3; ++round) {
        ReportManager manager(m_server, m_db, *m_registry, m_prompter);
        // loginVerified takes only the user name; no password is passed.
        ASSERT_TRUE(manager.loginVerified("BOSS"));
        ReportPage page = manager.addReport(0);
        page.engine = "standard";
        page.name = QStringLiteral("New %1").arg(round);
        // A full Windows path is entered on purpose: only the part after the last backslash may
        // reach the catalogue, so round 2 stores new2.xml.
        page.fileName = QStringLiteral("C:\\somewhere\\new%1.xml").arg(round);
        page.title = "T";
        ASSERT_TRUE(ReportManager::okEnabled(page));
        ASSERT_TRUE(manager.acceptReport(page).ok());
        // An accepted report is appended, so its index is size - 1, and the move puts it one place
        // before the end. The list grows from First, Second to First, New 0, Second, then First,
        // New 0, New 1, Second, and last First, New 0, New 1, New 2, Second.
        manager.moveReport(0, int(manager.reports()[0].size()) - 1, -1);
        EXPECT_TRUE(manager.modified());
        ASSERT_TRUE(manager.close().ok());
    }
    auto saved = ReportCatalogue::load(m_server + "KVREPORTS.XML");
    ASSERT_TRUE(saved.ok());
    const auto main = saved->reports(ReportSection::MainMenu);
    // Two reports from the start plus one for each of the three rounds.
    ASSERT_EQ(main.size(), 5);
    EXPECT_EQ(main[3].attribute("name"), "New 2") << "moved up past the last old one";
    EXPECT_EQ(main[3].attribute("filename"), "new2.xml") << "only the file name part";
    EXPECT_EQ(main[3].attribute("private"), "False");
    EXPECT_EQ(main[3].attribute("enabled"), "True");
    // 36 characters is the length of a UUID written with hyphens and without braces.
    EXPECT_EQ(main[3].attribute("id").size(), 36);
    // The RMA section cannot be reached through the tree, yet three saves must carry it along
    // unchanged, child parameter included.
    const auto rma = saved->reports(ReportSection::Rma);
    ASSERT_EQ(rma.size(), 1);
    EXPECT_EQ(rma[0].attribute("name"), "RMA");
    EXPECT_EQ(rma[0].firstChildElement().attribute("name"), "p");
}

TEST_F(ReportManagerTest, RmaTypeHasNoGroupAndRemovalAsksFirst)
{
    writeCatalogue();
    ASSERT_TRUE(m_manager->login("BOSS", "secret"));
    // The groups have indexes 0 and 1, so type 2 has none. addReport still returns a page; the
    // refusal comes from acceptReport.
    ReportPage page = m_manager->addReport(2);
    page.engine = "standard";
    // Name, file name and title are all filled so that the missing group is the only reason left
    // for the failure.
    page.name = page.fileName = page.title = "x";
    auto accepted = m_manager->acceptReport(page);
    ASSERT_FALSE(accepted.ok());
    EXPECT_EQ(accepted.error(), "Unable to locate report type");
    // A refused page must leave no trace, or close would save a catalogue nobody changed.
    EXPECT_FALSE(m_manager->modified());

    // Answers are queued before the call that asks for them. No keeps the report, and Yes then
    // removes the same index.
    m_prompter.answer(Answer::No);
    EXPECT_FALSE(m_manager->removeReport(0, 0));
    m_prompter.answer(Answer::Yes);
    EXPECT_TRUE(m_manager->removeReport(0, 0));
    EXPECT_EQ(m_prompter.texts().last(), managertexts::confirmRemove());
    // The list behind the tree and the catalogue document have to lose the report together;
    // otherwise a save would bring it back.
    EXPECT_EQ(m_manager->reports()[0].size(), 1);
    EXPECT_EQ(m_manager->catalogue().reports(ReportSection::MainMenu).size(), 1);
}

TEST_F(ReportManagerTest, EditingAReportWithABadFlagFailsAndAbsentFlagsTakeTheirDefaults)
{
    // The replacement works on a copy of the constant. "maybe" is no valid flag, but loading and
    // login still succeed; the error appears only when that report is edited.
    writeCatalogue(QByteArray(kCatalogue).replace("name=\"Second\"", "name=\"Second\" private=\"maybe\""));
    ASSERT_TRUE(m_manager->login("BOSS", "secret"));
    // M1 has neither an enabled nor a private attribute, so the page shows the defaults: enabled
    // and not private.
    auto first = m_manager->editReport(0, 0);
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(first->enabled);
    EXPECT_FALSE(first->isPrivate);
    EXPECT_TRUE(first->fileNameReadOnly) << "a standard report's file name is fixed";
    EXPECT_FALSE(m_manager->editReport(0, 1).ok());
}

TEST_F(ReportManagerTest, ParametersAlwaysSaveTheCatalogueAndRowsSaveBack)
{
    writeCatalogue();
    ASSERT_TRUE(m_manager->login("BOSS", "secret"));
    ASSERT_TRUE(m_manager->openParameters(0, 0).ok());
    EXPECT_TRUE(QFile::exists(m_server + "KVREPORTS.XML"));
    EXPECT_EQ(m_manager->parametersHeader(0, 0),
              "Specify the report parameters to use for the report named \"First\"");
    // parameterRows returns a reference to the manager's working rows. Edits stay there until
    // saveParameters writes them into a report element.
    m_manager->parameterRows() = {{"A", "Alpha", "String", "x", true, {"x", "y"}, false, true},
                                  {"B", "Beta", "Date", "TODAY", true, {}, true, true}};
    // Moves row 1 up by one, which turns A, B into B, A; the saved order must follow.
    m_manager->moveParameter(1, -1);
    // A QDomElement is a handle to a shared node, so saving through this copy changes the
    // manager's own document and the read below sees the result.
    m_manager->saveParameters(m_manager->reports()[0][0].element);
    const auto back = ReportCatalogue::parameters(m_manager->reports()[0][0].element);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].name, "B");
    EXPECT_EQ(back[1].values, QStringList({"x", "y"}));
    // Type names are matched ignoring case: ENDDATE and date both find their captions.
    EXPECT_EQ(ReportManager::dataTypeCaption("boolean"), "True/False");
    EXPECT_EQ(ReportManager::dataTypeCaption("ENDDATE"), "Date Ending");
    EXPECT_EQ(ReportManager::dataTypeCaption("date"), "Date Beginning");
    EXPECT_EQ(ReportManager::dataTypeCaption("Number"), "Number");
}

// The runner replaces the start of a real program, which makes both sides of the exchange visible:
// the arguments passed and the file contents.
TEST_F(ReportManagerTest, OutsideEngineParametersAndPreviewGoThroughTheExchangeFile)
{
    writeCatalogue();
    ASSERT_TRUE(m_manager->login("BOSS", "secret"));
    QStringList calls;
    // The outside engine is a program this system does not ship; this
    // stand-in answers a PARAMS request as such a program does.
    m_manager->setProgramRunner([&](const QString &program, const QStringList &args) -> kv::Result<int> {
        calls << program + " " + args.join(' ');
        // Argument 0 is the report id and argument 1 the request. The answer goes to the exchange
        // file for that id, and closing f on leaving the block puts it on disk before the manager
        // reads it.
        if (args.value(1) == "PARAMS") {
            QFile f(m_manager->exchangeFile(args[0]));
            if (!f.open(QIODevice::WriteOnly))
                return kv::makeError("cannot write");
            f.write("<answer><definitions><d name=\"From\" prompt=\"From date\" orvtype=\"Date\"/>"
                    "<d name=\"kind\" prompt=\"Kind\" orvtype=\"String\"><v>A</v><v>B</v></d></definitions></answer>");
        }
        return 0;
    });
    const QDomElement second = m_manager->reports()[0][1].element;
    ASSERT_TRUE(m_manager->openParameters(0, 1).ok());
    // KIND differs from the answer's "kind" only in case. The first reload adds From alone and the
    // second adds nothing, so two rows remain, and KIND keeps its caption "Existing" instead of
    // taking "Kind".
    m_manager->parameterRows().append({"KIND", "Existing", "String", "", false, {}, false, true});
    m_manager->reloadOutsideParameters(second);
    m_manager->reloadOutsideParameters(second);
    ASSERT_EQ(m_manager->parameterRows().size(), 2) << "names compare ignoring case; nothing twice";
    EXPECT_EQ(m_manager->parameterRows()[1].name, "From");
    EXPECT_EQ(m_manager->parameterRows()[1].caption, "From date");
    EXPECT_EQ(m_manager->parameterRows()[1].dataType, "Date");
    EXPECT_EQ(m_manager->parameterRows()[0].caption, "Existing");
    EXPECT_EQ(calls.first(), "/opt/outside/engine M2 PARAMS");

    ASSERT_TRUE(m_manager->previewOutside(second, "<report-params><values title=\"S\">\r\n</values></report-params>").ok());
    EXPECT_EQ(calls.last(), "/opt/outside/engine M2 PREVIEW");
    // The runner writes nothing for PREVIEW, so the file holds what previewOutside put there. It
    // is opened without text translation to check that the \r\n arrives unchanged.
    QFile exchange(m_manager->exchangeFile("M2"));
    ASSERT_TRUE(exchange.open(QIODevice::ReadOnly));
    EXPECT_EQ(exchange.readAll(), "<report-params><values title=\"S\">\r\n</values></report-params>");

    // An answer without definitions is reported.
    m_manager->setProgramRunner([&](const QString &, const QStringList &args) -> kv::Result<int> {
        QFile f(m_manager->exchangeFile(args[0]));
        (void)f.open(QIODevice::WriteOnly);
        f.write("<answer><definitions/></answer>");
        return 0;
    });
    m_prompter.clear();
    m_manager->reloadOutsideParameters(second);
    EXPECT_EQ(m_prompter.texts().value(0), managertexts::noParameters());
    // This program reports success but writes no file. An answer left over from an earlier run
    // must not be taken for its reply.
    m_manager->setProgramRunner([](const QString &, const QStringList &) -> kv::Result<int> { return 0; });
    m_prompter.clear();
    m_manager->reloadOutsideParameters(second);
    EXPECT_EQ(m_prompter.texts().value(0), managertexts::noParameterFile());
}

TEST_F(ReportManagerTest, OutsideEngineThatIsNotInstalledIsNamed)
{
    writeCatalogue();
    // Removes the entry made in SetUp: the catalogue still lists the engine, but no program is
    // known for it.
    ASSERT_TRUE(m_registry->deleteValue(engineProgramsKey(), "outside").ok());
    ASSERT_TRUE(m_manager->login("BOSS", "secret"));
    auto preview = m_manager->previewOutside(m_manager->reports()[0][1].element, {});
    ASSERT_FALSE(preview.ok());
    EXPECT_EQ(preview.error(), managertexts::previewNotInstalled("outside"));
    EXPECT_TRUE(preview.error().endsWith("run the install program named outside.exe"));
}

// ReloadParams copies variables of the Parameters category from the design file into the report's
// parameters and returns how many it added.
TEST_F(ReportManagerTest, ReloadParamsAddsDesignVariablesOnce)
{
    writeCatalogue();
    QFile design(m_server + "REPORTS/first.xml");
    ASSERT_TRUE(design.open(QIODevice::WriteOnly));
    // From has a value, Who has an empty one, and Internal belongs to another category and must be
    // skipped, which leaves two to add.
    design.write("<report-design><variable name=\"From\" category=\"Parameters\" type=\"date\" value=\"2026-01-01\"/>"
                 "<variable name=\"Who\" category=\"Parameters\" value=\"\"/>"
                 "<variable name=\"Internal\" category=\"Other\"/></report-design>");
    // The file object lives until the end of the test, so it is closed here to get the buffered
    // text to disk before the engine reads it.
    design.close();
    ASSERT_TRUE(m_manager->login("BOSS", "secret"));
    TFastReportsEngine engine(m_server, m_db);
    QDomElement item = m_manager->reports()[0][0].element;
    auto added = engine.ReloadParams(item);
    ASSERT_TRUE(added.ok()) << added.error().toStdString();
    EXPECT_EQ(*added, 2);
    // Both names are already there, so a second run adds none.
    EXPECT_EQ(*engine.ReloadParams(item), 0);
    const auto params = ReportCatalogue::parameters(item);
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(params[0].name, "From");
    // The design declares the type "date", but the new parameter is a String all the same.
    EXPECT_EQ(params[0].dataType, "String");
    EXPECT_EQ(params[0].defaultValue, "2026-01-01");
    EXPECT_FALSE(params[1].hasDefault) << "an empty value gives no default";
    EXPECT_FALSE(params[1].fixed);
    // A report whose design file does not exist gets nothing.
    EXPECT_EQ(*engine.ReloadParams(m_manager->reports()[0][1].element), 0);
}

// These rules need no window, database or manager: the state is set field by field and then
// queried.
TEST(ParamEditRules, TypesDefaultsAndDateKeywords)
{
    // Types are found ignoring case; a type that is not in the list gives -1, which the state
    // treats as no type chosen.
    EXPECT_EQ(ParamEditState::typeIndex("enddate"), 1);
    EXPECT_EQ(ParamEditState::typeIndex("Currency"), -1);
    ParamEditState s;
    s.type = 3;
    // The blank line in the middle counts as an entry, while the line break at the end does not
    // start another one.
    s.valuesText = "a\r\n\r\nb\r\n";
    EXPECT_EQ(s.comboEntries(), QStringList({"a", "", "b"}));
    // A parameter can be fixed only when it has a default, and defaultText is still empty here.
    EXPECT_FALSE(s.fixedEnabled());
    s.defaultText = "a";
    EXPECT_TRUE(s.fixedEnabled() && s.valuesEnabled() && s.comboShown());
    s.type = -1;
    EXPECT_FALSE(s.fixedEnabled() || s.editEnabled());
    // Type 4 takes typed text but offers no date picker.
    s.type = 4;
    EXPECT_TRUE(s.editEnabled());
    EXPECT_FALSE(s.dateButtonShown());
    const auto fs = kv::FormatSettings::us();
    // The index is the position of the chosen option. The date matters only for index 8, so the
    // keyword cases pass an invalid one; 8 gives February 3 as 2/3/2026, and -1, no choice, gives
    // an empty text.
    EXPECT_EQ(defaultDateString(1, {}, fs), "TODAY-1");
    EXPECT_EQ(defaultDateString(7, {}, fs), "THISYEAR");
    EXPECT_EQ(defaultDateString(8, QDate(2026, 2, 3), fs), "2/3/2026");
    EXPECT_EQ(defaultDateString(-1, {}, fs), "");
}
