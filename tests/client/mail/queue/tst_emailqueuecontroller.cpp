// The E-mail page's controller over real databases and real folders: the
// Inbox from the view with the new-mail sound, the Sent listing from the
// table, the Outbox from the files with the enabling of the commands, the
// flag commands on the focused row, and the sound and folder settings.
#include <backend/emailpostoffice.h>
#include <queue/emailqueuecontroller.h>
#include <queue/inboxsound.h>

#include <grid/cellrenderregistry.h>
#include <grid/viewcellrender.h>
#include <grid/gridsupport.h>

#include <dbfixture.h>
#include <launcher/recordinglauncher.h>
#include <newdb/newdatabase.h>
#include <registry/iniregistry.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::mail;

namespace {

// The controller gets this day through its today callback, so the day cut-offs give the same rows
// whenever the tests run.
const QDate kToday(2026, 3, 10);

// Each test gets a schema and four mail folders of its own. The controller's callbacks only count,
// so a test can tell how often the sound or the tab caption was asked for.
class EmailQueue : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp. Without this
        // check the code below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The registry outlives a single test, so it is emptied first and each test starts with
        // the same standard set.
        kv::grid::ClearCellRenderRegistry();
        kv::grid::RegisterStandardCellRenders();
        kv::newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("first-Password-1");
        auto created = kv::newdb::createSchema(*db, o);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        // The names must match the folders context() hands to the controller.
        for (const char *sub : {"In", "Out", "Sent", "Deleted"})
            QDir(root.path()).mkpath(QLatin1String(sub));
    }
    void addMail(int id, int flag = 1)
    {
        // The received time is 9:00 less one minute per id, so message 4 arrived at 8:56. Larger
        // keys therefore carry older dates, which keeps key order and date order apart.
        exec(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG, SUBJECT, EMAILFROM, DATERECEIVED) "
                            "VALUES (:id, :file, :flag, :subject, 'someone@example.org', :received)"),
             {{QStringLiteral(":id"), id},
              {QStringLiteral(":file"), QStringLiteral("m%1.kve").arg(id)},
              {QStringLiteral(":flag"), flag},
              {QStringLiteral(":subject"), QStringLiteral("Message %1").arg(id)},
              {QStringLiteral(":received"), QDateTime(kToday, QTime(9, 0)).addSecs(-60LL * id)}});
    }
    // Both rights are granted, so what the tests see enabled depends on the selection and not on
    // missing permission. The callbacks hold a pointer to the fixture, so a controller made from
    // this context must not outlive the test.
    EmailQueueContext context(bool supervisor = true)
    {
        EmailQueueContext c;
        c.connection = db;
        const QString r = root.path() + QLatin1Char('/');
        c.folders = {r + QStringLiteral("In/"), r + QStringLiteral("Out/"), r + QStringLiteral("Sent/"),
                     r + QStringLiteral("Deleted/")};
        c.supervisor = supervisor;
        c.mayDelete = true;
        c.mayManage = true;
        c.newMail = [this] { ++sounds; };
        c.updateTabCaption = [this] { ++captions; };
        c.today = [] { return kToday; };
        return c;
    }
    QTemporaryDir root;
    int sounds = 0;
    int captions = 0;
};

} // namespace

// What counts is the largest key listed so far, not the number of rows. The first listing after a
// switch to the Inbox only records it.
TEST_P(EmailQueue, InboxPlaysTheSoundOnlyForALargerKeyAfterTheFirstListing)
{
    addMail(1);
    addMail(2);
    EmailQueueController c(context());
    ASSERT_TRUE(c.switchFolder(MailFolder::Inbox).ok());
    EXPECT_EQ(c.rowCount(), 2);
    EXPECT_EQ(sounds, 0) << "the first listing only marks what is there";
    EXPECT_EQ(captions, 1);
    addMail(3);
    ASSERT_TRUE(c.refresh().ok());
    EXPECT_EQ(sounds, 1);
    // Key 3 is already known, so listing it again stays silent.
    ASSERT_TRUE(c.refresh().ok());
    EXPECT_EQ(sounds, 1);
    exec(QStringLiteral("DELETE FROM EMAILINBOX WHERE EMAILINBOX_ID = 3"));
    ASSERT_TRUE(c.refresh().ok());
    EXPECT_EQ(sounds, 1) << "deleting rows never plays it";
    EXPECT_EQ(c.rowCount(), 2);
    // Another folder and back: the first listing again.
    addMail(4);
    ASSERT_TRUE(c.switchFolder(MailFolder::Outbox).ok());
    ASSERT_TRUE(c.switchFolder(MailFolder::Inbox).ok());
    // Message 4 has the largest key yet, but it came in with a first listing and so counts as
    // already there.
    EXPECT_EQ(sounds, 1);
    // Two switches to the Inbox and three refreshes make five; the switch to the Outbox adds none.
    EXPECT_EQ(captions, 5);
    // The view's computed columns reach the grid's cells.
    ASSERT_TRUE(c.grid()->SelectId(4));
    EXPECT_EQ(c.grid()->GetDataField(QStringLiteral("SUBJECT")), QStringLiteral("Message 4"));
}

