// The new-inquiry window's remaining parts on both engines: New Contact
// through the built-in manager's contact dialog, the outside contact tool of
// QNKVNIS.INI (its macros, command line and results file), the results
// grid's saved layout, the contact databases of a link that has several,
// the IFORM values of a new inquiry and the order of the inquiry lists.

#include "rulesfixture.h"

#include <newinquiry/newinquirylists.h>
#include <newinquiry/newinquirymodel.h>
#include <newinquiry/newinquirytools.h>
#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodminterfaces.h>

#include <ini/inifile.h>
#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>

#include <QDir>
#include <QUuid>
#include <QFile>

#include <gtest/gtest.h>

using kv::inquiry::NewInquiryModel;
using kv::inquiry::OutsideContactTool;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// A plain TEST, so it runs once and needs no database: the helpers checked here work on the texts,
// lists and settings passed to them.
TEST(NewInquiryTools, CommandLinesMacrosAndResultsFile)
{
    // Macro names match in either case, so <#cmuser> gives tb. <#CMPASSWORD> expands to nothing,
    // which leaves the two spaces before /srv/kelvaro/x in the expected text.
    OutsideContactTool::Macros m{QStringLiteral("TBAKER"), QStringLiteral("tb"), QStringLiteral("/srv/kelvaro"), QStringLiteral("42")};
    EXPECT_EQ(OutsideContactTool::expand(QStringLiteral("add <#USERNAME> <#cmuser> <#CMPASSWORD> <#SERVERDIR>/x <#CONTACT>"), m),
              QStringLiteral("add TBAKER tb  /srv/kelvaro/x 42"));
    // Quotes group words and are dropped from the result. In the second line the first pair keeps
    // "/opt/my tool/add" together as the program, and the lone quote after 42 vanishes, so the
    // last argument is 42. A line of one word gives an empty argument list.
    const struct {
        const char *line, *program;
        QStringList arguments;
    } cases[] = {
        {"/opt/tool/addcontact -u TBAKER", "/opt/tool/addcontact", {QStringLiteral("-u"), QStringLiteral("TBAKER")}},
        {"\"/opt/my tool/add\" --id 42\"", "/opt/my tool/add", {QStringLiteral("--id"), QStringLiteral("42")}},
        {"single", "single", {}},
        {"prog \"two words\" x", "prog", {QStringLiteral("two words"), QStringLiteral("x")}},
    };
    for (const auto &c : cases) {
        const auto [program, arguments] = OutsideContactTool::split(QLatin1String(c.line));
        EXPECT_EQ(program, QLatin1String(c.program)) << c.line;
        EXPECT_EQ(arguments, c.arguments) << c.line;
    }
    OutsideContactTool tool;
    // The directory may be written in quotes, which must go before the file name is appended. The
    // blank in the user name goes too: T BAKER becomes TBAKER.INI.
    tool.resultsDirectory = QStringLiteral("\"/tmp/results\"");
    EXPECT_EQ(tool.resultsFile({QStringLiteral("T BAKER"), {}, {}, {}}), QStringLiteral("/tmp/results/TBAKER.INI"));

    // The two spellings differ in separators and in their outer parts, yet match on the shared
    // middle part, Sales. The plain names below match whatever their case, but only in full: demo
    // is not demo2.
    EXPECT_TRUE(kv::inquiry::matchesDefaultDatabase(QStringLiteral("MSSQL:Sales:dbo"), QStringLiteral("SERVER1.Sales.x")));
    EXPECT_TRUE(kv::inquiry::matchesDefaultDatabase(QStringLiteral("demo"), QStringLiteral("DEMO")));
    EXPECT_FALSE(kv::inquiry::matchesDefaultDatabase(QStringLiteral("demo"), QStringLiteral("demo2")));

    const auto fs = kv::FormatSettings::us();
    const QDateTime now(QDate(2026, 12, 18), QTime(9, 0));
    // With the US settings the month comes first, so this sets 1 February 2026 against 1 October
    // 2025, and the later date gives a positive result.
    EXPECT_GT(kv::inquiry::compareListTexts(QStringLiteral("2/1/2026"), QStringLiteral("10/1/2025"), fs, now), 0)
        << "dates compare as dates, not as texts";
    // Case has to be ignored here: by character code the capital B would come before the small a
    // and the result would be positive.
    EXPECT_LT(kv::inquiry::compareListTexts(QStringLiteral("apple"), QStringLiteral("Banana"), fs, now), 0);

    // The result follows the order of the captions, not of the saved lines. The saved line "phone"
    // finds Phone despite its case and keeps its width of 77, "Gone" has no caption and is
    // dropped, and the two captions without a saved line get a width of 200.
    const auto layout = kv::inquiry::mergeResultGridLayout({QStringLiteral("Company"), QStringLiteral("Phone"), QStringLiteral("E-mail")},
                                                           {50, 4, 100}, {QStringLiteral("phone=Phone;77;string;1"), QStringLiteral("Gone=x")});
    EXPECT_EQ(layout.lines, (QStringList{QStringLiteral("Company=Company;200;string;1"), QStringLiteral("Phone=Phone;77;string;1"),
                                         QStringLiteral("E-mail=E-mail;200;string;1")}));
    EXPECT_EQ(layout.width(1), 77);
}

