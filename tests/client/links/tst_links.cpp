// Links of inquiries and contacts over the demo help desk on SQLite and
// PostgreSQL: how a link is launched (a document, a program given its
// arguments as a list, a stored e-mail found in the Links or the inbox
// folder), "Link Properties" (rights, fixed types, missing files, Browse,
// OK), the Links dialog's list and the lists' item model, the inquiry and contact tabs, and files
// stored from drops under names nobody else has, also when several
// workstation processes store the same name at once.

#include <rmafixture.h>

#include <clientprogramfixture.h>
#include <testsupport.h>

#include <links/droppedlinks.h>
#include <links/linklists.h>
#include <links/linkprop.h>
#include <links/linkrowsmodel.h>
#include <links/linkservices.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <launcher/recordinglauncher.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

using namespace kv::links;

namespace kvtest {
namespace {

// The parent folder is made first because QFile does not create folders when it opens a file.
// WriteOnly truncates, so a second call with the same path replaces the content; the test that
// drops one file twice depends on that. A failed ASSERT returns from this helper only, and the
// calling test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// A file that cannot be opened reads as an empty array, just like an empty file, so compare the
// result with content that is not empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test its own demo help desk on the engine under test, with a launcher, a prompter and
// dialog callbacks that record or answer instead of opening windows. Tests set up files, rights or
// answers first, then call the link code and look at what was recorded.
class Links : public ::testing::TestWithParam<Engine> {
protected:
    // The order matters: the engine check comes before the demo is built on that engine, the
    // rights and link types are written through the demo's database, and the folders are worked
    // out from services that are already filled in.
    void SetUp() override
    {
        widgetApplication();
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        demo = std::make_unique<RmaDemo>(GetParam());
        ASSERT_TRUE(demo->ready());
        setRights(true, true, true);
        // The services hold plain pointers into the demo and to the launcher. Both members are
        // declared before the services, so they are destroyed after them.
        services.mainData = demo->mainData.get();
        services.prompter = &demo->prompter;
        services.rules = demo->rules.get();
        services.launcher = &launcher;
        services.clock = demo->services.clock;
        services.formatSettings = kv::FormatSettings::us();
        // Stands in for the modal properties dialog. It looks at onDialog when it is called, so a
        // test can set or replace the handler after SetUp; without one it presses OK on the model
        // unchanged, which fails for an empty file name. The count lets tests prove that no dialog
        // was opened.
        services.propDialog = [this](LinkPropModel &model) {
            ++dialogs;
            if (onDialog)
                return onDialog(model);
            return model.Ok();
        };
        services.viewMessage = [this](const MessageViewRequest &request) { viewed.append(request.path); };
        // The folder paths end in a separator, as the tests append bare file names straight to
        // them. Both folders are created here so that a lookup fails only when the file itself is
        // missing.
        folders = linkFolders(services);
        QDir().mkpath(folders.links);
        QDir().mkpath(folders.inbox);
        documentType = addType(QStringLiteral("Document"), 0, {}, {}, QStringLiteral(".pdf"));
        programType = addType(QStringLiteral("Viewer program"), 1, QStringLiteral("/usr/bin/viewer"), QStringLiteral("-view %s"));
        plainProgramType = addType(QStringLiteral("Plain program"), 1, QStringLiteral("/usr/bin/tool"), QStringLiteral("--quiet"));
        mailType = addType(QStringLiteral("Received e-mail"), 2);
        // Kind 7 is one the launch code does not know; the other types use kinds 0 for a document,
        // 1 for a program and 2 for a stored e-mail.
        oddType = addType(QStringLiteral("Odd kind"), 7);
    }

    // Returns the new row's id, or -1 after reporting a failure. EXPECT is used because the ASSERT
    // macros cannot be used in a function that returns a value.
    int addType(const QString &description, int kind, const QString &command = {}, const QString &params = {}, const QString &ext = {})
    {
        auto id = demo->db->insert(QStringLiteral("LINKLAUNCH"), QStringLiteral("LINKLAUNCH_ID"),
                                   {{QStringLiteral("DESCRIPTION"), description},
                                    {QStringLiteral("LINKTYPE"), kind},
                                    {QStringLiteral("LINKCOMMAND"), command},
                                    {QStringLiteral("LINKPARAMS"), params},
                                    {QStringLiteral("DEFAULTEXT"), ext}});
        EXPECT_TRUE(id.ok()) << (id.ok() ? std::string() : id.error().toStdString());
        return id.ok() ? *id : -1;
    }

    // Changes the three link rights in the ADMIN row, then loads that row again and makes it the
    // current user, so that rights are taken from the updated row. Call it before creating the
    // model whose rights are to be checked, as the properties test does.
    void setRights(bool add, bool edit, bool remove)
    {
        auto r = demo->db->execute(QStringLiteral("UPDATE USERS SET SEC_ADD_LINK = :a, SEC_EDIT_LINK = :e, SEC_DEL_LINK = :d WHERE OPERID = 'ADMIN'"),
                                   {{QStringLiteral(":a"), add}, {QStringLiteral(":e"), edit}, {QStringLiteral(":d"), remove}});
        ASSERT_TRUE(r.ok()) << r.error().toStdString();
        auto users = kv::data::SelectObjects(QStringLiteral("Users"), QStringLiteral("OPERID = 'ADMIN'"), QString(), 0);
        ASSERT_FALSE(users.empty());
        demo->mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    }