TEST_P(EmailQueue, FlagCommandsActOnTheFocusedRowAndAGoneRowChangesNothing)
{
    // The colour is in the second byte of the flag. Setting colour 3 turns 0x0101 into 0x0301, and
    // the low byte has to survive.
    addMail(7, 0x0101);
    EmailQueueController c(context());
    ASSERT_TRUE(c.switchFolder(MailFolder::Inbox).ok());
    ASSERT_TRUE(c.grid()->SelectId(7));
    auto done = c.flagFocused({FlagCommand::Kind::Colour, 3});
    // The result has two layers: ok() says the database call went through, and the value says
    // whether a row was changed. A row that has gone is therefore no error, just false.
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
    EXPECT_TRUE(*done);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT FLAG FROM EMAILINBOX WHERE EMAILINBOX_ID = 7"))->toInt(), 0x0301);
    // Another workstation deleted the row meanwhile.
    ASSERT_TRUE(c.grid()->SelectId(7));
    exec(QStringLiteral("DELETE FROM EMAILINBOX"));
    done = c.flagFocused({FlagCommand::Kind::MarkUnread});
    ASSERT_TRUE(done.ok());
    EXPECT_FALSE(*done);
    // The test does not call refresh() here; the command itself brought the list up to date after
    // finding no row.
    EXPECT_EQ(c.rowCount(), 0) << "the page lists again";
}

// The cut-off is midnight at the start of the day, not the same hour some days back. With 7 days
// it is 3 March 0:00, so the row of 3 March 10:30 is listed and the one of 2 March is not.
TEST_P(EmailQueue, SentListsTheLastDaysFromTheTable)
{
    struct Row { int id; int daysAgo; const char *to; };
    const Row rows[] = {{1, 0, "today@x"}, {2, 3, "three@x"}, {3, 7, "seven@x"}, {4, 8, "eight@x"}, {5, 40, "forty@x"}};
    for (const Row &r : rows)
        exec(QStringLiteral("INSERT INTO EMAILSENTBOX (SENTBOX_ID, DATESENT, MSGSUBJECT, MSGTO, FILENAME) "
                            "VALUES (:id, :sent, :subject, :to, :file)"),
             {{QStringLiteral(":id"), r.id},
              {QStringLiteral(":sent"), QDateTime(kToday.addDays(-r.daysAgo), QTime(10, 30))},
              {QStringLiteral(":subject"), QString(QStringLiteral("S") + QString(100, QLatin1Char('x')))},
              {QStringLiteral(":to"), QLatin1String(r.to)},
              {QStringLiteral(":file"), QStringLiteral("F%1.KVE").arg(r.id)}});
    EmailQueueController c(context());
    ASSERT_TRUE(c.switchFolder(MailFolder::Sent).ok());
    EXPECT_EQ(c.daysText(), QStringLiteral("7"));
    EXPECT_EQ(c.rowCount(), 3) << "midnight seven days back is the cut-off";
    struct Days { const char *text; int rows; const char *shown; };
    // 30 days reach back to 8 February and miss only the row that is 40 days old. Text that is no
    // number, or empty, falls back to 7 and the box shows it. 0 is a valid entry and means today
    // only.
    const Days table[] = {{"30", 4, "30"}, {"abc", 3, "7"}, {"", 3, "7"}, {"0", 1, "0"}, {"100", 5, "100"}};
    for (const Days &d : table) {
        c.setDaysText(QLatin1String(d.text));
        ASSERT_TRUE(c.refresh().ok()) << d.text;
        EXPECT_EQ(c.rowCount(), d.rows) << d.text;
        EXPECT_EQ(c.daysText(), QLatin1String(d.shown)) << d.text;
    }
    // Switching to Sent puts the box back to 7.
    c.setDaysText(QStringLiteral("100"));
    ASSERT_TRUE(c.switchFolder(MailFolder::Sent).ok());
    EXPECT_EQ(c.daysText(), QStringLiteral("7"));

    // The listing is called directly here, because the row's own fields are checked. The stored
    // subject has 101 characters, an S and a hundred x.
    auto listed = listSent(*db, sentCutOff(kToday, 7));
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 3);
    for (const SentRow &r : *listed) {
        EXPECT_EQ(r.subject.size(), 80) << "cut to the field";
        EXPECT_EQ(r.filename, QStringLiteral("F%1.KVE").arg(r.sourceId));
        EXPECT_TRUE(r.dateSent.isValid());
    }
}