// The built-in manager's contacts behind a link that also serves several
// contact databases; it records the databases the window selects.
class SeveralDatabases final : public kv::cmlinks::IOrvUnknown, public kv::cmlinks::IOrvContactManagerDatabase {
public:
    explicit SeveralDatabases(kv::cmlinks::LinkRef inner) : m_inner(std::move(inner)) {}
    // Only the database interface is answered here. Other requests go to the wrapped link, so
    // contacts are still looked up by the built-in manager.
    void *QueryInterface(const QUuid &iid) override
    {
        // The cast matters because the result is a void pointer: the class has two bases, and the
        // caller will read the address as this one. A bare "this" would give the address of the
        // whole object instead.
        if (iid == IOrvContactManagerDatabase::iid())
            return static_cast<IOrvContactManagerDatabase *>(this);
        return m_inner->QueryInterface(iid);
    }
    kv::Result<kv::cmlinks::StringsRef> GetDatabaseList() override { return kv::cmlinks::makeStrings(lines); }
    // Selecting by text is refused and not recorded, so a selection shows up in the test only when
    // it is made by index.
    kv::Result<bool> SelectDatabase(const QString &) override { return false; }
    // An index outside the list gives a false result, not an error, and leaves the record as it
    // was. With three lines, 0 to 2 are accepted.
    kv::Result<bool> SelectDatabaseByIndex(int index) override
    {
        if (index < 0 || index >= lines.size())
            return false;
        selected << index;
        return true;
    }

    // Each line is a name, then optionally an equals sign and a path. Scratch has no path, which
    // is the case the end of the chooser test depends on.
    const QStringList lines{QStringLiteral("Main=/data/main"), QStringLiteral("Archive=/data/archive"), QStringLiteral("Scratch")};
    // Accepted selections in call order, repeats included, so comparing the whole list also shows
    // a selection made once too often.
    QList<int> selected;

private:
    // Held for the wrapper's whole life, because QueryInterface hands out pointers that come from
    // this link.
    kv::cmlinks::LinkRef m_inner;
};

class NewInquiryParts : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function. Without this
        // check the lines below would go on and dereference mainData, which may not have been
        // made.
        if (IsSkipped() || HasFatalFailure())
            return;
        rules = makeRules(*mainData);
        // The services hold plain pointers and own nothing, so the fixture has to keep these
        // objects alive for as long as a model uses them.
        services.dialog.mainData = mainData.get();
        services.dialog.prompter = &prompter;
        services.dialog.rules = rules.get();
        // The clock is a function that reads clockNow on each call, so a test can change the time
        // after the services are filled in.
        services.dialog.clock = [this] { return clockNow; };
        services.dialog.formatSettings = kv::FormatSettings::us();
        services.links = links.get();
    }
    void TearDown() override
    {
        // The rules were built on mainData, so they go first, before the base fixture takes down
        // what they refer to.
        rules.reset();
        RulesTest::TearDown();
    }
    std::unique_ptr<kv::inquiry::TdmFrameworkEvents> rules;
    // Filled in by SetUp, but a test may still replace a part, such as runProgram or links, before
    // it builds its model from them.
    kv::inquiry::NewInquiryServices services;
};