    // Builds a link record for the demo inquiry and inserts no row itself. Type 0 leaves the type
    // field untouched, which is how a link without a type is made. A positive id makes the record
    // look saved, which decides how the tab deletes it.
    std::shared_ptr<kv::data::ILINKS> link(const QString &fileName, int type, int id = -1)
    {
        auto l = demo->rules->NewLink(demo->inquiry->INQUIRY_ID().AsInteger(), demo->inquiry->ConID().AsString());
        l->LINKFILENAME().SetAsString(fileName);
        if (type != 0)
            l->LINKLAUNCH_ID().SetAsInteger(type);
        if (id > 0)
            l->LINKS_ID().SetAsInteger(id);
        return l;
    }

    // Launches a link with the type loaded from the link's own type id. An exception passes
    // through to the caller before the result is compared, so tests that expect an error can leave
    // expectLaunched at its default.
    void launch(const std::shared_ptr<kv::data::ILINKS> &l, bool expectLaunched = true)
    {
        const bool launched = LaunchLink(services, linkFields(l), loadLinkType(l->LINKLAUNCH_ID().AsInteger()));
        EXPECT_EQ(launched, expectLaunched);
    }

    std::unique_ptr<RmaDemo> demo;
    kv::launch::RecordingLauncher launcher;
    LinkServices services;
    LinkFolders folders;
    int dialogs = 0;
    // While this is empty the dialog callback calls Ok() itself; a test's handler returns true to
    // accept the link and false to cancel.
    std::function<bool(LinkPropModel &)> onDialog;
    QStringList viewed;
    int documentType = -1, programType = -1, plainProgramType = -1, mailType = -1, oddType = -1;
};

// ---- launching ----

TEST_P(Links, ADocumentOpensThroughTheLauncherFoundByItsBareNameOrItsPath)
{
    // Each file lies in one folder only, so the recorded target shows which folder the lookup
    // reached.
    writeFile(folders.links + QStringLiteral("Report.pdf"), "pdf");
    writeFile(folders.inbox + QStringLiteral("Quote.pdf"), "pdf");
    // The name differs from the file in letter case, and the recorded target must still have the
    // spelling found on disk. The next link has no type at all and is opened as a document too;
    // the third gives the full path instead of a bare name.
    launch(link(QStringLiteral("report.PDF"), documentType));
    launch(link(QStringLiteral("Quote.pdf"), 0));
    launch(link(folders.links + QStringLiteral("Report.pdf"), documentType));
    ASSERT_EQ(launcher.records().size(), 3);
    for (const auto &r : launcher.records())
        EXPECT_EQ(r.kind, kv::launch::LaunchRecord::Kind::Document);
    EXPECT_EQ(launcher.records()[0].target, folders.links + QStringLiteral("Report.pdf"));
    EXPECT_EQ(launcher.records()[1].target, folders.inbox + QStringLiteral("Quote.pdf"));
}

TEST_P(Links, AMissingFileOrAFailingLauncherIsToldAndNothingChanges)
{
    // No file of this name is written, so the lookup fails before anything reaches the launcher,
    // and the message has to name the file. The failure line after the launch is reached only if
    // nothing was thrown.
    auto missing = link(QStringLiteral("gone.pdf"), documentType);
    try {
        launch(missing);
        ADD_FAILURE() << "no error";
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("gone.pdf"))) << e.message().toStdString();
    }
    // This file exists, so the only thing that can fail is the launcher, which is told to refuse
    // the next launch. A refused launch must surface as an exception and leave no record.
    writeFile(folders.links + QStringLiteral("here.pdf"), "x");
    launcher.failNext(QStringLiteral("No program is set up for this kind of file."));
    EXPECT_THROW(launch(link(QStringLiteral("here.pdf"), documentType)), kv::Exception);
    EXPECT_TRUE(launcher.records().isEmpty());
    EXPECT_EQ(missing->LINKFILENAME().AsString(), QStringLiteral("gone.pdf"));
}

TEST_P(Links, ALinkWithoutFileAndWithoutProgramAsksForItsProperties)
{
    // A type alone is not enough: with a document type but no file name the result is the same.
    // The fixture's dialog answers with Ok(), which refuses an empty file name, so both calls
    // return false.
    launch(link(QString(), 0), false);
    launch(link(QString(), documentType), false);
    EXPECT_TRUE(launcher.records().isEmpty());
}