// A file's extension carries its state: .kve is pending, .OUT is being sent and .KVF has failed.
// The test sends three real messages and renames two of them to get one of each.
TEST_P(EmailQueue, OutboxSelectionDrivesTheCommands)
{
    PostOfficeSender sender;
    sender.managedEmailAddress = QStringLiteral("help@example.org");
    sender.outFolder = root.path() + QStringLiteral("/Out/");
    TEmailPostOfficeSystem system(sender);
    QStringList written;
    for (int i = 0; i < 3; ++i) {
        auto m = system.CreateMessage();
        m->SetTo(QStringLiteral("one@x"));
        m->SetSubject(QStringLiteral("Subject %1").arg(i));
        auto sent = m->Send();
        ASSERT_TRUE(sent.ok());
        written << *sent;
    }
    ASSERT_TRUE(QFile::rename(written[1], QString(written[1]).replace(QStringLiteral(".kve"), QStringLiteral(".OUT"))));
    ASSERT_TRUE(QFile::rename(written[2], QString(written[2]).replace(QStringLiteral(".kve"), QStringLiteral(".KVF"))));
    EmailQueueController c(context());
    ASSERT_TRUE(c.switchFolder(MailFolder::Outbox).ok());
    EXPECT_EQ(c.rowCount(), 3);
    // The Outbox tells the user that it does not refresh by itself, in line with the check at the
    // end of this test.
    EXPECT_EQ(c.page().statusText(), refreshDisabledText());
    // Open and edit need a single row. With one row its state decides, so a message being sent
    // allows nothing. With two rows remove and resubmit are offered even though one of them is
    // being sent.
    struct Case { const char *name; QList<int> ids; bool open, remove, resubmit, edit; };
    // File_Id follows the listing order: 1 pending, 2 sending, 3 error.
    const Case cases[] = {
        {"pending", {1}, true, true, false, false},
        {"sending", {2}, false, false, false, false},
        {"error", {3}, true, true, true, true},
        {"two", {1, 2}, false, true, true, false},
    };
    for (const Case &k : cases) {
        // Rows left selected by the case before would change both the count and the commands.
        c.grid()->selectionModel()->clearSelection();
        for (int id : k.ids)
            ASSERT_TRUE(c.grid()->SelectId(id)) << k.name;
        // File_Id counts from 1 and model rows from 0, so id 2 is row 1. Selecting with the Select
        // flag adds to the selection instead of replacing it.
        for (int id : k.ids) // SelectId keeps only the focused row of the ones before it selected
            c.grid()->selectionModel()->select(c.grid()->model()->indexOfRow(id - 1),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const CommandEnabling e = c.enabling();
        EXPECT_EQ(c.selectedCount(), k.ids.size()) << k.name;
        EXPECT_EQ(e.open, k.open) << k.name;
        EXPECT_EQ(e.remove, k.remove) << k.name;
        EXPECT_EQ(e.resubmit, k.resubmit) << k.name;
        EXPECT_EQ(e.edit, k.edit) << k.name;
    }
    EXPECT_FALSE(c.automaticRefreshAllowed()) << "only the Inbox refreshes by itself";
}

// The refusal is silent: the switch reports success and the page stays on the Inbox. A caller has
// to look at page().folder() to learn where it ended up.
TEST_P(EmailQueue, DeletedFolderIsForSupervisorsOnly)
{
    EmailQueueController c(context(false));
    ASSERT_TRUE(c.switchFolder(MailFolder::Deleted).ok());
    EXPECT_EQ(c.page().folder(), MailFolder::Inbox);
    EmailQueueController s(context(true));
    ASSERT_TRUE(s.switchFolder(MailFolder::Deleted).ok());
    EXPECT_EQ(s.page().folder(), MailFolder::Deleted);
}

// The TEST_P cases above run only through this instantiation. The tests below are plain ones and
// need no database.
KV_DB_INSTANTIATE(EmailQueue);

TEST(EmailQueueFiles, FileGoneBetweenScanAndReadIsSkipped)
{
    QTemporaryDir dir;
    QFile kept(dir.filePath(QStringLiteral("A.KVE")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("From: a@x\r\nTo: b@y\r\nSubject: kept\r\n\r\nbody\r\n");
    // Closing writes the buffered text to disk, so the read below finds the whole message.
    kept.close();
    QList<MailFileRow> rows;
    // The scan saw B.KVE; the services moved it before the read.
    appendMailFiles(dir.path(), {QStringLiteral("B.KVE"), QStringLiteral("A.KVE")}, MsgState::Pending, rows);
    // The missing file leaves no empty row and uses up no number. A.KVE is second in the list of
    // names but still gets id 1, so the ids stay in step with the rows.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].fileName, QStringLiteral("A.KVE"));
    EXPECT_EQ(rows[0].subject, QStringLiteral("kept"));
    EXPECT_EQ(rows[0].fileId, 1);
}

// A key that is not set comes back as an empty string and is treated like a blank one: the folder
// falls back to its place under the given root.
TEST(EmailQueueFiles, FolderSettingsTable)
{
    struct Row { const char *name; QHash<QString, QString> settings; const char *inbox, *out, *sent, *deleted; };
    const Row rows[] = {
        {"all defaults", {}, "/srv/kv/PostOfficeBoxes/In/", "/srv/kv/PostOfficeBoxes/Out/", "/srv/kv/PostOfficeBoxes/Sent/",
         "/srv/kv/PostOfficeBoxes/Deleted/"},
        {"blank is the default", {{QStringLiteral("INBOX"), QStringLiteral("  ")}}, "/srv/kv/PostOfficeBoxes/In/",
         "/srv/kv/PostOfficeBoxes/Out/", "/srv/kv/PostOfficeBoxes/Sent/", "/srv/kv/PostOfficeBoxes/Deleted/"},
        {"stored Windows folder gets its separator",
         {{QStringLiteral("OUTBOX"), QStringLiteral("\\\\fs\\mail\\Out")}, {QStringLiteral("SENT"), QStringLiteral("/m/sent/")}},
         "/srv/kv/PostOfficeBoxes/In/", "/fs/mail/Out/", "/m/sent/", "/srv/kv/PostOfficeBoxes/Deleted/"},
    };
    // Backslashes become slashes, the doubled one at the start becomes a single one, and a missing
    // last separator is added. \\fs\mail\Out thus gives /fs/mail/Out/, while /m/sent/ stays as it
    // is.
    for (const Row &r : rows) {
        const auto p = mailFolderPaths([&](const QString &key) { return r.settings.value(key); }, QStringLiteral("/srv/kv"),
                                       {});
        EXPECT_EQ(p.inbox, QLatin1String(r.inbox)) << r.name;
        EXPECT_EQ(p.out, QLatin1String(r.out)) << r.name;
        EXPECT_EQ(p.sent, QLatin1String(r.sent)) << r.name;
        EXPECT_EQ(p.deleted, QLatin1String(r.deleted)) << r.name;
    }
}

// The prompt with number n names the caption at index n - 1. A prompt that is missing or only
// blanks keeps the built-in colour name, as Flag7Prompt does with White.
TEST(EmailQueueFiles, FlagCaptionsComeFromThePrompts)
{
    const QHash<QString, QString> prompts{{QStringLiteral("Flag1Prompt"), QStringLiteral("Urgent")},
                                          {QStringLiteral("Flag7Prompt"), QStringLiteral(" ")}};
    const QStringList captions = flagCaptions([&](const QString &key) { return prompts.value(key); });
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Urgent"), QStringLiteral("Yellow"), QStringLiteral("Green"),
                                     QStringLiteral("Cyan"), QStringLiteral("Blue"), QStringLiteral("Gray"),
                                     QStringLiteral("White")}));
}

