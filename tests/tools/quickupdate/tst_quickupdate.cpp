// The quick update against an HTTPS server on 127.0.0.1 with a certificate made
// for the test: a good signed update is installed; an altered file, a wrong
// signature, an unsigned list, a dropped connection and an untrusted server are
// refused with nothing replaced.
#include "updatefixture.h"

#include <tools/common/programfiles.h>
#include <ini/inifile.h>
#include <quickupdate/updatelist.h>
#include <quickupdate/zipextract.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

using namespace kvtest::update;
using kv::quickupdate::QuickUpdate;

namespace {

// Local time given to the old files in SetUp. The expected dates and the backup folder name
// 20260302081530 are derived from it, so changing it means changing that name too.
const QDateTime kInstalled(QDate(2026, 3, 2), QTime(8, 15, 30));

// The server folder as the tests start it: an old report program, an old
// template and the client at 5.0.0.1250.
QList<Item> goodItems()
{
    // One minute later, 08:16:30, which makes an item with this date newer than the files SetUp
    // writes. The "same" item carries kInstalled itself and must therefore not be planned.
    const QString newer = dayText(kInstalled.addSecs(60));
    // The type decides how an item is compared: "version" by version number, "filedate" by date.
    // "FileDate" in the newconfig item must work like "filedate", while the unknown type
    // "checksum" keeps the odd item out of the plan although its date is newer.
    return {
        {QStringLiteral("client"), QStringLiteral("SERVERDIR"), QStringLiteral("version"), QStringLiteral("KvClient"),
         "new client", QStringLiteral("5.0.0.1389"), {}, {}, QStringLiteral("<b>KvClient</b> 5.0.0.1389")},
        {QStringLiteral("reports"), QStringLiteral("SERVERDIR"), QStringLiteral("filedate"), QStringLiteral("KvReports.dat"),
         "new reports", {}, newer, QStringLiteral("touch ran-after.txt"), QStringLiteral("Reports")},
        {QStringLiteral("newconfig"), QStringLiteral("CONFIGDIR"), QStringLiteral("FileDate"), QStringLiteral("new.xml"),
         "<new/>", {}, newer, {}, QStringLiteral("New settings")},
        {QStringLiteral("templates"), QStringLiteral("TEMPLATESDIR"), QStringLiteral("filedate"), QStringLiteral("templates.zip"),
         zipOf({QStringLiteral("a.htm"), QStringLiteral("b.htm"), QStringLiteral("c.htm")}), {}, newer, {},
         QStringLiteral("Templates")},
        {QStringLiteral("same"), QStringLiteral("INSTALLDIR"), QStringLiteral("filedate"), QStringLiteral("Setup.dat"),
         "same setup", {}, dayText(kInstalled), {}, QStringLiteral("Same")},
        {QStringLiteral("odd"), QStringLiteral("SERVERDIR"), QStringLiteral("checksum"), QStringLiteral("Odd.dat"), "odd", {},
         newer, {}, QStringLiteral("Odd")},
        {QStringLiteral("sched"), QStringLiteral("KVSCHEDULERBINDIR"), QStringLiteral("filedate"), QStringLiteral("KvJob.dat"),
         "job", {}, newer, {}, QStringLiteral("Scheduler")},
    };
}

// Adds three files of a known age to the base fixture's server folder, so that goodItems() meets
// older, equal and missing files. Tests of a refused update end with expectUntouched(), which
// relies on exactly these contents.
class UpdateRun : public QuickUpdateTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so it has to be called explicitly, and before the
        // helpers that use the server folder.
        QuickUpdateTest::SetUp();
        writeServerFile(QStringLiteral("KvReports.dat"), "old reports", kInstalled);
        writeServerFile(QStringLiteral("Installers/Setup.dat"), "old setup", kInstalled);
        writeServerFile(QStringLiteral("EmailTemplates/a.htm"), "old a", kInstalled);
    }

    // Nothing in the server folder was replaced.
    void expectUntouched()
    {
        // SetUp here writes no client; this content and version 5.0.0.1250 come from the base
        // fixture.
        EXPECT_EQ(readServerFile(QStringLiteral("KvClient")), "installed client");
        EXPECT_EQ(kv::tools::readFileVersion(serverFile(QStringLiteral("KvClient"))), QStringLiteral("5.0.0.1250"));
        EXPECT_EQ(readServerFile(QStringLiteral("KvReports.dat")), "old reports");
        EXPECT_EQ(readServerFile(QStringLiteral("EmailTemplates/a.htm")), "old a");
        // Neither new.xml nor ran-after.txt exists at the start, so finding one would mean that an
        // item was installed or a command was run despite the refusal.
        EXPECT_FALSE(QFile::exists(serverFile(QStringLiteral("Configuration/new.xml"))));
        EXPECT_FALSE(QFile::exists(serverFile(QStringLiteral("ran-after.txt"))));
        EXPECT_FALSE(QFile::exists(work + QStringLiteral("/TEMP.DAT")));
    }
};

} // namespace