TEST_P(NewInquiryParts, NewContactThroughTheBuiltInManagerIsChosen)
{
    // The contact editor can only be set on the concrete class, hence the cast from the general
    // link.
    auto link = std::dynamic_pointer_cast<kv::cmlinks::TOrvStandAloneCMLink>(links->CMLink());
    ASSERT_NE(link, nullptr);
    qint64 made = 0;
    // Stands in for the contact dialog. No id means a new contact, so one is added and its id
    // returned; an id means an edit, and the same id comes back unchanged.
    link->setContactEditor([&](std::optional<qint64> id) -> kv::Result<std::optional<qint64>> {
        if (id)
            return std::optional<qint64>(*id);
        made = addContact({{QStringLiteral("CONTACT"), QStringLiteral("Fresh Face")}, {QStringLiteral("COMPANY"), QStringLiteral("New Co")}});
        return std::optional<qint64>(made);
    });
    NewInquiryModel model(services);
    EXPECT_TRUE(model.newContactVisible());
    EXPECT_TRUE(model.newContactEnabled());
    EXPECT_FALSE(model.editContactEnabled()) << "no contact chosen yet";
    EXPECT_EQ(model.newContactCaption(), QStringLiteral("New Contact"));
    ASSERT_TRUE(model.NewContact());
    // The id returned by the editor becomes the chosen contact, and its row is loaded, without any
    // search by the operator.
    EXPECT_EQ(model.contactId(), QString::number(made));
    ASSERT_EQ(model.contacts().size(), 1);
    EXPECT_EQ(model.contacts().first().Company, QStringLiteral("New Co"));
    EXPECT_TRUE(model.createEnabled());
    EXPECT_TRUE(model.editContactEnabled());
    // This takes the editor's other branch. The id comes back as it was, so the same contact stays
    // chosen.
    EXPECT_TRUE(model.EditContact());
    EXPECT_EQ(model.contactId(), QString::number(made));
    EXPECT_FALSE(model.databaseChooserVisible()) << "the built-in manager has one database";
    EXPECT_EQ(model.userFieldCaption(1), QStringLiteral("User 1"));
    // The group is written after the model was built, and the same model then gives the new
    // caption. Captions are therefore looked up when asked for, not fixed in the constructor;
    // without a prompt the caption is "User 1".
    setGroup(QStringLiteral("PROMPTS"), QStringLiteral("User1Prompt=Serial #"));
    EXPECT_EQ(model.userFieldCaption(1), QStringLiteral("Serial #"));
}

TEST_P(NewInquiryParts, TheOutsideToolRunsItsCommandAndItsResultsChooseTheContact)
{
    // The contact exists beforehand because the replaced program adds none; it only reports this
    // id in its results file.
    const qint64 found = addContact({{QStringLiteral("CONTACT"), QStringLiteral("Tool Made")}, {QStringLiteral("COMPANY"), QStringLiteral("Toolworks")}});
    QDir(serverFolder.path()).mkpath(QStringLiteral("Configuration"));
    const QString results = serverFolder.filePath(QStringLiteral("results"));
    QDir().mkpath(results);
    {
        kv::ini::IniFile ini(serverFolder.filePath(QStringLiteral("Configuration/QNKVNIS.INI")));
        ASSERT_TRUE(ini.change([&](kv::ini::IniDocument &d) {
            const QString s = QStringLiteral("CONTROL");
            d.setValue(s, QStringLiteral("AllowAdd"), QStringLiteral("y"));
            // This setting keeps the button disabled until a search has been made, as the checks
            // around Search below show.
            d.setValue(s, QStringLiteral("AddRequiresSearch"), QStringLiteral("Y"));
            d.setValue(s, QStringLiteral("AddReturnsData"), QStringLiteral("Y"));
            d.setValue(s, QStringLiteral("AddCommand"), QStringLiteral("/opt/crm/add --user <#USERNAME> --server <#SERVERDIR> --pw <#CMPASSWORD>"));
            d.setValue(s, QStringLiteral("UserResultsDirectory"), results);
            d.setValue(s, QStringLiteral("AddPrompt"), QStringLiteral("Add in CRM"));
            d.setValue(s, QStringLiteral("ClearResultsOnRead"), QStringLiteral("Y"));
            return true;
        }).ok());
    }
    QString ranProgram;
    QStringList ranArguments;
    // Replaces the start of a real program. It notes what it was asked to run and writes the
    // results file before returning, as a finished tool would have done.
    services.runProgram = [&](const QString &program, const QStringList &arguments, bool wait) -> kv::Result<int> {
        ranProgram = program;
        ranArguments = arguments;
        // The model has to wait for the program, because the results file is complete only when
        // the program has ended.
        EXPECT_TRUE(wait);
        // The results file is named after the operator, here ADMIN, in the configured results
        // directory. Under another name the model would not find it.
        kv::ini::IniFile out(results + QStringLiteral("/ADMIN.INI"));
        EXPECT_TRUE(out.change([&](kv::ini::IniDocument &d) {
            d.setValue(QStringLiteral("AUTOSEARCH"), QStringLiteral("SearchBy"), QStringLiteral("COMPANY"));
            d.setValue(QStringLiteral("AUTOSEARCH"), QStringLiteral("SearchValue"), QStringLiteral("Toolworks"));
            d.setValue(QStringLiteral("AUTOSEARCH"), QStringLiteral("CONTACTID"), QString::number(found));
            return true;
        }).ok());
        return 0;
    };
    NewInquiryModel model(services);
    EXPECT_TRUE(model.newContactVisible());
    EXPECT_EQ(model.newContactCaption(), QStringLiteral("Add in CRM"));
    EXPECT_FALSE(model.newContactEnabled()) << "a search first";
    model.methodIndex = 0;
    model.SelectSearchField(QStringLiteral("COMPANY"));
    // The search finds nothing and the button is enabled all the same: what counts is that a
    // search was made, not that it had a hit.
    model.Search(QStringLiteral("nothing like it"));
    EXPECT_TRUE(model.newContactEnabled());
    // One call covers the whole round: the macros are expanded, the command is split and run, the
    // results file is read, its search is carried out and the contact it names is chosen.
    ASSERT_TRUE(model.NewContact());
    EXPECT_EQ(ranProgram, QStringLiteral("/opt/crm/add"));
    // The password macro expands to nothing, so --pw is the last of five arguments instead of
    // being followed by a sixth.
    EXPECT_EQ(ranArguments, (QStringList{QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--server"), mainData->Settings().GetServerPath(),
                                         QStringLiteral("--pw")}))
        << "the contact manager's password never goes on a command line";
    EXPECT_EQ(model.contactId(), QString::number(found));
    // The row comes from the search named in the results file, COMPANY for Toolworks, which has
    // replaced the empty result of the earlier search.
    EXPECT_EQ(model.rows().size(), 1);
    EXPECT_FALSE(QFile::exists(results + QStringLiteral("/ADMIN.INI"))) << "cleared on read";
}