TEST(LinkProgramArguments, ParametersAreSplitOnceAndTheFileNameIsNeverParsed)
{
    struct Case {
        QString params, fileName;
        QStringList arguments;
    };
    // The parameters are split first and %s is filled in afterwards. In the first case /p "%s"
    // splits into /p and %s, and the name a b.txt then replaces %s as one argument, blank
    // included. In the second a quote inside the name stays a plain character. Without %s the file
    // name is dropped, and empty parameters give an empty list.
    const QList<Case> cases = {
        {QStringLiteral("/p \"%s\""), QStringLiteral("a b.txt"), {QStringLiteral("/p"), QStringLiteral("a b.txt")}},
        {QStringLiteral("--file=%s --ro"), QStringLiteral("x\" y"), {QStringLiteral("--file=x\" y"), QStringLiteral("--ro")}},
        {QStringLiteral("-q"), QStringLiteral("ignored"), {QStringLiteral("-q")}},
        {QString(), QStringLiteral("ignored"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(programArguments(c.params, c.fileName), c.arguments) << c.params.toStdString();
}

TEST_P(Links, AProgramGetsItsSwitchesAndTheFileNameAsSeparateArgumentsNeverThroughAShell)
{
    struct Case {
        QString fileName;
    };
    // The names hold blanks, shell characters, quotes, a leading dash and a literal %s, and each
    // has to arrive unchanged as the second argument. The last one also shows that a %s inside the
    // name is not filled in again. None of these files is created, so a program link starts
    // without its file being looked for.
    const QList<Case> cases = {{QStringLiteral("plain.txt")},
                               {QStringLiteral("name with blanks.txt")},
                               {QStringLiteral("x; rm -rf ~")},
                               {QStringLiteral("$(touch /tmp/owned) `id` \"q\" 'q'")},
                               {QStringLiteral("-rf")},
                               {QStringLiteral("C:\\Shared\\%s %d.txt")}};
    for (const Case &c : cases) {
        launcher.failNext(QString()); // no failure queued: reset
        launch(link(c.fileName, programType));
        ASSERT_FALSE(launcher.records().isEmpty());
        const auto &r = launcher.records().back();
        EXPECT_EQ(r.kind, kv::launch::LaunchRecord::Kind::Program);
        EXPECT_EQ(r.target, QStringLiteral("/usr/bin/viewer"));
        EXPECT_EQ(r.arguments, QStringList({QStringLiteral("-view"), c.fileName})) << c.fileName.toStdString();
    }
    // This type's parameters have no %s, so the program gets its switch and no file name.
    launch(link(QStringLiteral("ignored.txt"), plainProgramType));
    EXPECT_EQ(launcher.records().back().target, QStringLiteral("/usr/bin/tool"));
    EXPECT_EQ(launcher.records().back().arguments, QStringList({QStringLiteral("--quiet")}));
}

TEST_P(Links, AStoredMessageIsFoundInTheLinksFolderThenInTheInboxFolder)
{
    writeFile(folders.inbox + QStringLiteral("in-inbox.KVE"), "Subject: a\r\n\r\nbody");
    writeFile(folders.links + QStringLiteral("moved.KVE"), "Subject: b\r\n\r\nbody");
    // The record holds a full Windows path that does not exist here. Only its last part,
    // in-inbox.KVE, is used for the search, which finds it in the inbox folder.
    launch(link(QStringLiteral("C:\\Kelvaro\\PostOfficeBoxes\\In\\in-inbox.KVE"), mailType));
    launch(link(QStringLiteral("moved.KVE"), mailType));
    EXPECT_EQ(viewed, QStringList({folders.inbox + QStringLiteral("in-inbox.KVE"), folders.links + QStringLiteral("moved.KVE")}));
    try {
        // The folders in front of the name are dropped as well, so the message speaks of
        // missing.KVE alone. It quotes the links folder as written in the settings, not the
        // resolved path the lookup uses.
        launch(link(QStringLiteral("..\\..\\etc\\missing.KVE"), mailType));
        ADD_FAILURE() << "no error";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to locate the missing.KVE E-Mail in the links folder %1").arg(folders.linksSetting));
    }
    // Still the two messages from before: the failed lookup did not open the viewer.
    EXPECT_EQ(viewed.size(), 2);
}

TEST_P(Links, AnUnknownKindIsRefused)
{
    // The type row exists and loads, so the refusal comes from its kind. The text is compared
    // exactly, including the two blanks after the full stop.
    try {
        launch(link(QStringLiteral("x.txt"), oddType));
        ADD_FAILURE() << "no error";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown link type.  Unable to launch"));
    }
    EXPECT_TRUE(launcher.records().isEmpty());
}

// ---- Link Properties ----

TEST_P(Links, PropertiesFollowTheRightsAndKeepFixedTypes)
{
    LinkPropModel fresh(services);
    fresh.SetInquiryLink(link(QString(), 0));
    EXPECT_TRUE(fresh.TypeEnabled());
    EXPECT_EQ(fresh.TypeIndex(), 0); // no type yet: the first
    EXPECT_TRUE(fresh.FileEnabled());

    // The id makes this link count as saved. With its e-mail type that fixes the type, while the
    // file name can still be edited.
    LinkPropModel mail(services);
    mail.SetInquiryLink(link(QStringLiteral("m.KVE"), mailType, 5));
    EXPECT_FALSE(mail.TypeEnabled());
    EXPECT_TRUE(mail.FileEnabled());
    EXPECT_EQ(mail.Types()[mail.TypeIndex()].id, mailType);

    // Takes away all three rights before the next model is made. Even a new link then has every
    // field locked and OK disabled.
    setRights(false, false, false);
    LinkPropModel refused(services);
    refused.SetInquiryLink(link(QString(), 0));
    EXPECT_FALSE(refused.TypeEnabled());
    EXPECT_FALSE(refused.DescriptionEnabled());
    EXPECT_FALSE(refused.FileEnabled());
    EXPECT_FALSE(refused.BrowseEnabled());
    EXPECT_FALSE(refused.OkEnabled());

    LinkPropModel shown(services);
    shown.SetInquiryLink(link(QStringLiteral("a.txt"), documentType, 9));
    // Read-only mode removes the OK button instead of just disabling it, so the remaining button
    // is called Close, there being nothing to cancel.
    shown.SetReadOnly(true);
    EXPECT_FALSE(shown.OkVisible());
    EXPECT_EQ(shown.CancelCaption(), QStringLiteral("Close"));
}

TEST_P(Links, AMissingFileIsMarkedAndABareNameInTheInboxIsNot)
{
    writeFile(folders.inbox + QStringLiteral("present.txt"), "x");
    LinkPropModel m(services);
    // A bare name counts as present when the inbox folder has it, although the links folder does
    // not. A name with a path is checked at that path.
    m.SetInquiryLink(link(QStringLiteral("present.txt"), documentType));
    EXPECT_FALSE(m.FileMissing());
    m.SetFileName(QStringLiteral("absent.txt"));
    EXPECT_TRUE(m.FileMissing());
    m.SetFileName(folders.inbox + QStringLiteral("present.txt"));
    EXPECT_FALSE(m.FileMissing());
    m.SetFileName(QStringLiteral("/no/such/folder/file.txt"));
    EXPECT_TRUE(m.FileMissing());
    // An empty name is not marked as missing; it is OK that refuses it.
    m.SetFileName(QString());
    EXPECT_FALSE(m.FileMissing());
}

TEST_P(Links, BrowseEntersAFileOfTheInboxByItsNameAndAnyOtherByItsPath)
{
    writeFile(folders.inbox + QStringLiteral("in.txt"), "x");
    QTemporaryDir other;
    writeFile(other.filePath(QStringLiteral("out.txt")), "x");
    LinkPropModel m(services);
    m.SetInquiryLink(link(QStringLiteral("start.txt"), documentType));
    // The prompter's queued text plays the file the user picks. A pick inside the inbox is
    // shortened to in.txt, which the lookup finds again by its bare name; the pick from the other
    // folder keeps its full path, since a bare name would not lead back to it.
    demo->prompter.answerText(folders.inbox + QStringLiteral("in.txt"));
    ASSERT_TRUE(m.Browse());
    EXPECT_EQ(m.FileName(), QStringLiteral("in.txt"));
    demo->prompter.answerText(other.filePath(QStringLiteral("out.txt")));
    ASSERT_TRUE(m.Browse());
    EXPECT_EQ(m.FileName(), other.filePath(QStringLiteral("out.txt")));
    // No text means the user cancelled. The file name then stays as it was, and the next browse
    // starts from it.
    demo->prompter.answerText(std::nullopt);
    EXPECT_FALSE(m.Browse());
    EXPECT_EQ(m.BrowseStart(), other.filePath(QStringLiteral("out.txt")));
}

TEST_P(Links, OkRefusesAnEmptyFileNameAndOtherwiseFillsTheRecord)
{
    // The model works on this same record, so the checks at the end read what OK wrote into it.
    // The first Ok() is refused and the model can still be corrected and confirmed.
    auto l = link(QString(), 0);
    LinkPropModel m(services);
    m.SetInquiryLink(l);
    EXPECT_FALSE(m.Ok());
    EXPECT_TRUE(demo->prompter.texts().contains(QStringLiteral("A link requires a filename")));
    m.SetFileName(QStringLiteral("notes.txt"));
    // The model selects a type by its position in the list, so the position is searched for by id.
    // If the type were not listed, the index would stay -1 and the later check on the type id
    // would fail.
    int index = -1;
    for (int i = 0; i < m.Types().size(); ++i)
        if (m.Types()[i].id == programType)
            index = i;
    m.SetTypeIndex(index);
    ASSERT_TRUE(m.Ok());
    EXPECT_EQ(l->LINKLAUNCH_ID().AsInteger(), programType);
    EXPECT_EQ(l->LINKFILENAME().AsString(), QStringLiteral("notes.txt"));
    EXPECT_TRUE(l->LINKS_DESCRIPTION().AsString().isEmpty());
}

// ---- lists and tabs ----

TEST(LinkFilter, TheFilterValuesPassTheirTypes)
{
    struct Case {
        QString filter;
        int type;
        bool passes;
    };
    // A star passes any type here, and the tilde passes 12 but not 1 or 9. A single number or a
    // comma-separated list passes the types it names, so 2,3 rejects 12. In 2,x,4 the entry x is
    // no number and counts as -1, which is why type -1 passes.
    const Case cases[] = {{QStringLiteral("*"), 0, true},  {QStringLiteral("~"), 12, true}, {QStringLiteral("~"), 9, false},
                          {QStringLiteral("~"), 1, false}, {QStringLiteral("1"), 1, true},  {QStringLiteral("1"), 3, false},
                          {QStringLiteral("2,3,4,5,6,7,8,9"), 3, true}, {QStringLiteral("2,x,4"), -1, true},
                          {QStringLiteral("2,3"), 12, false}};
    for (const Case &c : cases)
        EXPECT_EQ(passesFilter(c.filter, c.type), c.passes) << c.filter.toStdString() << " " << c.type;
}

TEST_P(Links, TheInquiryTabAddsAndDeletesLinksInTheWindowsLists)
{
    auto list = std::make_shared<kv::data::IInterfaceList>();
    auto deleted = std::make_shared<kv::data::IInterfaceList>();
    // The id 77 marks this link as saved, which later sends it to the deleted list. The tab works
    // directly on the lists it is given, so the test can check both from outside.
    auto saved = link(QStringLiteral("old.txt"), documentType, 77);
    list->push_back(saved);
    InqLinksTabModel tab(services);
    tab.SetInquiry(demo->inquiry);
    tab.SetDeletedLinks(deleted);
    tab.SetLinks(list);
    ASSERT_EQ(tab.RowCount(), 1);
    EXPECT_EQ(tab.Cell(0, 1), QStringLiteral("Document"));

    onDialog = [](LinkPropModel &m) {
        m.SetFileName(QStringLiteral("new.txt"));
        m.SetDescription(QStringLiteral("a new one"));
        return m.Ok();
    };
    // New() runs the dialog handler above and returns the row of the added link, which is why the
    // cells are read through that row and not through a fixed position.
    const int row = tab.New();
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ(tab.Cell(row, 0), QStringLiteral("a new one"));
    EXPECT_EQ(tab.Cell(row, 2), QStringLiteral("ADMIN"));

    // An unsaved link just leaves the list; a saved one goes to the deleted list.
    demo->prompter.answer(kv::prompt::Answer::Yes);
    ASSERT_TRUE(tab.Delete(row));
    EXPECT_EQ(list->size(), 1u);
    EXPECT_TRUE(deleted->empty());
    // The question is asked before anything changes, so the answer No leaves the saved link in the
    // list. It is row 0 again, as the unsaved one has gone.
    demo->prompter.answer(kv::prompt::Answer::No);
    EXPECT_FALSE(tab.Delete(0));
    demo->prompter.answer(kv::prompt::Answer::Yes);
    ASSERT_TRUE(tab.Delete(0));
    EXPECT_TRUE(list->empty());
    ASSERT_EQ(deleted->size(), 1u);
    EXPECT_TRUE(demo->prompter.texts().contains(QStringLiteral("Are you sure you want to delete the selected Link?")));
}

TEST_P(Links, TheFilterShowsOnlyOtherFilesAndAnotherInquirysLinkCannotBeChanged)
{
    auto list = std::make_shared<kv::data::IInterfaceList>();
    // The links are made without a type and then given the plain type ids 1, 3 and 12, because the
    // filter compares type ids. Of these only 12 passes the filter chosen below.
    for (int type : {1, 3, 12})
        list->push_back(link(QStringLiteral("f%1.txt").arg(type), 0));
    kv::data::As<kv::data::ILINKS>((*list)[0])->LINKLAUNCH_ID().SetAsInteger(1);
    kv::data::As<kv::data::ILINKS>((*list)[1])->LINKLAUNCH_ID().SetAsInteger(3);
    kv::data::As<kv::data::ILINKS>((*list)[2])->LINKLAUNCH_ID().SetAsInteger(12);
    InqLinksTabModel tab(services);
    tab.SetInquiry(demo->inquiry);
    tab.SetLinks(list);
    tab.SetFilterIndex(3);
    ASSERT_EQ(tab.RowCount(), 1);
    EXPECT_EQ(tab.Cell(0, 0), QString());
    EXPECT_EQ(kv::data::As<kv::data::ILINKS>(tab.RowAt(0)->link)->LINKFILENAME().AsString(), QStringLiteral("f12.txt"));

    // The contact view lists the contact's links of other inquiries too.
    ASSERT_FALSE(demo->inquiry->ConID().AsString().isEmpty());
    // This link belongs to the same contact but to an inquiry number far above the demo's. It
    // exists only in the database and not in the list handed to the tab, so it can appear only if
    // the contact view reads the stored links.
    auto other = demo->db->insert(QStringLiteral("LINKS"), QStringLiteral("LINKS_ID"),
                                  {{QStringLiteral("INQUIRY_ID"), demo->inquiry->INQUIRY_ID().AsInteger() + 100000},
                                   {QStringLiteral("ConID"), demo->inquiry->ConID().AsString()},
                                   {QStringLiteral("LINKFILENAME"), QStringLiteral("elsewhere.txt")},
                                   {QStringLiteral("LINKLAUNCH_ID"), 12}});
    ASSERT_TRUE(other.ok()) << other.error().toStdString();
    tab.SetFilterIndex(0);
    tab.SetContactView(true);
    int row = -1;
    // Searches by file name, because the contact view may hold other rows and their order is not
    // fixed here.
    for (int i = 0; i < tab.RowCount(); ++i)
        if (kv::data::As<kv::data::ILINKS>(tab.RowAt(i)->link)->LINKFILENAME().AsString() == QLatin1String("elsewhere.txt"))
            row = i;
    ASSERT_GE(row, 0);
    tab.SetFocusedRow(row);
    // Another inquiry's link may be opened but not edited or deleted from here. New is off as well
    // in the contact view until read-only mode is switched off explicitly.
    EXPECT_TRUE(tab.LaunchEnabled());
    EXPECT_FALSE(tab.PropertiesEnabled());
    EXPECT_FALSE(tab.DeleteEnabled());
    EXPECT_FALSE(tab.NewEnabled());
    tab.SetReadOnly(false);
    EXPECT_TRUE(tab.NewEnabled());
}

TEST_P(Links, TheTypeColumnSortsLinksWithoutATypeFirst)
{
    auto list = std::make_shared<kv::data::IInterfaceList>();
    // The types are mixed on purpose. The e-mail type was added after the viewer program, yet
    // Received e-mail must sort before Viewer program, so the order comes from the text shown and
    // not from the order in which the types were added.
    for (int type : {programType, 0, documentType, 0, mailType})
        list->push_back(link(QStringLiteral("f.txt"), type));
    InqLinksTabModel tab(services);
    tab.SetInquiry(demo->inquiry);
    tab.SetLinks(list);
    tab.TitleClick(1);
    QStringList types;
    for (int r = 0; r < tab.RowCount(); ++r)
        types << tab.Cell(r, 1);
    EXPECT_EQ(types, QStringList({QStringLiteral("Unknown External Link"), QStringLiteral("Unknown External Link"),
                                  QStringLiteral("Document"), QStringLiteral("Received e-mail"), QStringLiteral("Viewer program")}));
    // A second click on the same title reverses the order, which moves the links without a type to
    // the end.
    tab.TitleClick(1);
    EXPECT_EQ(tab.Cell(0, 1), QStringLiteral("Viewer program"));
    EXPECT_EQ(tab.Cell(4, 1), QStringLiteral("Unknown External Link"));
}

TEST_P(Links, TheLinksDialogListsTheInquirysOrTheContactsLinks)
{
    const int inquiryId = demo->inquiry->INQUIRY_ID().AsInteger();
    const QString conId = demo->inquiry->ConID().AsString();
    for (int i = 0; i < 2; ++i) {
        auto r = demo->db->insert(QStringLiteral("LINKS"), QStringLiteral("LINKS_ID"),
                                  {{QStringLiteral("INQUIRY_ID"), inquiryId},
                                   {QStringLiteral("ConID"), conId},
                                   {QStringLiteral("LINKS_DESCRIPTION"), QStringLiteral("link %1").arg(i)},
                                   {QStringLiteral("LINKFILENAME"), QStringLiteral("f.txt")},
                                   {QStringLiteral("LINKLAUNCH_ID"), documentType}});
        ASSERT_TRUE(r.ok());
    }
    LinksDialogModel dialog(services);
    dialog.SetInquiry(demo->inquiry);
    const int own = dialog.RowCount();
    // The demo inquiry may already have links of its own, so the counts are checked as lower
    // bounds.
    ASSERT_GE(own, 2);
    EXPECT_EQ(dialog.Cell(0, 0), QStringLiteral("Document"));
    // The first click sorts the descriptions upwards and the second downwards, which puts link 1
    // ahead of link 0.
    dialog.TitleClick(1);
    dialog.TitleClick(1);
    EXPECT_EQ(dialog.Cell(0, 1), QStringLiteral("link 1"));
    dialog.SetForContact(true);
    EXPECT_GE(dialog.RowCount(), own);
    // The dialog must open the link for viewing only. The check inside the handler runs only if
    // the handler is called, so the dialog count is compared as well.
    onDialog = [](LinkPropModel &m) {
        EXPECT_TRUE(m.ReadOnly());
        return false;
    };
    dialog.Properties(0);
    EXPECT_EQ(dialogs, 1);

    // The dialog is still in contact mode, and with no contact id the list must be empty rather
    // than show links that belong to nobody.
    demo->inquiry->ConID().Clear();
    dialog.SetInquiry(demo->inquiry);
    EXPECT_EQ(dialog.RowCount(), 0);
}

TEST_P(Links, TheContactTabSavesAndDeletesAtOnce)
{
    ContactLinksTabModel tab(services);
    onDialog = [](LinkPropModel &m) {
        m.SetFileName(QStringLiteral("contract.pdf"));
        return m.Ok();
    };
    // Contact links keep numeric contact ids; any other id has none and gets none.
    tab.SetContactId(QStringLiteral("7' OR '1'='1"));
    EXPECT_EQ(tab.RowCount(), 0);
    // New() gives up before the dialog is shown, so the user does not fill in a link that could
    // not be saved.
    EXPECT_FALSE(tab.New());
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM CONLINKS")), 0);
    tab.SetContactId(QStringLiteral("7"));
    ASSERT_TRUE(tab.New());
    ASSERT_EQ(tab.RowCount(), 1);
    // The row is in the database as soon as New() returns, without a separate save as on the
    // inquiry tab. Delete() below removes it just as directly.
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM CONLINKS WHERE CONTACTS_ID = 7")), 1);
    EXPECT_EQ(tab.Cell(0, 3), QStringLiteral("ADMIN"));
    demo->prompter.answer(kv::prompt::Answer::Yes);
    ASSERT_TRUE(tab.Delete(0));
    EXPECT_EQ(tab.RowCount(), 0);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM CONLINKS")), 0);
}

// ---- drops ----

TEST_P(Links, TheSameFileDroppedTwiceIsStoredTwiceUnderItsNameAndWithOne)
{
    QTemporaryDir source;
    const QString file = source.filePath(QStringLiteral("Report.final.pdf"));
    writeFile(file, "first");
    // Without contents in the item, the data is read from the file the name points to.
    auto a = StoreDroppedItem(folders.links, {file, std::nullopt});
    ASSERT_TRUE(a.ok()) << a.error().toStdString();
    // The source is overwritten between the two drops, so the contents show that the second drop
    // made a new copy and left the first alone.
    writeFile(file, "second");
    auto b = StoreDroppedItem(folders.links, {file, std::nullopt});
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(*a, folders.links + QStringLiteral("Report.final.pdf"));
    // The number goes before the last extension only: Report.final.pdf becomes Report.final1.pdf,
    // and the file keeps its type.
    EXPECT_EQ(*b, folders.links + QStringLiteral("Report.final1.pdf"));
    EXPECT_EQ(readFile(*a), "first");
    EXPECT_EQ(readFile(*b), "second");
}

TEST_P(Links, HostileNamesStayInsideTheLinksFolder)
{
    // Covers climbing paths with either kind of slash, the parent folder itself, a control
    // character and a text direction mark, a device name reserved on Windows, and no name at all.
    // Each must still be stored, under some name directly in the links folder, with its data
    // intact.
    const QStringList names = {QStringLiteral("../../escape.txt"), QStringLiteral("..\\..\\win.txt"), QStringLiteral(".."),
                               QStringLiteral("bad\x01name\u202Etxt.exe"), QStringLiteral("CON"), QString()};
    for (const QString &name : names) {
        auto stored = StoreDroppedItem(folders.links, {name, QByteArray("data")});
        ASSERT_TRUE(stored.ok()) << name.toStdString() << ": " << stored.error().toStdString();
        EXPECT_EQ(QFileInfo(*stored).absolutePath() + QLatin1Char('/'), QDir(folders.links).absolutePath() + QLatin1Char('/'))
            << stored->toStdString();
        EXPECT_EQ(readFile(*stored), "data");
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(folders.links).absoluteFilePath(QStringLiteral("../escape.txt"))));
}

TEST_P(Links, TwoWorkstationsStoringTheSameNameAtOnceGetTwoFiles)
{
    constexpr int writers = 8;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes only its own element and no lock is
    // needed. An element left empty means that store failed, which is checked after the join.
    std::vector<QString> paths(writers);
    for (int i = 0; i < writers; ++i)
        threads.emplace_back([&, i] {
            // Each writer stores its own number, so reading the files back also shows whether one
            // writer overwrote another.
            auto stored = StoreDroppedItem(folders.links, {QStringLiteral("Same.txt"), QByteArray::number(i)});
            if (stored)
                paths[size_t(i)] = *stored;
        });
    for (auto &t : threads)
        t.join();
    QSet<QString> distinct;
    for (int i = 0; i < writers; ++i) {
        ASSERT_FALSE(paths[size_t(i)].isEmpty());
        distinct.insert(paths[size_t(i)]);
        EXPECT_EQ(readFile(paths[size_t(i)]), QByteArray::number(i));
    }
    EXPECT_EQ(distinct.size(), writers);
}

TEST(LinkStore, WorkstationProcessesStoringTheSameNameAtOnceGetAFileEach)
{
    QTemporaryDir folder;
    constexpr int workstations = 6;
    std::vector<std::unique_ptr<QProcess>> processes;
    // All processes are started before the first wait, so that they overlap. Threads share one
    // process, so this checks that unique names do not depend on state kept in memory.
    for (int i = 0; i < workstations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(KVTEST_STOREDROP), {folder.path(), QStringLiteral("Shared name.txt"), QStringLiteral("from %1").arg(i)});
        processes.push_back(std::move(p));
    }
    QSet<QString> paths;
    for (int i = 0; i < workstations; ++i) {
        QProcess &p = *processes[size_t(i)];
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The program prints the stored path with a line end, which has to be trimmed before the
        // path is used.
        const QString path = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        EXPECT_EQ(readFile(path), QStringLiteral("from %1").arg(i).toUtf8()) << path.toStdString();
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), workstations);
    // The folder holds exactly one file for each process, so no leftovers remain from names that
    // were tried and found taken.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), workstations);
}