TEST(InboxSound, PlaysTheUsersChoiceThroughTheDesktopPlayer)
{
    QTemporaryDir dir;
    kv::registry::IniRegistry registry(dir.filePath(QStringLiteral("user.ini")));
    EXPECT_TRUE(inboxSoundFile(registry).isEmpty());
    const QString wave = dir.filePath(QStringLiteral("new mail.wav"));
    QFile f(wave);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Four bytes are enough, since the recording launcher plays nothing and the file only has to
    // exist.
    f.write("RIFF");
    f.close();
    ASSERT_TRUE(registry.writeString(inboxSoundKey(), inboxSoundValueName(), wave).ok());
    EXPECT_EQ(inboxSoundFile(registry), wave);

    kv::launch::RecordingLauncher launcher;
    struct Case { const char *name; QString file; QString player; bool plays; };
    // Playing takes a chosen file, that file on disk and a player. If one is missing, play()
    // returns false and nothing is launched.
    const Case cases[] = {
        {"chosen and a player", wave, QStringLiteral("/usr/bin/paplay"), true},
        {"no player on the machine", wave, QString(), false},
        {"nothing chosen", QString(), QStringLiteral("/usr/bin/paplay"), false},
        {"chosen file gone", dir.filePath(QStringLiteral("gone.wav")), QStringLiteral("/usr/bin/paplay"), false},
    };
    for (const Case &k : cases) {
        // The launcher is shared by the cases and keeps its records, so each case counts only what
        // it added.
        const auto before = launcher.records().size();
        InboxSound sound(k.file, &launcher, [&] { return k.player; });
        EXPECT_EQ(sound.play(), k.plays) << k.name;
        EXPECT_EQ(launcher.records().size() - before, k.plays ? 1 : 0) << k.name;
    }
    // The file is one argument, never a command line.
    ASSERT_FALSE(launcher.records().isEmpty());
    // The first record comes from the first case, the only one that launches anything.
    EXPECT_EQ(launcher.records().first().target, QStringLiteral("/usr/bin/paplay"));
    EXPECT_EQ(launcher.records().first().arguments, QStringList{wave});
}