TEST_P(NewInquiryParts, TheResultsGridLayoutIsSavedUnderTheContactManagerCode)
{
    // Stored before the model exists, with a line for one column only, so the other columns have
    // to be filled in by the merge.
    setGroup(QStringLiteral("NISG.STD"), QStringLiteral("COMPANY=COMPANY;123;string;1"));
    NewInquiryModel model(services);
    EXPECT_EQ(model.resultLayoutGroup(), QStringLiteral("NISG.STD"));
    const int company = int(model.resultCaptions().indexOf(QStringLiteral("COMPANY")));
    // A missing caption would give -1, which must not be used as a column number below, so the
    // test stops here.
    ASSERT_GE(company, 0);
    EXPECT_EQ(model.resultLayout().width(company), 123);
    // Loaded again before reading, so that the lines compared are those of the stored group.
    mainData->Settings().LoadSettings(QStringLiteral("NISG.STD"));
    const QStringList stored = mainData->Settings().GetSettingGroup(QStringLiteral("NISG.STD"));
    // The group began with one line and now has one for each caption: the merged layout was
    // written back, with the operator's width of 123 kept.
    EXPECT_EQ(stored.size(), model.resultCaptions().size()) << stored.join(u'|').toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("COMPANY=COMPANY;123;string;1")));
}