TEST_P(Links, WithoutAKnownLinksFolderADropIsRefusedWithAMessageAndStoresNothing)
{
    try { // a help desk may have no Links group at all
        demo->mainData->Settings().SetSetting(QStringLiteral("Links"), QStringLiteral("MainDir"), QString());
    } catch (const std::exception &) {
    }
    // The server path is emptied along with the setting, so that no links folder can be worked out
    // from either.
    demo->mainData->Settings().ForceServerPath(QString());
    QTemporaryDir source;
    writeFile(source.filePath(QStringLiteral("a.txt")), "a");
    auto list = std::make_shared<kv::data::IInterfaceList>();
    InqLinksTabModel tab(services);
    tab.SetInquiry(demo->inquiry);
    tab.SetLinks(list);
    EXPECT_EQ(tab.StoreDroppedItems({{source.filePath(QStringLiteral("a.txt")), std::nullopt}}), 0);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(dialogs, 0);
    ASSERT_FALSE(demo->prompter.prompts().isEmpty());
    EXPECT_EQ(demo->prompter.prompts().back().kind, kv::prompt::Kind::Error);
    // With an empty folder a relative path could end up in the working directory, so this checks
    // that nothing was written there.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Links/a.txt")));
}

TEST_P(Links, ADropOfThreeFilesWithTheSecondCancelledLeavesTwoLinksAndThreeCopies)
{
    QTemporaryDir source;
    QList<QUrl> urls;
    // Each file contains its own name, so a copy can be matched to its source.
    for (const char *name : {"one.pdf", "two.txt", "three.bin"}) {
        writeFile(source.filePath(QLatin1String(name)), name);
        urls << QUrl::fromLocalFile(source.filePath(QLatin1String(name)));
    }
    QMimeData data;
    data.setUrls(urls);
    // The drop carries a mail message beside the three files. ReadDrop puts it first, with its
    // contents held in memory, which makes four items in all.
    data.setData(QStringLiteral("message/rfc822"), "Subject: hello\r\n\r\nbody\r\n");
    ASSERT_TRUE(CanAcceptDrop(data));
    const auto items = ReadDrop(data);
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[0].contents.has_value());

    auto list = std::make_shared<kv::data::IInterfaceList>();
    InqLinksTabModel tab(services);
    tab.SetInquiry(demo->inquiry);
    tab.SetLinks(list);
    QStringList shown;
    // The name is noted before the answer, so the size is the number of the current dialog. The
    // third one, for two.txt, is cancelled. The file field is locked because the copy has already
    // been stored when the dialog opens.
    onDialog = [&](LinkPropModel &m) {
        shown << QFileInfo(m.FileName()).fileName();
        EXPECT_FALSE(m.FileEnabled());
        return shown.size() != 3 && m.Ok();
    };
    // Four items less the one cancelled give three links. Cancelling drops only the link: the copy
    // of two.txt stays in the folder, as the loop below checks.
    EXPECT_EQ(tab.StoreDroppedItems(items), 3);
    EXPECT_EQ(shown, QStringList({QStringLiteral("Message.eml"), QStringLiteral("one.pdf"), QStringLiteral("two.txt"),
                                  QStringLiteral("three.bin")}));
    EXPECT_EQ(list->size(), 3u);
    EXPECT_EQ(tab.RowCount(), 3);
    for (const char *name : {"Message.eml", "one.pdf", "two.txt", "three.bin"})
        EXPECT_TRUE(QFileInfo::exists(folders.links + QLatin1String(name))) << name;
    EXPECT_EQ(readFile(folders.links + QStringLiteral("one.pdf")), "one.pdf");
}