TEST_F(UpdateRun, AGoodSignedUpdateIsInstalled)
{
    // The second argument is the version text in the list, the third the key that signs the list;
    // a null key publishes it unsigned. Without a fourth argument the files are not signed with a
    // different key.
    publish(goodItems(), QString(), &publisher());
    auto update = makeUpdate();
    QList<int> steps;
    // Fetches the list and compares it with the server folder. No program is replaced until
    // update() is called, but backups and date records are already written here, as the checks
    // before update() show.
    ASSERT_EQ(update->fetchAndInspect([&](int step) { steps.append(step); }), QuickUpdate::ListOutcome::Planned)
        << update->error().toStdString();
    EXPECT_EQ(steps, QList<int>({1, 2, 3, 4, 5, 6, 7, 8})) << "no scheduler folder: its step is left out";

    // What was planned, in group order: the same-date, odd-typed and scheduler items are not.
    QStringList keys;
    for (const auto &line : update->planned())
        keys << line.itemKey;
    EXPECT_EQ(keys, QStringList({QStringLiteral("client"), QStringLiteral("reports"), QStringLiteral("newconfig"),
                                 QStringLiteral("templates")}));
    // A dated item is backed up under its old modification time: 2 March 2026, 08:15:30 becomes
    // the folder 20260302081530. A versioned item uses its old version instead, here 5.0.0.1250.
    const auto &reports = update->planned()[1];
    EXPECT_EQ(reports.backup, server + QStringLiteral("backups/KvReports/20260302081530/KvReports.dat"));
    EXPECT_EQ(update->planned()[0].backup, server + QStringLiteral("backups/KvClient/5.0.0.1250/KvClient"));
    EXPECT_TRUE(update->planned()[2].backup.isEmpty()) << "a missing file has nothing to back up";
    EXPECT_EQ(readServerFile(QStringLiteral("backups/KvReports/20260302081530/KvReports.dat")), "old reports");
    EXPECT_EQ(update->runAfter(), QStringList({QStringLiteral("touch ran-after.txt")}));
    // The listed date is recorded during inspection, before the file itself is replaced, so this
    // record alone does not prove that an item was installed.
    kv::ini::IniFile record(serverFile(QStringLiteral("updatedata.ini")));
    EXPECT_EQ(record.readString(QStringLiteral("filedates"), QStringLiteral("reports"), QString()),
              dayText(kInstalled.addSecs(60)));

    auto done = update->update();
    ASSERT_TRUE(done) << done.error().toStdString();
    EXPECT_EQ(readServerFile(QStringLiteral("KvClient")), "new client");
    EXPECT_EQ(kv::tools::readFileVersion(serverFile(QStringLiteral("KvClient"))), QStringLiteral("5.0.0.1389"));
    EXPECT_EQ(readServerFile(QStringLiteral("KvReports.dat")), "new reports");
    // The installed file takes over the listed date, not the time of installation. The second run
    // below depends on it: equal dates keep the reports out of the new plan.
    EXPECT_EQ(QFileInfo(serverFile(QStringLiteral("KvReports.dat"))).lastModified(), kInstalled.addSecs(60));
    EXPECT_EQ(readServerFile(QStringLiteral("Configuration/new.xml")), "<new/>");
    // SetUp wrote just a.htm, so this covers both overwriting an existing template and adding new
    // ones from the archive.
    for (const char *name : {"a.htm", "b.htm", "c.htm"})
        EXPECT_EQ(readServerFile(QStringLiteral("EmailTemplates/") + QLatin1String(name)), QByteArray("content of ") + name);
    EXPECT_FALSE(QFile::exists(serverFile(QStringLiteral("EmailTemplates/templates.zip")))) << "the archive itself is not kept";
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/TEMP.DAT")));
    EXPECT_EQ(readServerFile(QStringLiteral("Installers/Setup.dat")), "old setup");

    // The command ran as an argument list in the server folder.
    ASSERT_EQ(runner.ran.size(), 1);
    EXPECT_EQ(runner.ran[0].program, QStringLiteral("touch"));
    EXPECT_EQ(runner.ran[0].arguments, QStringList({QStringLiteral("ran-after.txt")}));
    EXPECT_EQ(runner.ran[0].workingFolder, server);
    // The file the command creates is there, so the command was really carried out and not merely
    // noted in the list of runs.
    EXPECT_TRUE(QFile::exists(serverFile(QStringLiteral("ran-after.txt"))));
    // The descriptions follow the order of the plan, separated by line breaks, and keep the markup
    // they had in the list.
    EXPECT_TRUE(update->summaryPage(QStringLiteral("#f0f0f0")).contains(QStringLiteral("<b>KvClient</b> 5.0.0.1389<br>Reports<br>")));

    // The list request names the installed version; every request carries the user agent.
    const QStringList log = requests();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("/support/kv50/QuickUpdate/QuickUpdateList.asp?LV=")));
    // The list was requested before the client was replaced, so the request carries the old
    // version 5.0.0.1250, not 5.0.0.1389.
    EXPECT_TRUE(log.first().contains(QStringLiteral("&CurVersion=5.0.0.1250&ServerDir="))) << log.first().toStdString();
    for (const QString &line : log)
        EXPECT_TRUE(line.endsWith(QStringLiteral("|Kelvaro QuickUpdate 3.2.1"))) << line.toStdString();

    // Run again: only the archive is planned once more, since an archive item
    // leaves no file of its own name to compare with.
    auto again = makeUpdate();
    ASSERT_EQ(again->fetchAndInspect(), QuickUpdate::ListOutcome::Planned);
    ASSERT_EQ(again->planned().size(), 1);
    EXPECT_EQ(again->planned().first().itemKey, QStringLiteral("templates"));
}

