// The mail importer in-process on SQLite and PostgreSQL databases of the full
// schema.

#include <mailimport/inboxname.h>
#include <mailimport/inboxrow.h>
#include <mailimport/mailimporter.h>
#include <pop3/pop3fetcher.h>
#include <peers/dovecotpeer.h>

#include <capturedconsole.h>
#include <mailcorpus.h>
#include <recordingscheduler.h>

#include <services/common/jobfile.h>
#include <services/common/postoffice.h>
#include <db/recordset.h>
#include <db/values.h>
#include <dbfixture.h>
#include <mime/mimemessage.h>
#include <newdb/newdatabase.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

using namespace kv::services;
using namespace kvtest::mailin;

namespace {

using kvtest::CapturedConsole;

// Holds the EMAILINBOX columns the tests compare, filled by row(). Since processed starts as true,
// the default Row that row() returns for a missing row also fails a check that expects an
// unprocessed message.
struct Row {
    QString to, from, subject;
    bool attachments = false;
    bool processed = true;
    QDateTime received;
};

// Gives each test a fresh schema, a temporary server tree and one job file. The usual path is
// dropMessage() into the drop folder, run() to import in this process, then row(), rowCount() and
// the files on disk to see the result. Tests that call run() twice reuse the same job file, so its
// list of imported files carries over from run to run.
class MailImport : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // The base fixture may skip the test or fail to connect. A skip or a fatal failure there
        // does not leave this function by itself, and the code below needs a usable db.
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("pw-for-tests");
        auto made = kv::newdb::createSchema(*db, options);
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
        // The drop folder lies beside the server folder rather than in it, but in the same
        // temporary tree. That keeps drop and Inbox on one file system, which the hard links in
        // NamesLeftByAStoppedRunAreKept need.
        for (const char *sub : {"server/JOBQUEUE", "server/In", "drop"})
            QDir().mkpath(dir.filePath(QLatin1String(sub)));
        job = writeJob(inbox(), drop());
    }
    // The three folder helpers end in a slash because callers append file names to them directly.
    QString serverDir() const { return dir.filePath(QStringLiteral("server")) + QLatin1Char('/'); }
    QString inbox() const { return dir.filePath(QStringLiteral("server/In")) + QLatin1Char('/'); }
    QString drop() const { return dir.filePath(QStringLiteral("drop")) + QLatin1Char('/'); }
    QString writeJob(const QString &inboxDir, const QString &dropDir)
    {
        // The counter keeps job names apart within one test: the first call builds
        // 261217130000001, the second 261217130000002.
        JobFileBuilder builder(serverDir() + QStringLiteral("JOBQUEUE"), QStringLiteral("2612171300%1").arg(++jobs, 5, 10, QLatin1Char('0')));
        builder.set(QStringLiteral("kvimpemail"), QStringLiteral("emailinbox"), inboxDir);
        builder.set(QStringLiteral("kvpop3"), QStringLiteral("maildropdir"), dropDir);
        auto path = builder.finish();
        // A function that returns a value cannot use ASSERT, so a failed build is recorded here
        // and the caller gets an empty file name.
        EXPECT_TRUE(path.ok());
        // Only the bare name is returned, as run() passes it to the importer as the job argument;
        // tests that open the job file put the JOBQUEUE path before it.
        return QFileInfo(path.valueOr(QString())).fileName();
    }
    // Writes one message as base.EML in the drop folder. A failed ASSERT leaves only this helper,
    // so the calling test still goes on. Without a valid time the file keeps the modification time
    // of the write.
    void dropMessage(const QString &base, const QByteArray &bytes, const QDateTime &when = {})
    {
        QFile f(drop() + base + QStringLiteral(".EML"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (when.isValid()) {
            // The time is set after the first close, as flushing buffered bytes later would move
            // it again. ReadWrite is used for the second open because WriteOnly alone would
            // truncate the message just written.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
    }
    // Runs the importer on the fixture's own connection with an empty scheduler name. The captured
    // text replaces that of the run before, so console describes the latest run; a failing
    // ASSERT_EQ(run(), 0) streams it only after run() has returned.
    int run(const QStringList &arguments)
    {
        CapturedConsole out;
        JobProgramFrame frame(out.console, SchedulerNotifier(QString()));
        MailImportEnvironment env;
        env.serverDir = serverDir();
        env.database = db.get();
        const int code = runMailImport(arguments, frame, env);
        console = out.text();
        return code;
    }
    int run() { return run({job}); }
    int rowCount()
    {
        auto n = db->scalar(QStringLiteral("select count(*) from EMAILINBOX"));
        // A failed query gives -1, which no expected count can equal, so it is not mistaken for an
        // empty table.
        return n ? n.value().toInt() : -1;
    }
    // Looks a row up by its Inbox file name. If several rows had that name only the first would be
    // read, so tests that care about duplicates check rowCount() as well.
    Row row(const QString &fileName)
    {
        Row r;
        auto rs = db->query(QStringLiteral("select * from EMAILINBOX where EMAILMESSAGE = :m"), {{QStringLiteral(":m"), fileName}});
        EXPECT_TRUE(rs.ok());
        // A failed query and an empty result both end here with a default Row, before any column
        // is read. ADD_FAILURE marks the test as failed without stopping it.
        if (!rs || rs.value()->eof()) {
            ADD_FAILURE() << "no row for " << fileName.toStdString();
            return r;
        }
        auto &set = *rs.value();
        r.to = set.value(QStringLiteral("EMAILTO")).toString();
        r.from = set.value(QStringLiteral("EMAILFROM")).toString();
        r.subject = set.value(QStringLiteral("SUBJECT")).toString();
        r.attachments = set.value(QStringLiteral("ATTACHMENTS")).toInt() != 0;
        r.processed = set.value(QStringLiteral("PROCESSED")).toInt() != 0;
        r.received = kv::db::toDateTime(set.value(QStringLiteral("DATERECEIVED")));
        return r;
    }

    QTemporaryDir dir;
    QString job;
    QString console;
    int jobs = 0;
};

// Builds a 20-digit name from a fixed 14-digit time and a six-digit number, so baseFor(3) is
// 20261217130000000003. The number belongs to the name alone; tests may put messageFor(0) under
// baseFor(1).
QString baseFor(int seq) { return QStringLiteral("20261217130000%1").arg(seq, 6, 10, QLatin1Char('0')); }

} // namespace

TEST_P(MailImport, ImportsEveryKindOfMessage)
{
    // The time differs from the 13:00:00 in the file names and from the Date header of 14
    // December, so a matching DATERECEIVED can only have come from the file's modification time.
    const QDateTime when(QDate(2026, 12, 17), QTime(13, 14, 15));
    // Below Kind::Count the sequence number equals the kind, so this drops one message of each
    // kind and int(e.kind) finds its file again further down.
    for (int seq = 0; seq < int(Kind::Count); ++seq)
        dropMessage(baseFor(seq), messageFor(seq), when);
    ASSERT_EQ(run(), 0) << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral("= Imported 8 email messages."))) << console.toStdString();
    EXPECT_EQ(rowCount(), 8);
    EXPECT_TRUE(QDir(drop()).entryList(QDir::Files).isEmpty());

    // The flag is not the same as attachmentCount() being above zero. Nested counts two
    // attachments but expects false: its image lies one level down, and its direct log.txt part is
    // text/plain. RelatedInline expects true and has application/octet-stream parts directly under
    // the outer multipart.
    const struct {
        Kind kind;
        bool attachments;
    } expected[] = {{Kind::Plain, false},         {Kind::Html, false},          {Kind::Alternative, false},
                    {Kind::PdfAttachment, true},  {Kind::Nested, false},        {Kind::EncodedHeaders, false},
                    {Kind::RelatedInline, true},  {Kind::Broken, false}};
    for (const auto &e : expected) {
        const int seq = int(e.kind);
        const QString name = baseFor(seq) + QStringLiteral(".kve");
        EXPECT_TRUE(QFile::exists(inbox() + name)) << seq;
        const Row r = row(name);
        EXPECT_EQ(r.attachments, e.attachments) << seq;
        EXPECT_FALSE(r.processed);
        EXPECT_EQ(r.received, when) << seq;
    }
    const Row plain = row(baseFor(0) + QStringLiteral(".kve"));
    EXPECT_EQ(plain.to, QStringLiteral("Help Desk <support@example.com>"));
    EXPECT_EQ(plain.from, QStringLiteral("\"Customer 0\" <customer0@example.org>"));
    EXPECT_EQ(plain.subject, QStringLiteral("Plain question 0"));
    // A message without To; 8-bit header text read as it comes.
    const Row broken = row(baseFor(int(Kind::Broken)) + QStringLiteral(".kve"));
    EXPECT_EQ(broken.to, QStringLiteral("(not specified)"));
    EXPECT_TRUE(broken.subject.startsWith(QStringLiteral("broken"))) << broken.subject.toStdString();
    // Values longer than their columns are cut to fit, never refused.
    const Row encoded = row(baseFor(int(Kind::EncodedHeaders)) + QStringLiteral(".kve"));
    // Equality with the column width proves a cut only because the decoded subject is longer:
    // twelve encoded words of 27 characters make 324 before the number is added.
    EXPECT_EQ(encoded.subject.size(), columnWidth("SUBJECT"));
    EXPECT_TRUE(encoded.subject.startsWith(QStringLiteral("Größenänderung der Tabelle"))) << encoded.subject.toStdString();
    EXPECT_EQ(encoded.to.size(), columnWidth("EMAILTO"));
    EXPECT_TRUE(encoded.to.startsWith(QStringLiteral("Jörg Müller"))) << encoded.to.toStdString();

    // The importer records what it stored in the job file, as full Inbox paths. The first entry
    // belongs to the lowest drop name.
    const QStringList listed = JobFile(serverDir() + QStringLiteral("JOBQUEUE/") + job).importedFiles();
    ASSERT_EQ(listed.size(), 8);
    EXPECT_EQ(listed.first(), inbox() + baseFor(0) + QStringLiteral(".kve"));
    EXPECT_TRUE(console.contains(QStringLiteral("  ATTACHMENTS:   TRUE")));
    EXPECT_TRUE(console.contains(QStringLiteral("  EMAILTO:       Help Desk <support@example.com>")));
}