// The list's rows as an item model by role: texts as the list holds them,
// the missing type, the sorted column, and an empty list.
TEST_P(Links, TheRowsModelShowsTheListsRowsByRole)
{
    LinkRowsModel rows(InqLinksTabModel::ColumnTitles());
    // The tester watches the model from its empty state on and aborts on any breach of the item
    // model rules, so the reloads below are checked as well.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(rows.rowCount(), 0) << "no list, no rows";
    ASSERT_EQ(rows.columnCount(), 4);
    EXPECT_EQ(rows.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Description"));
    EXPECT_EQ(rows.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Date"));

    auto list = std::make_shared<kv::data::IInterfaceList>();
    for (int type : {documentType, 0})
        list->push_back(link(QStringLiteral("f.txt"), type));
    InqLinksTabModel tab(services);
    tab.SetInquiry(demo->inquiry);
    tab.SetLinks(list);
    // From here on the model knows the tab, and later calls of reload() without an argument read
    // the same one again. It has to be called after each change to the tab, such as a new sort
    // order.
    rows.reload(&tab);
    ASSERT_EQ(rows.rowCount(), 2);
    struct Expect {
        int row;
        bool hasType;
    };
    // Row 0 has the document type and row 1 has none, following the order in which the list was
    // filled. HasType describes the whole row, so it can be asked for at any column.
    for (const Expect &e : {Expect{0, true}, Expect{1, false}}) {
        SCOPED_TRACE(e.row);
        for (int c = 0; c < rows.columnCount(); ++c)
            EXPECT_EQ(rows.index(e.row, c).data().toString(), tab.Cell(e.row, c));
        EXPECT_EQ(rows.index(e.row, 2).data(int(LinkRowRole::HasType)).toBool(), e.hasType);
        EXPECT_EQ(rows.index(e.row, 0).data(int(LinkRowRole::Date)).toDateTime(), tab.RowAt(e.row)->date);
        EXPECT_FALSE(rows.index(e.row, 1).data(int(LinkRowRole::Sorted)).toBool());
    }

    // Sorted by type (links without one first), then reversed.
    tab.TitleClick(1);
    rows.reload();
    EXPECT_EQ(rows.index(0, 1).data().toString(), QStringLiteral("Unknown External Link"));
    EXPECT_FALSE(rows.index(0, 1).data(int(LinkRowRole::HasType)).toBool());
    EXPECT_TRUE(rows.headerData(1, Qt::Horizontal, int(LinkRowRole::Sorted)).toBool());
    EXPECT_FALSE(rows.headerData(0, Qt::Horizontal, int(LinkRowRole::Sorted)).toBool());
    EXPECT_FALSE(rows.index(0, 1).data(int(LinkRowRole::Descending)).toBool());
    tab.TitleClick(1);
    rows.reload();
    EXPECT_EQ(rows.index(0, 1).data().toString(), QStringLiteral("Document"));
    // Descending is reported only in the sorted column: column 1 says yes, while column 0 of the
    // same row says no.
    EXPECT_TRUE(rows.index(1, 1).data(int(LinkRowRole::Descending)).toBool());
    EXPECT_FALSE(rows.index(1, 0).data(int(LinkRowRole::Descending)).toBool());

    // A null list detaches the model from the tab and empties it, and an index asked for
    // afterwards is invalid.
    rows.reload(nullptr);
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_FALSE(rows.index(0, 0).isValid());
}

// Runs each test of the Links fixture once on SQLite and once on PostgreSQL. The plain tests for
// arguments, filters and the process store use no database and run once.
INSTANTIATE_TEST_SUITE_P(Engines, Links, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