TEST_F(UpdateRun, TheSchedulerGroupCountsWhenItsFolderExists)
{
    // The folder must exist before the inspection, which decides there whether the scheduler group
    // counts. With it there are nine steps instead of eight, and KvJob.dat, missing from the
    // folder, is planned last.
    QDir().mkpath(serverFile(QStringLiteral("KvScheduler/Bin")));
    publish(goodItems(), QString(), &publisher());
    auto update = makeUpdate();
    QList<int> steps;
    ASSERT_EQ(update->fetchAndInspect([&](int step) { steps.append(step); }), QuickUpdate::ListOutcome::Planned);
    EXPECT_EQ(steps.size(), 9);
    EXPECT_EQ(update->planned().last().itemKey, QStringLiteral("sched"));
}

// The list is still good, so the inspection succeeds; the change comes to light when update()
// checks the downloaded file. The client precedes the reports in the plan and is unaltered, yet it
// too must stay as installed.
TEST_F(UpdateRun, AnAlteredFileReplacesNothing)
{
    QList<Item> items = goodItems();
    publish(items, QString(), &publisher());
    // Someone changed a file on the way after the publisher signed it.
    QFile file(published(QStringLiteral("KvReports.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("new reports, with something added");
    // Closing flushes the buffer, so the server hands out the altered bytes and not a partly
    // written file.
    file.close();
    auto update = makeUpdate();
    ASSERT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Planned);
    auto done = update->update();
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().contains(QStringLiteral("KvReports.dat does not carry the publisher's signature")))
        << done.error().toStdString();
    EXPECT_TRUE(done.error().contains(QStringLiteral("Nothing was replaced.")));
    expectUntouched();
    // The run-after command belongs to a completed update, so a refused one must not start it.
    EXPECT_TRUE(runner.ran.isEmpty());
}

TEST_F(UpdateRun, FilesSignedWithAnotherKeyReplaceNothing)
{
    const KeyPair other = KeyPair::generate();
    // The list is signed by the publisher and the files by the other key. The inspection therefore
    // passes, and the refusal has to come from the check of the files in update().
    publish(goodItems(), QString(), &publisher(), &other);
    auto update = makeUpdate();
    ASSERT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Planned);
    ASSERT_FALSE(update->update());
    expectUntouched();
}