// Encoded words that decode to line breaks reach From and Subject as blanks,
// never as line breaks in the row.
TEST_P(MailImport, DecodedLineBreaksInFromAndSubjectBecomeBlanks)
{
    // In the From header =0D=0A decodes to CR and LF and the underscore to a space. The Subject
    // hides a line break and a tab inside base64, so neither header shows a raw break before
    // decoding.
    dropMessage(baseFor(1), "From: =?utf-8?Q?Evil=0D=0ABcc:_x@example.org?= <evil@example.org>\r\nTo: b@example.org\r\n"
                            "Subject: =?utf-8?B?" + QByteArray("line one\r\nline two\ttab").toBase64() + "?=\r\n\r\nbody\r\n");
    ASSERT_EQ(run(), 0) << console.toStdString();
    const Row r = row(baseFor(1) + QStringLiteral(".kve"));
    // Each control character becomes one blank: CR and LF give the two blanks after "one", the tab
    // gives the single one before "tab".
    EXPECT_EQ(r.subject, QStringLiteral("line one  line two tab"));
    EXPECT_FALSE(r.from.contains(QLatin1Char('\r')) || r.from.contains(QLatin1Char('\n'))) << r.from.toStdString();
    EXPECT_TRUE(r.from.contains(QStringLiteral("evil@example.org"))) << r.from.toStdString();
}