TEST_P(NewInquiryParts, IFormValuesFillTheNewInquiryWhenTheOperatorAgrees)
{
    const QString dee = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")}, {QStringLiteral("COMPANY"), QStringLiteral("Acme")}}));
    setGroup(QStringLiteral("IFORMS"), QStringLiteral("USEIFORMS=1"));
    // Each line ties an inquiry field to the label used in the form text. DESCR=Subject, for
    // example, sends the text after "Subject" to DESCR.
    setGroup(QStringLiteral("IFORM.INQ"), QStringLiteral("DESCR=Subject;0;0\r\nORIGPROB=Problem;-1;0\r\nPRIORITY_ID=Urgency;0;1\r\n"
                                                         "CONUSRFLD3=Serial;0;0"));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO PRIORITY (ESCDESC) VALUES ('Urgent work')")).ok());
    // The database assigns the id, so it is read back instead of being assumed.
    const int urgent = db->scalar(QStringLiteral("SELECT PRIORITY_ID FROM PRIORITY WHERE ESCDESC = 'Urgent work'"))->toInt();
    // Blanks around the equals sign do not count. Urgency holds only "Urg", the start of "Urgent
    // work", and has to be resolved to that row's id.
    mainData->LoadIFormData(QStringLiteral("Subject = Printer jams\r\nProblem = It jams on page 2\r\nUrgency = Urg\r\nSerial = SN-77\r\n"));
    NewInquiryModel model(services);
    model.SelectContact(dee);
    kv::inquiry::ContactEdits edits;
    edits.name = QStringLiteral("Dee Doe");
    // The answer is given in advance, because Create asks its question before it returns.
    prompter.answer(Answer::No);
    auto plain = model.Create(edits);
    ASSERT_TRUE(plain);
    // Answering No still creates an inquiry, only without the form's values. The form data is not
    // thrown away, which is why the next Create can ask again and be answered Yes.
    EXPECT_NE(plain->DESCR().AsString(), QStringLiteral("Printer jams"));
    EXPECT_TRUE(prompter.texts().last().startsWith(QStringLiteral("IFORM data exists")));

    prompter.answer(Answer::Yes);
    auto filled = model.Create(edits);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->DESCR().AsString().trimmed(), QStringLiteral("Printer jams"));
    // A search within the text, not a comparison, because a stamp stands before the form's problem
    // text.
    EXPECT_TRUE(filled->ORIGPROB().AsString().contains(QStringLiteral("It jams on page 2")));
    EXPECT_NE(filled->ORIGPROB().AsString().trimmed(), QStringLiteral("It jams on page 2")) << "the IFORM note stamp goes first";
    EXPECT_EQ(filled->PRIORITY_ID().AsInteger(), urgent);
    EXPECT_TRUE(mainData->TakePendingInqData() != nullptr);
}

TEST_P(NewInquiryParts, TheDatabaseChooserSelectsInTheLinkAndTheNewInquiryKeepsItsPath)
{
    const QString dee = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")}, {QStringLiteral("COMPANY"), QStringLiteral("Acme")}}));
    // The link's settings name its default database.
    auto *config = kv::cmlinks::queryInterface<kv::cmlinks::IOrvModuleConfiguration>(links->CMLink());
    ASSERT_NE(config, nullptr);
    const QString group = config->Get_ModuleDataKey().valueOr(QString());
    // The key names the settings group written below, so an empty one would leave the default
    // database nowhere to go.
    ASSERT_FALSE(group.isEmpty());
    QString settings;
    // Reading a group can throw, for instance when there is none to read. The test then starts
    // from empty text.
    try {
        settings = mainData->Settings().GetSettingGroupText(group);
    } catch (const std::exception &) {
        settings.clear();
    }
    // The old text is kept and the new line added after it, so the link's other settings survive.
    // The value is a path in capitals and still has to match /data/archive, the second line of the
    // list.
    setGroup(group, settings + QStringLiteral("\r\nDefaultDatabase=/DATA/ARCHIVE\r\n"));

    std::shared_ptr<SeveralDatabases> several;
    kv::cmlinks::CMLinksServices s;
    s.settings = &mainData->Settings();
    s.registry = registry.get();
    // The factory also keeps the link in a local variable, so the test can read its record of
    // selections later. That variable is declared before severalLinks and so outlives it.
    s.createStandAlone = [this, &several] {
        several = std::make_shared<SeveralDatabases>(std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db));
        return several;
    };
    s.prompter = &prompter;
    s.clock = [this] { return clockNow; };
    kv::cmlinks::TCMLinks severalLinks(s);
    severalLinks.Initialize();
    severalLinks.Login(QStringLiteral("ADMIN"), QString());
    // Set only by the factory, so this shows that the links really did create the wrapper.
    ASSERT_NE(several, nullptr);
    services.links = &severalLinks;

    NewInquiryModel model(services);
    ASSERT_TRUE(model.databaseChooserVisible());
    // The chooser shows the part before the equals sign, or the whole line where there is none.
    EXPECT_EQ(model.databaseNames(), (QStringList{QStringLiteral("Main"), QStringLiteral("Archive"), QStringLiteral("Scratch")}));
    // The default database is chosen in the link when the window opens.
    EXPECT_EQ(model.databaseIndex(), 1);
    // Exactly one selection: opening the window picks the default and does not first select index
    // 0.
    EXPECT_EQ(several->selected, QList<int>{1});
    EXPECT_EQ(model.databaseValue(), QStringLiteral("/data/archive"));
    kv::inquiry::ContactEdits edits;
    edits.name = QStringLiteral("Dee Doe");
    model.SelectContact(dee);
    auto archived = model.Create(edits);
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->DATADIR().AsString(), QStringLiteral("/data/archive"));

    // Another database: the contact area is cleared and the link switches.
    model.selectDatabase(0);
    // A contact id belongs to the database it was found in, so it may not be carried over. With no
    // contact chosen, nothing can be created, and SelectContact has to be called again before each
    // Create below.
    EXPECT_TRUE(model.contactId().isEmpty());
    EXPECT_FALSE(model.createEnabled());
    EXPECT_EQ(several->selected, (QList<int>{1, 0}));
    EXPECT_EQ(model.databaseIndex(), 0);
    EXPECT_EQ(model.databaseValue(), QStringLiteral("/data/main"));
    model.SelectContact(dee);
    auto main = model.Create(edits);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->DATADIR().AsString(), QStringLiteral("/data/main"));

    // A line without a path: the new inquiry keeps no database.
    model.selectDatabase(2);
    EXPECT_EQ(model.databaseValue(), QString());
    model.SelectContact(dee);
    auto scratch = model.Create(edits);
    ASSERT_TRUE(scratch);
    // The field is null, not an empty text, when the chosen line has no path.
    EXPECT_TRUE(scratch->DATADIR().IsNull());
}