TEST_F(UpdateRun, AListSignedWithAnotherKeyOrUnsignedIsRefused)
{
    const KeyPair other = KeyPair::generate();
    // Both cases must fail, but with different messages, so that a wrong signature can be told
    // from a missing one.
    struct Case {
        const char *name;
        const KeyPair *signer;
        QString message;
    };
    const Case cases[] = {
        {"another key", &other, QStringLiteral("does not match the publisher's key")},
        {"unsigned", nullptr, QStringLiteral("is not signed by the publisher")},
    };
    for (const Case &c : cases) {
        publish(goodItems(), QString(), c.signer);
        auto update = makeUpdate();
        EXPECT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Failed) << c.name;
        EXPECT_TRUE(update->error().contains(c.message)) << c.name << ": " << update->error().toStdString();
        EXPECT_TRUE(update->planned().isEmpty()) << c.name;
        // A refused list is dropped before the server folder is inspected. An accepted one would
        // already have left backups and updatedata.ini at this point, even without a call to
        // update().
        EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("backups")))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(serverFile(QStringLiteral("updatedata.ini")))) << c.name;
        expectUntouched();
    }
}

TEST_F(UpdateRun, AnAlteredListIsRefused)
{
    publish(goodItems(), QString(), &publisher());
    QFile list(published(QStringLiteral("QuickUpdateList.asp")));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QByteArray text = list.readAll();
    // An open QFile cannot be opened a second time, so it is closed before being reopened for
    // writing.
    list.close();
    // The signature covers the command text as well. If the text to replace were not found, the
    // list would stay good and the expected failure below would not occur, so this string must
    // match the one in goodItems().
    text.replace("touch ran-after.txt", "rm -rf ..........");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write(text);
    list.close();
    auto update = makeUpdate();
    EXPECT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Failed);
    expectUntouched();
}

TEST_F(UpdateRun, ADroppedConnectionReplacesNothing)
{
    publish(goodItems(), QString(), &publisher());
    // The presence of this marker beside templates.zip makes the test server break off that
    // download. The templates come last in the plan, so the client, reports and settings ahead of
    // them must also be left alone.
    QFile marker(published(QStringLiteral("templates.zip.drop")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    auto update = makeUpdate();
    ASSERT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Planned);
    auto done = update->update();
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().contains(QStringLiteral("Nothing was replaced."))) << done.error().toStdString();
    expectUntouched();
}

TEST_F(UpdateRun, AServerWithoutATrustedCertificateIsRefused)
{
    publish(goodItems(), QString(), &publisher());
    // With false, the downloader is not told to trust the test certificate. The connection then
    // fails before any request is sent, which is why the server's log stays empty.
    auto update = makeUpdate(false);
    EXPECT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Failed);
    EXPECT_FALSE(update->error().isEmpty());
    EXPECT_TRUE(requests().isEmpty()) << "no request got through the TLS handshake";
    expectUntouched();
}

TEST_F(UpdateRun, AnExpiredListEndsTheWizard)
{
    struct Case {
        QString version;
        QuickUpdate::ListOutcome outcome;
    };
    // Version "B" ends the update before anything is planned, while "A" and an empty version let
    // it go on. The loop does not call update(), so the old files remain and the third case still
    // has something to plan.
    const Case cases[] = {
        {QStringLiteral("B"), QuickUpdate::ListOutcome::Expired},
        {QStringLiteral("A"), QuickUpdate::ListOutcome::Planned},
        {QString(), QuickUpdate::ListOutcome::Planned},
    };
    for (const Case &c : cases) {
        publish(goodItems(), c.version, &publisher());
        auto update = makeUpdate();
        EXPECT_EQ(update->fetchAndInspect(), c.outcome) << c.version.toStdString();
    }
}