TEST_P(MailImport, AttachmentFlagLooksAtDirectPartsAndUuencode)
{
    // The PDF sits inside the forwarded message, between the "i" boundaries. The outer "o" level
    // has just a text part and a message/rfc822 part, so the expected flag is false.
    const QByteArray forwarded =
        "From: a@example.org\r\nTo: b@example.org\r\nSubject: fwd\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n--o\r\nContent-Type: text/plain\r\n\r\nsee below\r\n--o\r\n"
        "Content-Type: message/rfc822\r\n\r\nFrom: c@example.org\r\nSubject: inner\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"i\"\r\n\r\n--i\r\nContent-Type: text/plain\r\n\r\ninner\r\n--i\r\n"
        "Content-Type: application/pdf; name=\"a.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--i--\r\n"
        "--o--\r\n";
    // There are no MIME headers here, so the begin line in the body is the only sign of a file. In
    // the data line "#" stands for three bytes and "86)C" decodes to "abc"; the backquote line has
    // length zero and ends the data.
    const QByteArray uuencoded = "From: a@example.org\r\nTo: b@example.org\r\nSubject: uu\r\n\r\nfile follows\r\n"
                                 "begin 644 a.txt\r\n#86)C\r\n`\r\nend\r\n";
    dropMessage(QStringLiteral("20261217130000000101"), forwarded);
    dropMessage(QStringLiteral("20261217130000000102"), uuencoded);
    ASSERT_EQ(run(), 0) << console.toStdString();
    EXPECT_FALSE(row(QStringLiteral("20261217130000000101.kve")).attachments);
    EXPECT_TRUE(row(QStringLiteral("20261217130000000102.kve")).attachments);
}

