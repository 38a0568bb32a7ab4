// A known issue's main values, new issues and attachments on both engines:
// the checks before OK, a new issue drawn, filled from an inquiry and stored
// (its number used up even when it is never stored), the lock of a new
// number held by another program, values changed and stored, attachments
// made, changed, removed, sorted and launched, dropped files stored under
// free names, and the notice to the linked inquiries' contacts.
#include "bugsfixture.h"

#include <bugs/bugdetails.h>
#include <links/droppedlinks.h>

#include <launcher/recordinglauncher.h>

#include <QFile>
#include <QProcess>

using namespace kv::bugs;

namespace kvtest {
namespace {

// Takes BugDetailsModel through the life of an issue: opened new or by key, changed in memory, and
// written by save. Values, notes, links and attachments are held in the model until then, so the
// tests compare the database before and after a save. The free functions around it are tested
// without a database: the value checks, the attachment order and the launching. The BugValuesDb
// fixture adds a status list and a filled inquiry, and makes contexts with a fixed clock and a
// counter for new numbers. These valid values are the common start, from which a case spoils one
// thing.
BugValues validValues()
{
    BugValues v;
    v.issueType = 2;
    v.catName = QStringLiteral("Printers");
    v.prodId = 10;
    v.prodName = QStringLiteral("Laser printer");
    v.descr = QStringLiteral("Toner warning too early");
    v.priority = QStringLiteral("Normal");
    v.priCode = 1;
    v.owner = QStringLiteral("ANNA");
    return v;
}

TEST(BugValuesChecks, FirstFailingCheckIsReported)
{
    // A null message stands for the text of effortMessage(), which the loop fills in.
    const struct {
        std::function<void(BugValues &)> change;
        BugField field;
        const char *message;
    } cases[] = {
        {[](BugValues &) {}, BugField::None, ""},
        {[](BugValues &v) { v.issueType = -1; }, BugField::IssueType, "You must specify a valid issue type"},
        {[](BugValues &v) { v.catName.clear(); v.prodName.clear(); }, BugField::Category, "You must specify a valid category and product"},
        {[](BugValues &v) { v.prodName.clear(); }, BugField::Product, "You must specify a valid product"},
        {[](BugValues &v) { v.descr.clear(); }, BugField::Description, "You must specify a valid description."},
        {[](BugValues &v) { v.priority.clear(); }, BugField::Priority, "You must specify a valid priority"},
        {[](BugValues &v) { v.owner.clear(); }, BugField::Owner, "You must specify a valid owner."},
        {[](BugValues &v) { v.effort = QStringLiteral("0"); }, BugField::None, ""},
        {[](BugValues &v) { v.effort = QStringLiteral(" 1.25 "); }, BugField::None, ""},
        {[](BugValues &v) { v.effort = QStringLiteral("-1"); }, BugField::Effort, nullptr},
        {[](BugValues &v) { v.effort = QStringLiteral("abc"); }, BugField::Effort, nullptr},
    };
    // Each case starts from valid values again. The category case clears the product as well and
    // still expects the category, which fixes the order of the checks.
    for (const auto &c : cases) {
        BugValues v = validValues();
        c.change(v);
        QString message;
        EXPECT_EQ(v.firstInvalid(&message), c.field) << (c.message ? c.message : "effort");
        // For valid values the expected text is empty; QString compares null and empty as equal,
        // so an untouched message passes.
        EXPECT_EQ(message, c.message ? QString::fromLatin1(c.message) : effortMessage());
    }
    BugValues v = validValues();
    v.effort = QStringLiteral("abc");
    EXPECT_EQ(v.effortValue().failure().kind, kv::ErrorKind::InvalidInput);
    // The owner list mixes headings with names, so a heading has to be told apart from an owner
    // that can be chosen.
    EXPECT_TRUE(isOwnerHeading(departmentsHeading()));
    EXPECT_TRUE(isOwnerHeading(usersHeading()));
    EXPECT_FALSE(isOwnerHeading(QStringLiteral("ANNA")));
}

TEST(BugAttachmentsOrder, DateThenKeyBreakTies)
{
    // a and b share the date and the text and differ in key and author; c is a minute older and
    // spelled in lower case.
    const QDateTime day(QDate(2025, 3, 4), QTime(9, 0));
    BugAttachment a{5, QStringLiteral("BOB"), day, QStringLiteral("Log"), QStringLiteral("/x"), 0, 0};
    BugAttachment b{3, QStringLiteral("ANNA"), day, QStringLiteral("Log"), QStringLiteral("/y"), 0, 0};
    BugAttachment c{9, QStringLiteral("ANNA"), day.addSecs(-60), QStringLiteral("log"), QStringLiteral("/z"), 0, 0};
    EXPECT_TRUE(attachmentLess(b, a, AttachmentColumn::Description)) << "same text: the key decides";
    EXPECT_TRUE(attachmentLess(a, c, AttachmentColumn::Description)) << "case-sensitive: 'L' before 'l'";
    // c comes first by its earlier time although its key, 9, is the highest.
    EXPECT_TRUE(attachmentLess(c, b, AttachmentColumn::Date));
    EXPECT_TRUE(attachmentLess(b, a, AttachmentColumn::CreatedBy));
    BugAttachment unsaved = a;
    // Key 0 marks an attachment not stored yet. Compared as a plain number it would come before 5,
    // so the order must treat it specially.
    unsaved.linkId = 0;
    EXPECT_TRUE(attachmentLess(a, unsaved, AttachmentColumn::Date)) << "not stored yet: after the stored ones";
    EXPECT_EQ(attachmentsCaption(0), QStringLiteral("Attachments"));
    EXPECT_EQ(attachmentsCaption(2), QStringLiteral("Attachments (2)"));
}

TEST(BugLaunchTypes, EmailTypesOnlyWithTokenOne)
{
    // The last two numbers of a type decide: 0 and 2 is left out, 1 and 2 is offered, and a type
    // whose last number is not 2 is offered with either 0 or 3 before it.
    const QList<LaunchType> all{{1, QStringLiteral("Document"), {}, {}, {}, 0, 0},
                                {2, QStringLiteral("Mail kept"), {}, {}, {}, 0, 2},
                                {3, QStringLiteral("Mail offered"), {}, {}, {}, 1, 2},
                                {4, QStringLiteral("Viewer"), {}, {}, {}, 3, 1}};
    QStringList offered;
    for (const LaunchType &t : offeredLaunchTypes(all))
        offered << t.description;
    EXPECT_EQ(offered, QStringList({QStringLiteral("Document"), QStringLiteral("Mail offered"), QStringLiteral("Viewer")}));
    EXPECT_EQ(findLaunchType(all, 4)->description, QStringLiteral("Viewer"));
    // Key 0 means no type and gives a null pointer, so callers must check before they use the
    // result.
    EXPECT_EQ(findLaunchType(all, 0), nullptr);
}

TEST(BugLaunch, FileTypeAndProgram)
{
    QTemporaryDir dir;
    // The blank in the name is needed for the argument check below.
    const QString file = dir.filePath(QStringLiteral("trace log.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    kv::launch::RecordingLauncher launcher;
    BugAttachment a;
    // This file is never created; a missing file is reported before anything is started.
    a.fileName = dir.filePath(QStringLiteral("gone.txt"));
    EXPECT_EQ(launchAttachment(a, nullptr, launcher).failure().message,
              QStringLiteral("Unable to locate the attached file to \r\nlaunch the attached item."));
    a.fileName = file;
    const LaunchType mail{7, QStringLiteral("Mail"), {}, {}, {}, 2, 0};
    EXPECT_EQ(launchAttachment(a, &mail, launcher).failure().message, QStringLiteral("Email attachment are not yet supported"));
    // The argument text is split first and the file name put in place of %s afterwards. The result
    // is three arguments, the last being the whole path with its blank.
    const LaunchType viewer{8, QStringLiteral("Viewer"), {}, QStringLiteral("/usr/bin/viewer"), QStringLiteral("--page 1 \"%s\""), 3, 0};
    ASSERT_TRUE(launchAttachment(a, &viewer, launcher).ok());
    // Without a type the file is opened as a document and no program is named.
    ASSERT_TRUE(launchAttachment(a, nullptr, launcher).ok());
    // Only the two successful launches are recorded; the two refused ones above never reached the
    // launcher.
    ASSERT_EQ(launcher.records().size(), 2);
    EXPECT_EQ(launcher.records()[0].target, QStringLiteral("/usr/bin/viewer"));
    EXPECT_EQ(launcher.records()[0].arguments, QStringList({QStringLiteral("--page"), QStringLiteral("1"), file}))
        << "the file name is one argument, never parsed";
    EXPECT_EQ(launcher.records()[1].kind, kv::launch::LaunchRecord::Kind::Document);
    EXPECT_EQ(launcher.records()[1].target, file);
}

// Adds to the shared fixture what the value tests need: a status list with a default, an inquiry
// worth copying from, and ready-made contexts.
class BugValuesDb : public BugsDb {
protected:
    void SetUp() override
    {
        BugsDb::SetUp();
        // A skip or failure in the base SetUp returns only from that function, so it must be
        // checked here before the database is used.
        if (IsSkipped() || !db)
            return;
        // New is the default and not the first item, so a test can tell the default from the first
        // entry. The flag is bound as a value, which keeps boolean literals that differ between
        // engines out of the statement.
        exec("INSERT INTO LISTS (LISTS_ID, TABLE_NAME, FIELD_NAME, TITLE) VALUES (90, 'BUGS', 'STATUS', 'Status')");
        exec("INSERT INTO LISTITEM (LISTITEM_ID, LISTS_ID, FIELD_VAL, ISDEFAULT) VALUES (901, 90, 'Open', :n)", {{":n", false}});
        exec("INSERT INTO LISTITEM (LISTITEM_ID, LISTS_ID, FIELD_VAL, ISDEFAULT) VALUES (902, 90, 'New', :y)", {{":y", true}});
        // Inquiry 1 gets everything a new issue can copy. Inquiry 2 is left without a category,
        // for the bare case.
        exec("UPDATE INQUIRY SET CATEGORY_ID = 1, PROD_ID = 10, PRIORITY_ID = (SELECT MIN(PRIORITY_ID) FROM PRIORITY), STATUS = 'Waiting', "
             "ORIGPROB = 'Prints blank pages', NOTES = 'Replaced the drum' WHERE INQUIRY_ID = 1");
        syncKey("BUGS", "BUGS_ID");
    }
    // The fixture's rows carry their keys; on PostgreSQL the next key drawn
    // must come after them.
    void syncKey(const char *table, const char *key)
    {
        // pg_get_serial_sequence takes the column name literally, while unquoted names are stored
        // in lower case; hence toLower. Setting the sequence to the highest key makes the next one
        // drawn higher by one.
        if (isPg())
            exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), (SELECT MAX(%2) FROM %1))")
                     .arg(QString::fromLatin1(table).toLower(), QString::fromLatin1(key).toLower()));
    }
    // Grants all the rights the tests use, so a test on a refusal takes away just one. The number
    // source refers to this fixture, and the context must not be used after it.
    BugContext context(const QString &operId)
    {
        BugContext c;
        c.connection = db;
        c.rights.operId = operId;
        c.rights.edit = c.rights.add = c.rights.linkInquiries = true;
        c.rights.attachNew = c.rights.attachEdit = c.rights.attachDelete = true;
        c.serverFolder = server.path();
        // A fixed time keeps stored dates and texts the same on every run.
        c.clock = [] { return QDateTime(QDate(2025, 6, 2), QTime(11, 30)); };
        // The counter goes up before it is read, so the first number of a test is 701. It is
        // shared by all contexts of the test.
        c.nextBugNumber = [this]() -> kv::Result<QString> { return QString::number(++drawn); };
        c.linksFolder = server.filePath(QStringLiteral("Links"));
        return c;
    }
    // Last number given out. GoogleTest builds a new fixture object for each test, so every test
    // starts from 700 again.
    int drawn = 700;
};

TEST_P(BugValuesDb, NewIssueIsNumberedFilledAndStored)
{
    qint64 saved = 0;
    BugContext c = context(QStringLiteral("ANNA"));
    // The callback reports the key of the stored issue; the reference to the local variable holds
    // until the test ends.
    c.issueSaved = [&saved](qint64 id) { saved = id; };
    {
        // Opening alone draws 701. The model goes out of scope unsaved, and the next one must not
        // get that number again.
        BugDetailsModel cancelled(c);
        ASSERT_TRUE(cancelled.openNew().ok());
        EXPECT_EQ(cancelled.bugName(), QStringLiteral("701"));
    } // never stored: its number stays used
    BugDetailsModel model(c);
    ASSERT_TRUE(model.openNew().ok());
    EXPECT_TRUE(model.isNew());
    EXPECT_TRUE(model.holdsLock());
    EXPECT_EQ(model.caption(), QStringLiteral("Known Issue # 702"));
    EXPECT_EQ(model.values().issueType, 0);
    EXPECT_EQ(model.values().owner, QStringLiteral("ANNA"));
    EXPECT_EQ(model.values().status, QStringLiteral("New")) << "the status list's default";
    BugValues v = validValues();
    // setValues replaces all values at once, and validValues leaves the status empty; without this
    // line the default status would be lost.
    v.status = model.values().status;
    v.effort = QStringLiteral("0.5");
    v.estComp = QDate(2025, 7, 1);
    v.userFlag = 3;
    model.setValues(v);
    model.applyNoteDialog(QStringLiteral("ISSUENOTE"), QStringLiteral("First seen at a customer"));
    // The issue has no key yet, so the link, like the note above and the attachment below, waits
    // in the model until save has inserted the issue.
    ASSERT_TRUE(model.linkInquiryNumber(QStringLiteral("1001")).ok());
    BugAttachment a;
    a.descr = QStringLiteral("Printer log");
    a.fileName = QStringLiteral("/srv/logs/printer.log");
    model.addAttachment(a);
    auto stored = model.save();
    ASSERT_TRUE(stored.ok()) << stored.failure().message.toStdString();
    EXPECT_FALSE(model.isNew());
    EXPECT_GT(model.bugsId(), 0);
    // The callback must get the key drawn by the insert, not the 0 of a new issue.
    EXPECT_EQ(saved, model.bugsId());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS WHERE BUGNAME = '701'"))->toInt(), 0);

    auto row = loadBug(*db, model.bugsId());
    ASSERT_TRUE(row.ok());
    EXPECT_EQ(row->value(QStringLiteral("BUGNAME")).toString(), QStringLiteral("702"));
    // The test never sets who logged the issue; it comes from the context's operId.
    EXPECT_EQ(row->value(QStringLiteral("LOGBY")).toString(), QStringLiteral("ANNA"));
    EXPECT_EQ(row->value(QStringLiteral("CATNAME")).toString(), QStringLiteral("Printers"));
    EXPECT_EQ(row->value(QStringLiteral("PROD_ID")).toLongLong(), 10);
    EXPECT_EQ(row->value(QStringLiteral("PRICODE")).toLongLong(), 1);
    EXPECT_EQ(row->value(QStringLiteral("ISSUETYPE")).toInt(), 2);
    EXPECT_DOUBLE_EQ(row->value(QStringLiteral("EFFORT")).toDouble(), 0.5);
    EXPECT_EQ(row->value(QStringLiteral("ESTCOMP")).toDate(), QDate(2025, 7, 1));
    // The fixed date was never set and must be stored as NULL, not as some empty date.
    EXPECT_TRUE(row->value(QStringLiteral("FIXEDDATE")).isNull());
    EXPECT_EQ(row->value(QStringLiteral("USERFLAG")).toInt(), 3);
    EXPECT_EQ(row->value(QStringLiteral("ISSUENOTE")).toString(), QStringLiteral("First seen at a customer"));
    EXPECT_EQ(linkedInquiries(*db, model.bugsId())->size(), 1);
    auto attachments = loadAttachments(*db, model.bugsId());
    ASSERT_TRUE(attachments.ok());
    ASSERT_EQ(attachments->size(), 1);
    // The attachment was added without an author, who is filled in from the context.
    EXPECT_EQ((*attachments)[0].addedBy, QStringLiteral("ANNA"));
    EXPECT_EQ((*attachments)[0].sysFlag, 0) << "the owner attached it";

    // Saved again (the window's Save, then OK): an update, not a second row.
    v.fixedBy = QStringLiteral("ANNA");
    v.fixedDate = QDate(2025, 6, 3);
    // v still holds the earlier values, so this changes only the two fixed fields.
    model.setValues(v);
    ASSERT_TRUE(model.save().ok());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS WHERE BUGNAME = '702'"))->toInt(), 1);
    EXPECT_EQ(loadBug(*db, model.bugsId())->value(QStringLiteral("FIXEDBY")).toString(), QStringLiteral("ANNA"));
    // The attachment was stored by the first save and must not be inserted again by the second.
    EXPECT_EQ(loadAttachments(*db, model.bugsId())->size(), 1);

    BugContext noRight = context(QStringLiteral("BOB"));
    // Every other right is still granted, so the refusal can only come from this one.
    noRight.rights.add = false;
    EXPECT_EQ(BugDetailsModel(noRight).openNew().failure().kind, kv::ErrorKind::Refused);
}

TEST_P(BugValuesDb, NewIssueFromAnInquiry)
{
    auto seed = seedFromInquiry(*db, 1);
    ASSERT_TRUE(seed.ok()) << seed.failure().message.toStdString();
    EXPECT_EQ(seed->values.catName, QStringLiteral("Printers"));
    EXPECT_EQ(seed->values.prodName, QStringLiteral("Laser printer"));
    EXPECT_EQ(seed->values.prodId, 10);
    EXPECT_EQ(seed->values.descr, QStringLiteral("Problem 1"));
    EXPECT_EQ(seed->values.status, QStringLiteral("Waiting"));
    EXPECT_FALSE(seed->values.priority.isEmpty());
    // A copied note starts with a line naming the inquiry and the field it came from, then the
    // text itself after a line break.
    EXPECT_EQ(seed->issueNote, QStringLiteral("[Copied from Inquiry 1001 : Original Problem Notes]\r\nPrints blank pages"));
    EXPECT_EQ(seed->resolution, QStringLiteral("[Copied from Inquiry 1001 : Resolution Notes]\r\nReplaced the drum"));
    auto bare = seedFromInquiry(*db, 2);
    ASSERT_TRUE(bare.ok());
    EXPECT_TRUE(bare->values.catName.isEmpty()) << "no category on the inquiry";
    // Where the inquiry has no text, the heading line is left out too.
    EXPECT_TRUE(bare->issueNote.isEmpty());
    EXPECT_EQ(seedFromInquiry(*db, 404).failure().kind, kv::ErrorKind::NotFound);

    BugDetailsModel model(context(QStringLiteral("ANNA")));
    model.setInquiry(1);
    ASSERT_TRUE(model.openNew(*seed).ok());
    EXPECT_EQ(model.values().status, QStringLiteral("Waiting")) << "the inquiry's status wins over the list default";
    EXPECT_EQ(model.note(QStringLiteral("ISSUENOTE")), seed->issueNote);
    // Category, product, description and priority came from the inquiry, so the issue passes the
    // checks with no further input.
    EXPECT_EQ(model.values().firstInvalid(), BugField::None);
}

TEST_P(BugValuesDb, NewNumberLockedElsewhereIsRefused)
{
    QProcess holder;
    // The helper program locks 701, the number this test's counter gives out first.
    holder.start(QStringLiteral(KV_BUG_LOCKHOLDER), {server.path(), QStringLiteral("701")});
    // The helper answers once it has tried the lock. Opening the issue before that line arrives
    // would be a race.
    ASSERT_TRUE(holder.waitForStarted(10000) && holder.waitForReadyRead(10000));
    ASSERT_EQ(QString::fromLatin1(holder.readLine()).trimmed(), QStringLiteral("locked"));
    BugDetailsModel model(context(QStringLiteral("ANNA")));
    auto opened = model.openNew();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.failure().message, newBugLockRefused());
    EXPECT_FALSE(model.holdsLock());
    // Closing its input tells the helper to end.
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
    BugDetailsModel next(context(QStringLiteral("ANNA")));
    ASSERT_TRUE(next.openNew().ok());
    EXPECT_EQ(next.bugName(), QStringLiteral("702")) << "the refused number stays used";
}