TEST_F(UpdateRun, AnArchiveWithAPathOutOfItsFolderIsRefusedWhole)
{
    const QString newer = dayText(kInstalled.addSecs(60));
    // From EmailTemplates, "../../escaped.htm" leads out of the server folder. The harmless a.htm
    // stands before it in the archive, so the test also shows that no entry is written until the
    // whole archive has been checked.
    publish({{QStringLiteral("templates"), QStringLiteral("TEMPLATESDIR"), QStringLiteral("filedate"),
              QStringLiteral("templates.zip"), zipOf({QStringLiteral("a.htm"), QStringLiteral("../../escaped.htm")}), {}, newer,
              {}, {}}},
            QString(), &publisher());
    auto update = makeUpdate();
    // The entries of an archive are not looked at during inspection, so the item is planned and
    // the refusal comes from update().
    ASSERT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Planned);
    auto done = update->update();
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().contains(QStringLiteral("outside its folder"))) << done.error().toStdString();
    EXPECT_EQ(readServerFile(QStringLiteral("EmailTemplates/a.htm")), "old a");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.htm"))));
}

TEST_F(UpdateRun, AListedNameOutOfItsFolderIsLeftOut)
{
    const QString newer = dayText(kInstalled.addSecs(60));
    // Unlike a bad archive entry, a bad name in the list drops that item without an error. As it
    // is the sole item here, nothing remains to be planned and the outcome is NoUpdateNeeded.
    publish({{QStringLiteral("evil"), QStringLiteral("SERVERDIR"), QStringLiteral("filedate"), QStringLiteral("../evil.dat"),
              "evil", {}, newer, {}, {}}},
            QString(), &publisher());
    auto update = makeUpdate();
    EXPECT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::NoUpdateNeeded);
}

// An old list keeps its valid signature forever: once replayed, it put an old
// program back over a newer one that had no version file (counted 0.0.0.0).
// Lists now carry a sequence number; one below the number recorded at the last
// update is refused, and a file without a version file is at the version the
// last update recorded for it.
TEST_F(UpdateRun, AnOlderSignedListIsNeverAppliedAgain)
{
    // Builds a list with one versioned item, so that the steps below differ just in sequence
    // number, version and content.
    const auto tool = [](const char *version, const QByteArray &content) {
        return QList<Item>{{QStringLiteral("tool"), QStringLiteral("SERVERDIR"), QStringLiteral("version"),
                            QStringLiteral("KvTool"), content, QString::fromLatin1(version), {}, {}, QStringLiteral("Tool")}};
    };
    // publish() puts the fixture's sequence into the list, so it has to be set before each call.
    // Installing this list records 7, the number the later lists are measured against.
    sequence = 7;
    publish(tool("5.0.0.2", "fixed tool"), QString(), &publisher());
    auto update = makeUpdate();
    ASSERT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Planned) << update->error().toStdString();
    ASSERT_TRUE(update->update().ok());
    EXPECT_EQ(readServerFile(QStringLiteral("KvTool")), "fixed tool");
    kv::ini::IniFile record(serverFile(QStringLiteral("updatedata.ini")));
    EXPECT_EQ(record.readString(QStringLiteral("sequence"), QStringLiteral("List"), QString()), QStringLiteral("7"));
    EXPECT_EQ(record.readString(QStringLiteral("versions"), QStringLiteral("tool"), QString()), QStringLiteral("5.0.0.2"));
    // The program loses its version file (copied by hand, say).
    ASSERT_TRUE(QFile::remove(kv::tools::versionFilePath(serverFile(QStringLiteral("KvTool")))));

    // The old list of the faulty tool, replayed with its good signature.
    sequence = 6;
    publish(tool("5.0.0.1", "faulty tool"), QString(), &publisher());
    update = makeUpdate();
    // The list is properly signed, but 6 is below the recorded 7, so it fails before any version
    // is compared.
    EXPECT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Failed);
    EXPECT_TRUE(update->error().contains(QStringLiteral("older than the one installed"))) << update->error().toStdString();
    EXPECT_TRUE(update->planned().isEmpty());
    // A list without a sequence number.
    sequence = 0;
    publish(tool("5.0.0.1", "faulty tool"), QString(), &publisher());
    update = makeUpdate();
    EXPECT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::Failed);
    EXPECT_TRUE(update->error().contains(QStringLiteral("no sequence number"))) << update->error().toStdString();
    // A newer list that still names the old version: the recorded version
    // counts, not 0.0.0.0.
    sequence = 8;
    publish(tool("5.0.0.1", "faulty tool"), QString(), &publisher());
    update = makeUpdate();
    EXPECT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::NoUpdateNeeded) << update->error().toStdString();
    EXPECT_EQ(readServerFile(QStringLiteral("KvTool")), "fixed tool");
    // The list installed last may be fetched again.
    sequence = 7;
    publish(tool("5.0.0.2", "fixed tool"), QString(), &publisher());
    update = makeUpdate();
    // An equal number is allowed, since 7 is not below 7; a refusal here would make a repeated
    // check for updates end in an error.
    EXPECT_EQ(update->fetchAndInspect(), QuickUpdate::ListOutcome::NoUpdateNeeded) << update->error().toStdString();
    // The list with number 8 was read but installed nothing, so the record still says 7.
    EXPECT_EQ(record.readString(QStringLiteral("sequence"), QStringLiteral("List"), QString()), QStringLiteral("7"));
}