// The same drop file imported again (its delete had failed) updates the one
// row and is not listed twice.
TEST_P(MailImport, SameFileImportedAgainUpdatesOneRow)
{
    dropMessage(baseFor(1), messageFor(0));
    ASSERT_EQ(run(), 0) << console.toStdString();
    // Altering the stored subject makes the second import visible: had it skipped the existing
    // row, "Changed subject" would still be there.
    exec(QStringLiteral("update EMAILINBOX set SUBJECT = 'Changed subject'"));
    dropMessage(baseFor(1), messageFor(0));
    ASSERT_EQ(run(), 0) << console.toStdString();
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(row(baseFor(1) + QStringLiteral(".kve")).subject, QStringLiteral("Plain question 0"));
    // Both runs write to the same job file, so a size of 1 shows that the second import did not
    // append the path again.
    EXPECT_EQ(JobFile(serverDir() + QStringLiteral("JOBQUEUE/") + job).importedFiles().size(), 1);
    QFile f(inbox() + baseFor(1) + QStringLiteral(".kve"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), messageFor(0));
    EXPECT_EQ(QDir(inbox()).entryList({QStringLiteral("*.kve")}, QDir::Files).size(), 1);
}

// Another message under a name the Inbox has already (a file, a file the
// splitter set aside as ".ORIG", or only a row) never replaces it: it gets
// the next free name, and the earlier message keeps its file and row.
TEST_P(MailImport, NameOfAnotherMessageIsNeverReused)
{
    dropMessage(baseFor(1), messageFor(0));
    ASSERT_EQ(run(), 0) << console.toStdString();
    QByteArray other = messageFor(0);
    // Only the subject differs, so telling the two messages apart takes a comparison of their
    // bytes; the name and the other headers are the same.
    other.replace("Plain question 0", "Changed subject");
    dropMessage(baseFor(1), other);
    ASSERT_EQ(run(), 0) << console.toStdString();
    const QString second = nextInboxName(baseFor(1), 1);
    // Pins the naming rule with a worked value: the last six digits go from 000001 to 001001, and
    // the name keeps its 20 digits.
    EXPECT_EQ(second, QStringLiteral("20261217130000001001"));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(row(baseFor(1) + QStringLiteral(".kve")).subject, QStringLiteral("Plain question 0"));
    EXPECT_EQ(row(second + QStringLiteral(".kve")).subject, QStringLiteral("Changed subject"));
    QFile first(inbox() + baseFor(1) + QStringLiteral(".kve"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), messageFor(0));
    QFile moved(inbox() + second + QStringLiteral(".kve"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), other);
    EXPECT_TRUE(console.contains(QStringLiteral("STORED AS:     %1.kve").arg(second))) << console.toStdString();
    EXPECT_EQ(JobFile(serverDir() + QStringLiteral("JOBQUEUE/") + job).importedFiles().size(), 2);

    // A split message (only its ".ORIG" holds the bytes as received), and a
    // name that only a row still has.
    QFile::rename(inbox() + baseFor(1) + QStringLiteral(".kve"), inbox() + baseFor(1) + QStringLiteral(".ORIG"));
    dropMessage(baseFor(1), messageFor(0));
    dropMessage(baseFor(2), messageFor(2));
    exec(QStringLiteral("insert into EMAILINBOX (EMAILMESSAGE, SUBJECT, PROCESSED) values ('%1.kve', 'linked away', 1)").arg(baseFor(2)));
    ASSERT_EQ(run(), 0) << console.toStdString();
    // Two rows were there before. The message matched through .ORIG adds none, the inserted row
    // makes three, and messageFor(2) under its new name makes four.
    EXPECT_EQ(rowCount(), 4);
    EXPECT_FALSE(QFile::exists(inbox() + baseFor(1) + QStringLiteral(".kve"))) << "the same message: no second copy";
    EXPECT_EQ(row(baseFor(2) + QStringLiteral(".kve")).subject, QStringLiteral("linked away"));
    EXPECT_TRUE(QFile::exists(inbox() + nextInboxName(baseFor(2), 1) + QStringLiteral(".kve")));
    EXPECT_TRUE(QDir(drop()).entryList(QDir::Files).isEmpty());
}