TEST(EmailQueueFiles, InboxReadsOnlyTheColumnsItsLayoutShows)
{
    // These tests do not use the fixture, so the renders the grid needs are registered here.
    kv::grid::ClearCellRenderRegistry();
    kv::grid::RegisterStandardCellRenders();
    struct Row { const char *name; QString layout; const char *sql; };
    // The key, the flag and the file name are read whatever the layout shows. The layout's columns
    // follow in their own order and in capitals. In the second case conname becomes CONNAME,
    // NOSUCH is dropped because the view lacks it, and FLAG is not read twice.
    const Row rows[] = {
        {"default layout", folderLayout(MailFolder::Inbox).columns,
         "SELECT EMAILINBOX_ID, FLAG, EMAILMESSAGE, SYSFLAG, USERFLAG, ATTACHMENTS, DATERECEIVED, EMAILTO, EMAILFROM, "
         "SUBJECT, USERLOCKEDID FROM VIEWEMAILINBOX"},
        {"a stored layout with another column, a repeated one and one the view does not have",
         QStringLiteral("conname=Contact;100;String;1\nSUBJECT=Subject;300;String;1\nNOSUCH=X;50;String;1\n"
                        "FLAG=Flag;40;String;0"),
         "SELECT EMAILINBOX_ID, FLAG, EMAILMESSAGE, CONNAME, SUBJECT FROM VIEWEMAILINBOX"},
    };
    for (const Row &r : rows) {
        // The column list is taken from the grid's parsed lines, not from the layout text, so the
        // query follows what the grid made of the layout.
        kv::grid::tGridSupport grid(r.layout, QString());
        EXPECT_EQ(inboxSelect(grid.Lines()), QLatin1String(r.sql)) << r.name;
    }
}