TEST_P(NewInquiryParts, InquiryListsSortByDateAndText)
{
    kv::inquiry::InquiryListModel list(kv::inquiry::InquiryListModel::currentColumns());
    const QString dee = QString::number(addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")}}));
    const QDateTime base(QDate(2026, 3, 1), QTime(9, 0));
    // The three start dates are 10 April 2026, 1 March 2026 and 25 January 2025, added in neither
    // date nor text order, so sorting has work to do.
    addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0201")}, {QStringLiteral("ConID"), dee}, {QStringLiteral("FINISHED"), 0},
                {QStringLiteral("SDATE"), base.addDays(40)}, {QStringLiteral("DESCR"), QStringLiteral("beta")}});
    addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0202")}, {QStringLiteral("ConID"), dee}, {QStringLiteral("FINISHED"), 0},
                {QStringLiteral("SDATE"), base}, {QStringLiteral("DESCR"), QStringLiteral("Alpha")}});
    addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0203")}, {QStringLiteral("ConID"), dee}, {QStringLiteral("FINISHED"), 0},
                {QStringLiteral("SDATE"), base.addDays(-400)}, {QStringLiteral("DESCR"), QStringLiteral("gamma")}});
    NewInquiryModel model(services);
    model.SelectContact(dee);
    auto rows = model.currentInquiries();
    list.load(rows.get());
    // Columns are looked up by their full "caption=field" text. A changed caption gives -1, which
    // the two assertions catch before it is used in sort.
    const int started = int(kv::inquiry::InquiryListModel::currentColumns().indexOf(QStringLiteral("Started=SDATE")));
    const int description = int(kv::inquiry::InquiryListModel::currentColumns().indexOf(QStringLiteral("Description=DESCR")));
    ASSERT_GE(started, 0);
    ASSERT_GE(description, 0);
    // Reads the text each cell displays, from top to bottom, so the checks see the rows in the
    // order the operator would.
    auto column = [&list](int c) {
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r)
            out << list.index(r, c).data().toString();
        return out;
    };
    list.sort(started, Qt::AscendingOrder);
    // Read through the description column: gamma is the oldest, from 2025, and beta the newest.
    EXPECT_EQ(column(description), (QStringList{QStringLiteral("gamma"), QStringLiteral("Alpha"), QStringLiteral("beta")}));
    list.sort(description, Qt::AscendingOrder);
    EXPECT_EQ(column(description), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    list.sort(description, Qt::DescendingOrder);
    EXPECT_EQ(column(description), (QStringList{QStringLiteral("gamma"), QStringLiteral("beta"), QStringLiteral("Alpha")}));
}

// The TEST_P bodies run only through an instantiation; without this line they would be compiled
// but not run.
KV_DB_INSTANTIATE(NewInquiryParts);

} // namespace
} // namespace kvtest