// A run stopped after it gave drop files their Inbox names but before their
// rows: the next run recognises each name as the same message, keeps it and
// writes the row; no message gets a second name.
TEST_P(MailImport, NamesLeftByAStoppedRunAreKept)
{
    dropMessage(baseFor(1), messageFor(0));
    dropMessage(baseFor(2), messageFor(1));
    for (int seq : {1, 2}) // second names, as the stopped run gave them
        ASSERT_EQ(::link(QFile::encodeName(drop() + baseFor(seq) + QStringLiteral(".EML")).constData(),
                         QFile::encodeName(inbox() + baseFor(seq) + QStringLiteral(".kve")).constData()),
                  0);
    ASSERT_EQ(run(), 0) << console.toStdString();
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(row(baseFor(1) + QStringLiteral(".kve")).subject, QStringLiteral("Plain question 0"));
    EXPECT_EQ(row(baseFor(2) + QStringLiteral(".kve")).subject, QStringLiteral("HTML question 1"));
    // Hidden files are listed too, so a leftover .kve name that starts with a dot would also raise
    // the count.
    const QStringList messages = QDir(inbox()).entryList({QStringLiteral("*.kve")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(messages.size(), 2) << messages.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QDir(drop()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(JobFile(serverDir() + QStringLiteral("JOBQUEUE/") + job).importedFiles().size(), 2);
}

// The fetcher's clock set back: a message fetched under the very time stamp
// of one fetched and imported before gets the same drop name. It arrives in
// the Inbox under a name of its own, and the first keeps its file and row.
TEST_P(MailImport, ClockSetBackNeverOverwritesAnImportedMessage)
{
    kvtest::peers::DovecotPeer peer;
    ASSERT_TRUE(peer.addUser(QStringLiteral("helpdesk"), QStringLiteral("pw")).ok());
    ASSERT_TRUE(peer.addMessage(QStringLiteral("helpdesk"), messageFor(0)).ok());
    auto started = peer.start();
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    // One job serves both programs: the fetcher reads its server and login settings from the
    // kvpop3 section, the importer its Inbox from kvimpemail, and both share maildropdir.
    JobFileBuilder builder(serverDir() + QStringLiteral("JOBQUEUE"), QStringLiteral("261217135900001"));
    builder.set(QStringLiteral("kvimpemail"), QStringLiteral("emailinbox"), inbox());
    builder.set(QStringLiteral("kvpop3"), QStringLiteral("maildropdir"), drop());
    builder.set(QStringLiteral("kvpop3"), QStringLiteral("server"), peer.server());
    builder.set(QStringLiteral("kvpop3"), QStringLiteral("username"), QStringLiteral("helpdesk"));
    builder.set(QStringLiteral("kvpop3"), QStringLiteral("password"), QStringLiteral("pw"));
    builder.set(QStringLiteral("kvpop3"), QStringLiteral("authtype"), QStringLiteral("login"));
    auto built = builder.finish();
    ASSERT_TRUE(built.ok()) << built.error().toStdString();
    const QString retrieveJob = QFileInfo(built.value()).fileName();
    const QDateTime clock(QDate(2026, 12, 17), QTime(13, 0, 0));
    auto fetch = [&] {
        CapturedConsole out;
        JobProgramFrame frame(out.console, SchedulerNotifier(QString()));
        Pop3Environment env;
        env.serverDir = serverDir();
        // Both fetches see the same fixed instant, which is what makes their drop names collide.
        // The empty sleep and the zero lock wait keep the test from pausing.
        env.clock = [&] { return clock; };
        env.sleep = [](int) {};
        env.dropLockWaitMs = 0;
        const int code = runPop3Fetcher({retrieveJob}, frame, env);
        EXPECT_EQ(code, 0) << out.text().toStdString();
    };
    const QString base = pop3BaseName(clock, 1);

    fetch();
    // The file must be there under the expected name before each import. Without these two checks
    // the test could pass although the names had never collided.
    ASSERT_TRUE(QFile::exists(drop() + base + QStringLiteral(".EML")));
    // This import has to empty the drop before the next fetch, so that the second message can take
    // the same drop name.
    ASSERT_EQ(run({retrieveJob}), 0) << console.toStdString();
    ASSERT_TRUE(peer.addMessage(QStringLiteral("helpdesk"), messageFor(1)).ok());
    fetch(); // the same clock: the same drop name
    ASSERT_TRUE(QFile::exists(drop() + base + QStringLiteral(".EML")));
    ASSERT_EQ(run({retrieveJob}), 0) << console.toStdString();

    EXPECT_EQ(rowCount(), 2);
    QFile first(inbox() + base + QStringLiteral(".kve"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), messageFor(0));
    const QString second = nextInboxName(base, 1);
    QFile other(inbox() + second + QStringLiteral(".kve"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), messageFor(1));
    EXPECT_NE(row(base + QStringLiteral(".kve")).subject, row(second + QStringLiteral(".kve")).subject);
}

TEST_P(MailImport, EmptyMailDrop)
{
    ASSERT_EQ(run(), 0) << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral("= Imported 0 email messages.")));
    JobFile jobFile(serverDir() + QStringLiteral("JOBQUEUE/") + job);
    // The default is an empty string, so a missing Count key fails the comparison; an empty drop
    // must still write an explicit 0.
    EXPECT_EQ(jobFile.ini().readString(QStringLiteral("IMPORTED"), QStringLiteral("Count"), QString()), QStringLiteral("0"));
}

// A database failure ends the run; the drop files stay for the next run.
TEST_P(MailImport, DatabaseFailureKeepsTheDropFiles)
{
    dropMessage(baseFor(0), messageFor(0));
    dropMessage(baseFor(1), messageFor(1));
    // With the table renamed the connection still works but statements on EMAILINBOX fail, so the
    // error comes up during the import and not at the start.
    exec(QStringLiteral("alter table EMAILINBOX rename to EMAILINBOX_AWAY"));
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(QDir(drop()).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(JobFile(serverDir() + QStringLiteral("JOBQUEUE/") + job).importedFiles().isEmpty());
}

TEST_P(MailImport, StartErrors)
{
    // The first job names a folder that SetUp() never makes, the second an empty drop path. Both
    // are files of their own, so the fixture's job stays valid for the last check.
    const QString noInbox = writeJob(dir.filePath(QStringLiteral("nowhere")), drop());
    const QString noDrop = writeJob(inbox(), QString());
    const struct {
        QStringList arguments;
        QString line;
    } cases[] = {
        {{}, QStringLiteral("* (2) Missing required job parameter.")},
        {{QStringLiteral("none.JOB")},
         QStringLiteral("* (3) Job file %1JOBQUEUE/none.JOB not found.").arg(serverDir())},
        {{noInbox}, QStringLiteral("* (4) Invalid postoffice inbox directory in job file")},
        {{noDrop}, QStringLiteral("* (5) Invalid mail drop directory in job file")},
    };
    for (const auto &c : cases) {
        // The exit code is 1 for each of these errors; the number in brackets appears only in the
        // console text. The summary line is printed even when the run could not start.
        EXPECT_EQ(run(c.arguments), 1) << c.line.toStdString();
        EXPECT_TRUE(console.contains(c.line)) << console.toStdString();
        EXPECT_TRUE(console.contains(QStringLiteral("= Imported 0 email messages.")));
    }
    // A full path to an existing job file is used as it stands.
    dropMessage(baseFor(0), messageFor(0));
    EXPECT_EQ(run({serverDir() + QStringLiteral("JOBQUEUE/") + job}), 0) << console.toStdString();
    EXPECT_EQ(rowCount(), 1);
}

// "Imported <n> email messages" at level 2 with the mail-in job type; none
// when the drop is empty.
TEST_P(MailImport, NoticeReachesTheScheduler)
{
    testApp();
    RecordingScheduler scheduler;
    // The receiver has to listen before the first run, and under the same server folder that the
    // notifier is built from, or the notice would not reach it.
    ASSERT_TRUE(scheduler.receiver.listenForServerFolder(kv::ServerFolder::fromStored(serverDir())).ok());
    auto runOnce = [&] {
        return scheduler.serve([&] {
            CapturedConsole out;
            JobProgramFrame frame(out.console, SchedulerNotifier::forServerFolder(kv::ServerFolder::fromStored(serverDir())));
            // A connection of the thread that uses it.
            auto connection = testDb->connect();
            if (!connection)
                return -1;
            MailImportEnvironment env;
            env.serverDir = serverDir();
            env.database = connection.value().get();
            return runMailImport({job}, frame, env);
        });
    };
    dropMessage(baseFor(0), messageFor(0));
    dropMessage(baseFor(1), messageFor(1));
    EXPECT_EQ(runOnce(), 0);
    // The second run finds an empty drop and still returns 0. The single log entry checked next
    // therefore belongs to the first run.
    EXPECT_EQ(runOnce(), 0);
    ASSERT_EQ(scheduler.logs.size(), 1u);
    EXPECT_EQ(scheduler.logs[0].text, QStringLiteral("Imported 2 email messages"));
    EXPECT_EQ(scheduler.logs[0].level, 2);
    EXPECT_EQ(scheduler.logs[0].jobType, JobTypeEmailIn);
}

// TEST_P bodies do not run until they are instantiated with parameters; without this line the
// tests above would compile but not be executed.
KV_DB_INSTANTIATE(MailImport);