TEST_P(BugValuesDb, ChangedValuesAreStoredAndBadEffortStoresNothing)
{
    BugDetailsModel model(context(QStringLiteral("ANNA")));
    ASSERT_TRUE(model.open(1).ok());
    EXPECT_EQ(model.values().descr, QStringLiteral("Paper jam on tray two"));
    // The effort is held as text, as typed in the window, and is turned into a number by
    // effortValue.
    EXPECT_EQ(model.values().effort, QStringLiteral("1.5"));
    BugValues v = model.values();
    v.effort = QStringLiteral("abc");
    // The description is good and only the effort is bad. The save must fail as a whole, so the
    // old description is expected in the database.
    v.descr = QStringLiteral("Paper jam on every tray");
    model.setValues(v);
    EXPECT_EQ(model.save().failure().kind, kv::ErrorKind::InvalidInput);
    EXPECT_EQ(loadBug(*db, 1)->value(QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam on tray two"));
    // An empty effort is allowed and means not known; it is stored as NULL and not as 0.
    v.effort.clear();
    v.owner = QStringLiteral("bob");
    model.setValues(v);
    ASSERT_TRUE(model.save().ok());
    auto row = loadBug(*db, 1);
    EXPECT_EQ(row->value(QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam on every tray"));
    EXPECT_TRUE(row->value(QStringLiteral("EFFORT")).isNull());
    EXPECT_EQ(row->value(QStringLiteral("OWNER")).toString(), QStringLiteral("bob"));
    EXPECT_EQ(row->value(QStringLiteral("ISSUENOTE")).toString(), QStringLiteral("Jams after 40 pages")) << "notes untouched";

    auto lookups = model.lookups();
    ASSERT_TRUE(lookups.ok());
    EXPECT_EQ(lookups->categories.size(), 2);
    EXPECT_EQ(lookups->categories[0].caption, QStringLiteral("Network")) << "by name";
    EXPECT_EQ(lookups->owners.first(), departmentsHeading());
    EXPECT_TRUE(lookups->owners.contains(usersHeading()));
    // Open comes before New, so the statuses are not sorted by name as the categories are.
    EXPECT_EQ(lookups->statuses, QStringList({QStringLiteral("Open"), QStringLiteral("New")}));
    auto products = productsOf(*db, 1);
    ASSERT_TRUE(products.ok());
    ASSERT_EQ(products->size(), 1);
    EXPECT_EQ((*products)[0].caption, QStringLiteral("Laser printer"));
}

TEST_P(BugValuesDb, AttachmentsChangeOnlyOnSave)
{
    // The stored attachment has key 50, by which the test finds it again whatever the order of the
    // rows.
    exec("INSERT INTO BUGLINKS (BUGLINKS_ID, BUGS_ID, LINKADDEDBY, LINKADDEDON, LINKDESCR, LINKFILENAME) "
         "VALUES (50, 2, 'BOB', :d, 'Router config', '/srv/router.cfg')",
         {{":d", QDateTime(QDate(2025, 4, 1), QTime(8, 0))}});
    // The row above was given its key by hand, so on PostgreSQL the sequence must be moved past 50
    // before the model inserts.
    syncKey("BUGLINKS", "BUGLINKS_ID");
    BugDetailsModel model(context(QStringLiteral("ANNA")));
    ASSERT_TRUE(model.open(2).ok());
    ASSERT_EQ(model.attachments().size(), 1);
    BugAttachment a;
    a.descr = QStringLiteral("A description longer than thirty characters");
    a.fileName = QStringLiteral("/srv/new.txt");
    model.addAttachment(a);
    // In the new issue's test the same user owned the issue and the flag was 0.
    EXPECT_EQ(model.attachments()[1].sysFlag, 32768) << "ANNA is not the owner";
    model.removeAttachment(1); // made here and never stored: nothing to delete
    model.updateAttachment(0, QStringLiteral("Router settings"), QStringLiteral("/srv/router2.cfg"), 0);
    // Added again after the first copy was removed, so the save has one update and one insert to
    // do.
    model.addAttachment(a);
    EXPECT_EQ(loadAttachments(*db, 2)->at(0).descr, QStringLiteral("Router config")) << "nothing stored before the save";
    auto saved = model.save();
    ASSERT_TRUE(saved.ok()) << saved.failure().message.toStdString();
    auto stored = loadAttachments(*db, 2);
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored->size(), 2);
    // With two rows, old is the index of key 50 and 1 - old that of the new one, so the order of
    // loading does not matter.
    const int old = (*stored)[0].linkId == 50 ? 0 : 1;
    EXPECT_EQ((*stored)[old].descr, QStringLiteral("Router settings"));
    EXPECT_EQ((*stored)[old].fileName, QStringLiteral("/srv/router2.cfg"));
    // The text has 43 characters and is cut to 30 on storing, instead of failing the save.
    EXPECT_EQ((*stored)[1 - old].descr.size(), 30);
    // The index is searched for, as the model's order after a save is not assumed. The size is
    // read on every turn, so the loop stays in range after the removal.
    for (int i = 0; i < model.attachments().size(); ++i)
        if (model.attachments()[i].linkId == 50)
            model.removeAttachment(i);
    // The removal is only noted in the model so far; the row goes with the next save.
    EXPECT_EQ(loadAttachments(*db, 2)->size(), 2);
    ASSERT_TRUE(model.save().ok());
    ASSERT_EQ(loadAttachments(*db, 2)->size(), 1);
    EXPECT_NE(loadAttachments(*db, 2)->at(0).linkId, 50);
}

TEST_P(BugValuesDb, DroppedFilesGetFreeNamesAndTypes)
{
    QTemporaryDir source;
    // Makes a small file and returns its path. The QFile closes when the lambda returns, so the
    // content is written before anyone reads it.
    auto write = [&source](const QString &name) {
        QFile f(source.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
        return source.filePath(name);
    };
    const QString report = write(QStringLiteral("report.txt"));
    // The second dot checks that the counter goes before the last extension only: my.docs1.doc.
    const QString docs = write(QStringLiteral("my.docs.doc"));
    exec("INSERT INTO LINKLAUNCH (LINKLAUNCH_ID, DESCRIPTION, DEFAULTEXT, LINKTOKEN) VALUES (77, 'Mail message', '.eml', 3)");
    const QString folder = server.filePath(QStringLiteral("Links"));
    // An item without bytes is a file on disk; one with bytes brings its own content and has only
    // a name. Each file is dropped twice to force a name already taken.
    QList<kv::links::TKVDragNDropLink> items{{report, std::nullopt}, {report, std::nullopt}, {docs, std::nullopt}, {docs, std::nullopt},
                                             {QStringLiteral("Message.eml"), QByteArray("Subject: hi\r\n\r\nbody")}};
    auto stored = storeDroppedAttachments(*db, folder, items);
    ASSERT_TRUE(stored.ok()) << stored.failure().message.toStdString();
    ASSERT_EQ(stored->size(), 5);
    QStringList names;
    for (const BugAttachment &a : *stored)
        names << QFileInfo(a.fileName).fileName();
    // The results keep the order of the drop, and the second report.txt becomes report1.txt.
    EXPECT_EQ(names, QStringList({QStringLiteral("report.txt"), QStringLiteral("report1.txt"), QStringLiteral("my.docs.doc"),
                                  QStringLiteral("my.docs1.doc"), QStringLiteral("Message.eml")}));
    EXPECT_EQ((*stored)[0].linkType, 0) << "a plain file has no type";
    EXPECT_EQ((*stored)[4].linkType, 77) << "a message gets the type of its extension";
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/report1.txt")));
    EXPECT_TRUE(QFile::exists(report)) << "the dropped file itself stays";
}

TEST_P(BugValuesDb, NoticeNamesTheIssueAndTheContactsToTell)
{
    BugDetailsModel model(context(QStringLiteral("ANNA")));
    model.setInquiry(4);
    // Apart from the leading blank and the capital letter this is the address of inquiry 1, so
    // finding the duplicate needs trimming and a comparison without case. It is changed before the
    // inquiries are linked.
    exec("UPDATE INQUIRY SET CONEMAIL = ' C1@example.com' WHERE INQUIRY_ID = 4");
    ASSERT_TRUE(model.open(2).ok());
    for (const char *n : {"1001", "1002", "1003", "1004"})
        ASSERT_TRUE(model.linkInquiryNumber(QLatin1String(n)).ok());
    // Links are counted from 0 in the order they were added, so 2 is the third, 1003.
    model.setEmailed(2, false); // 1003: do not e-mail
    BugValues v = model.values();
    v.fixedVersion = QStringLiteral("2.1");
    // Nothing is saved here; the notice is built from the values in the model.
    model.setValues(v);
    const BugNotice notice = model.notice();
    EXPECT_TRUE(notice.subject.startsWith(QStringLiteral("Re: KI # 0000102 completed "))) << notice.subject.toStdString();
    // Only the start and the end of the subject are compared; the part between them is left open.
    EXPECT_TRUE(notice.subject.endsWith(QStringLiteral(". Fixed in version 2.1")));
    EXPECT_EQ(notice.issueText, notice.subject + QStringLiteral("<br/>Description: Router drops VPN<br/>"));
    EXPECT_EQ(notice.recipients, QStringList({QStringLiteral("c1@example.com")}))
        << "1002 has no address, 1003 is not to be e-mailed, 1004 has 1001's address again";
    // Runs parallel to the recipients. Of the two inquiries sharing an address the first linked is
    // kept, so the list holds 1 and not 4.
    EXPECT_EQ(notice.recipientInquiries, QList<qint64>({1}));
    // This is the inquiry given to setInquiry, whether or not its contact is among the recipients.
    EXPECT_EQ(notice.inquiryId, 4);
}

// Runs the BugValuesDb cases for the engines; the plain TEST cases above do not depend on it.
KV_DB_INSTANTIATE(BugValuesDb);

} // namespace
} // namespace kvtest