TEST(DayNumbers, DatesRoundTripAtWholeSeconds)
{
    using namespace kv::quickupdate;
    const QDateTime t(QDate(2026, 3, 2), QTime(8, 15, 30));
    // The time 08:15:30 is 29730 of 86400 seconds, a fraction a double cannot hold exactly. The
    // conversion must round to whole seconds, or the result could be a moment off and dates that
    // are equal would compare as different.
    EXPECT_EQ(fromDayNumber(toDayNumber(t)), t);
    // Day 0 is 30 December 1899, so day 2 is 1 January 1900 and the half day gives noon.
    EXPECT_EQ(fromDayNumber(2.5), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
    EXPECT_EQ(*parseDayNumber(QStringLiteral("46082.5")), 46082.5);
    EXPECT_FALSE(parseDayNumber(QStringLiteral("soon")));
    // Out of range or not finite: the seconds would overflow a 64-bit count.
    for (const char *text : {"1e300", "-1e300", "inf", "-inf", "nan", "2958466", "-693594"})
        EXPECT_FALSE(parseDayNumber(QString::fromLatin1(text))) << text;
    // The limits themselves are valid: 2958465 is 31 December 9999 and -693593 is 1 January of
    // year 1. The loop above tries the next whole number beyond each.
    EXPECT_TRUE(parseDayNumber(QStringLiteral("2958465")));
    EXPECT_TRUE(parseDayNumber(QStringLiteral("-693593")));
    // The conversions take a plain double that may not have come through parseDayNumber(), so they
    // keep to the range themselves: too large a value becomes the last day.
    EXPECT_EQ(fromDayNumber(1e300), fromDayNumber(kLastDayNumber));
    // Comparisons with NaN are false, so a plain range check would let it through; it has to count
    // as the first day, the oldest possible date.
    EXPECT_EQ(daySeconds(std::numeric_limits<double>::quiet_NaN()), daySeconds(kFirstDayNumber));
}

// Saved inputs: archives whose entries would be written outside their folder,
// and a list in the old form without a signature.
TEST(SavedInputs, ArchivesLeavingTheirFolderAreRefused)
{
    for (const char *name : {"escaping-entry.zip", "absolute-entry.zip"}) {
        QFile file(QStringLiteral(KV_QUICKUPDATE_DATA "/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const auto entries = kv::quickupdate::readZip(file.readAll());
        // One bad entry makes readZip() return an error in place of the entries, so a caller gets
        // nothing it could write out in part.
        ASSERT_FALSE(entries) << name;
        EXPECT_TRUE(entries.error().contains(QStringLiteral("outside its folder"))) << name;
    }
}

TEST(SavedInputs, AnUnsignedListIsRefused)
{
    QFile file(QStringLiteral(KV_QUICKUPDATE_DATA "/unsigned-list.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A fresh pair is enough, because the first check concerns a text with no signature at all and
    // the second signs it with the matching secret key.
    const KeyPair pair = KeyPair::generate();
    const auto key = kv::quickupdate::PublisherKey::fromBase64(QString::fromLatin1(pair.publicKey.toBase64()));
    ASSERT_TRUE(key);
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(kv::quickupdate::readSignedList(bytes, *key));
    // Signed, the same text reads.
    const auto list = kv::quickupdate::readSignedList(kv::quickupdate::signList(bytes, pair.secretKey), *key);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->value(QStringLiteral("versions"), QStringLiteral("CLIENT")), QStringLiteral("9.0.0.0"));
}
