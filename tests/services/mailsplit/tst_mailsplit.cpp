// The attachment splitter in-process on message files in a temporary Inbox.

#include <mailsplit/attachmentarchive.h>
#include <mailsplit/mailsplitter.h>

#include <mailcorpus.h>
#include <recordingscheduler.h>

#include <services/common/jobfile.h>
#include <services/common/splitqueue.h>
#include <docfile/docfile.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <capturedconsole.h>

#include <gtest/gtest.h>

#include <cstdio>

using namespace kv::services;
using namespace kvtest::mailin;

namespace {

using kvtest::CapturedConsole;

// A file that is missing or cannot be opened reads as empty, so callers see a failed byte
// comparison and no separate error.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a multipart/mixed message whose first part is the text body, so the files are numbered
// from the second part on: with a.pdf and b.zip, the body is 1.1, a.pdf is 1.2 and b.zip is 1.3.
// Names go into the headers as they are, so a name holding a double quote would end the parameter
// early.
QByteArray withAttachments(const QList<QPair<QByteArray, QByteArray>> &files) // name, content
{
    QByteArray m = "From: a@example.org\r\nTo: b@example.org\r\nSubject: files\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"zz\"\r\n\r\n--zz\r\nContent-Type: text/plain\r\n\r\n"
                   "the body text\r\n";
    for (const auto &[name, content] : files) {
        // The match is case-sensitive, and a name without the .pdf ending gets the zip type
        // whatever its content.
        const QByteArray type = name.endsWith(".pdf") ? "application/pdf" : "application/zip";
        m += "--zz\r\nContent-Type: " + type + "; name=\"" + name + "\"\r\nContent-Disposition: attachment; filename=\""
            + name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + content.toBase64() + "\r\n";
    }
    // The closing boundary ends the last part. With an empty list the message is still complete
    // and holds the body alone.
    return m + "--zz--\r\n";
}

// Each test has a temporary folder of its own that serves as the Inbox. put() fills it, run()
// splits in-process and keeps the printed text in console, and exists() looks at what came out.
struct MailSplit : ::testing::Test {
    // The name may include a subfolder, which must exist already because opening a file does not
    // create folders. The file is closed on return, so the bytes are on disk before a splitter
    // reads the path.
    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The notifier is built with an empty folder name here. SummaryNoticeReachesTheScheduler needs
    // a listening scheduler and therefore builds its own frame.
    int run(const QStringList &arguments)
    {
        CapturedConsole out;
        JobProgramFrame frame(out.console, SchedulerNotifier(QString()));
        MailSplitEnvironment env;
        // The server folder lies inside the temporary folder and its path ends in a slash. A job
        // given by name alone is found in JOBQUEUE below it, as JobFolderAndMissingFile shows.
        env.serverDir = [this]() -> kv::Result<QString> { return dir.filePath(QStringLiteral("server")) + QLatin1Char('/'); };
        const int code = runMailSplit(arguments, frame, env);
        // Each run replaces the text of the one before, so expectations about a first run have to
        // stand before the second call.
        console = out.text();
        return code;
    }
    bool exists(const QString &name) const { return QFile::exists(dir.filePath(name)); }

    QTemporaryDir dir;
    QString console;
};

} // namespace

TEST_F(MailSplit, PlainMessageIsSkipped)
{
    const QString path = put(QStringLiteral("A.kve"), messageFor(int(Kind::Plain)));
    EXPECT_EQ(run({path}), 0);
    EXPECT_TRUE(console.contains(QStringLiteral("#Processing A.kve\n Decoding\n No sub-parts identified.  Skipping")))
        << console.toStdString();
    EXPECT_FALSE(exists(QStringLiteral("A.ORIG")));
    EXPECT_FALSE(exists(QStringLiteral("A.ATT")));
}

// Part 1.2 is looked at and left in place. With nothing extracted, neither a backup nor an archive
// is made.
TEST_F(MailSplit, BodiesOnlyChangeNothing)
{
    const QByteArray original = messageFor(int(Kind::Alternative));
    const QString path = put(QStringLiteral("B.kve"), original);
    EXPECT_EQ(run({path}), 0);
    EXPECT_TRUE(console.contains(QStringLiteral(" 1.2: Normal MIME type, not extracted.")));
    EXPECT_FALSE(exists(QStringLiteral("B.ORIG")));
    EXPECT_FALSE(exists(QStringLiteral("B.ATT")));
    // Comparing the bytes also catches a message that was written again with the same meaning but
    // other line ends or header folding.
    EXPECT_EQ(readAll(path), original);
    EXPECT_FALSE(console.contains(QStringLiteral("Extracted")));
}

// Two attachments: found from the last part to the first; the archive, the
// ".ORIG" and the rewritten message.
TEST_F(MailSplit, TwoAttachments)
{
    const QByteArray pdf = "%PDF-1.4 first file";
    const QByteArray zip = QByteArray("PK\x03\x04 second file", 18);
    const QByteArray original = withAttachments({{"a.pdf", pdf}, {"b.zip", zip}});
    const QString path = put(QStringLiteral("C.kve"), original);
    EXPECT_EQ(run({path}), 0);
    // The body is 1.1 and a.pdf is 1.2, so b.zip as the third part is 1.3. It is handled before
    // the others, because removing a part from the end leaves the numbers of the earlier parts as
    // they were.
    EXPECT_TRUE(console.contains(QStringLiteral(" 1.3: Found Attached File \"b.zip\"\n   Decoding ... Saving ... Removing ... Done.\n"
                                                " 1.3: Removed from message and placed in Storage.")))
        << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral(" 1.1: Normal MIME type, not extracted.")));
    // The byte count is the sum of the decoded contents, not of their longer base64 text. The
    // expected text stops before the saved figure and leaves that open.
    EXPECT_TRUE(console.contains(QStringLiteral("Extracted 2 attachments containing %1 bytes saving ").arg(pdf.size() + zip.size())));

    // The backup must equal the message byte for byte, since the .kve file itself has been
    // rewritten without its attachments.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("C.ORIG"))), original);
    auto archive = readAttachmentArchive(dir.filePath(QStringLiteral("C.ATT")));
    ASSERT_TRUE(archive.ok()) << archive.error().toStdString();
    ASSERT_EQ(archive.value().size(), 2);
    // Archive entries stand in the order of extraction, so index 0 is the last attachment of the
    // message and index 1 the one before it.
    EXPECT_EQ(archive.value()[0].fileName, QStringLiteral("b.zip"));
    // The message says application/zip; the archive keeps the type in upper case.
    EXPECT_EQ(archive.value()[0].contentType, QStringLiteral("APPLICATION/ZIP"));
    EXPECT_EQ(archive.value()[0].size, zip.size());
    EXPECT_EQ(archive.value()[0].content, zip);
    // The part's own header lines are stored beside its content, with their case and line ends
    // unchanged.
    EXPECT_TRUE(archive.value()[0].headers.contains("Content-Disposition: attachment; filename=\"b.zip\"\r\n"));
    EXPECT_EQ(archive.value()[1].fileName, QStringLiteral("a.pdf"));
    EXPECT_EQ(archive.value()[1].content, pdf);

    auto rewritten = kv::mime::MimeMessage::parseFile(path);
    ASSERT_TRUE(rewritten.ok());
    // The message had three parts, and with both files gone only the text part is left.
    EXPECT_EQ(rewritten.value().structure().children.size(), 1);
    EXPECT_EQ(rewritten.value().plainBody().trimmed(), QStringLiteral("the body text"));
    EXPECT_EQ(rewritten.value().subject(), QStringLiteral("files"));
    // Temporary names begin with a dot, so without QDir::Hidden this list would be empty even if
    // some were left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());

    // A second run finds nothing more and changes nothing.
    const QByteArray afterFirst = readAll(path);
    EXPECT_EQ(run({path}), 0);
    EXPECT_EQ(readAll(path), afterFirst);
    // Saving the already stripped message over the backup in a second run would lose the message
    // as it was received.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("C.ORIG"))), original);
}

// Stream numbers are four hexadecimal digits counted from 0, so the eleventh is 10, written 000A.
// The parts are walked backwards: f10.zip becomes ATTACH0000 and f0.zip becomes ATTACH000A.
TEST_F(MailSplit, EleventhAttachmentIsAttach000A)
{
    QList<QPair<QByteArray, QByteArray>> files;
    for (int i = 0; i < 11; ++i)
        files.append({"f" + QByteArray::number(i) + ".zip", "content " + QByteArray::number(i)});
    const QString path = put(QStringLiteral("D.kve"), withAttachments(files));
    EXPECT_EQ(run({path}), 0);
    auto storage = OpenDocFile(dir.filePath(QStringLiteral("D.ATT")), STGM_READ | STGM_SHARE_DENY_WRITE);
    ASSERT_TRUE(storage);
    EXPECT_TRUE(storage->OpenStream(QStringLiteral("ATTACH000A"), STGM_READ | STGM_SHARE_EXCLUSIVE) != nullptr);
    EXPECT_TRUE(storage->OpenStream(QStringLiteral("HEADERS000A"), STGM_READ | STGM_SHARE_EXCLUSIVE) != nullptr);
    auto first = storage->OpenStream(QStringLiteral("ATTACH0000"), STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(first);
    // The first stream holds the content of f10.zip, which proves the backward order as well as
    // the numbering.
    EXPECT_EQ(first->ReadString(), QByteArray("content 10"));
}

// Nested parts are extracted with their level; a picture with a Content-ID
// stays; names from the message are cleaned.
TEST_F(MailSplit, NestedInlineAndHostileNames)
{
    const QString nested = put(QStringLiteral("E.kve"), messageFor(int(Kind::Nested)));
    const QString related = put(QStringLiteral("F.kve"), messageFor(int(Kind::RelatedInline)));
    // Both messages go through one run, so console holds the output of the two together and the
    // expectations below search it as a whole.
    EXPECT_EQ(run({nested, related}), 0);
    // The first number is the nesting level and the second the position within it: 2.2 is the
    // second part one level down, 1.3 the third part at the top.
    EXPECT_TRUE(console.contains(QStringLiteral(" 2.2: Found Attached File \"screen.png\""))) << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral(" 1.3: Found Attached File \"log.txt\"")));
    EXPECT_TRUE(console.contains(QStringLiteral(" 2.2: Normal MIME type, not extracted."))); // the inline logo

    const QByteArray kept = readAll(related);
    // A body can refer to a picture by its Content-ID, so taking the picture out would leave that
    // reference pointing at nothing.
    EXPECT_TRUE(kept.contains("Content-ID: <logo6>"));
    auto archive = readAttachmentArchive(dir.filePath(QStringLiteral("F.ATT")));
    ASSERT_TRUE(archive.ok());
    ASSERT_EQ(archive.value().size(), 2);
    for (const auto &a : archive.value()) {
        // A slash or backslash could lead a later save into another folder, a tab would shift the
        // fields of the tab-separated INDEX, and a leading dot would make a hidden file.
        EXPECT_FALSE(a.fileName.contains(QLatin1Char('/')) || a.fileName.contains(QLatin1Char('\\'))
                     || a.fileName.contains(QLatin1Char('\t')) || a.fileName.startsWith(QLatin1Char('.')))
            << a.fileName.toStdString();
        EXPECT_EQ(a.contentType, QStringLiteral("APPLICATION/OCTET-STREAM"));
    }
    EXPECT_EQ(archive.value()[0].fileName, QStringLiteral("evilname.exe"));
    // Cleaning must leave letters outside ASCII alone.
    EXPECT_EQ(archive.value()[1].fileName, QStringLiteral("résumé.doc"));
}

// The job list (/j in lower case works), a folder (/S) and a missing file.
TEST_F(MailSplit, JobFolderAndMissingFile)
{
    // Both folders must be there first: the job file is built in JOBQUEUE and put() writes into
    // the other one.
    QDir().mkpath(dir.filePath(QStringLiteral("server/JOBQUEUE")));
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    const QString listedPath = put(QStringLiteral("in/G.kve"), withAttachments({{"g.zip", "g"}}));
    // This message is not named in the job, and its extension is in upper case, which the folder
    // run further down has to accept too.
    put(QStringLiteral("in/H.KVE"), withAttachments({{"h.zip", "h"}}));
    JobFileBuilder builder(dir.filePath(QStringLiteral("server/JOBQUEUE")), QStringLiteral("261217140000001"));
    // Count covers both entries, and the MSG keys are numbered from 1. The second names a file
    // that is not there.
    builder.set(QStringLiteral("IMPORTED"), QStringLiteral("Count"), QStringLiteral("2"));
    builder.set(QStringLiteral("IMPORTED"), QStringLiteral("MSG1"), listedPath);
    builder.set(QStringLiteral("IMPORTED"), QStringLiteral("MSG2"), dir.filePath(QStringLiteral("in/missing.kve")));
    ASSERT_TRUE(builder.finish().ok());

    // The job is given by file name only, without its folder. The missing message is reported in
    // the output, yet the run still ends with 0.
    EXPECT_EQ(run({QStringLiteral("/j"), QStringLiteral("261217140000001.JOB")}), 0);
    EXPECT_TRUE(console.contains(QString::fromUtf8("þKVMAILSPLIT - Version 5.0.0.0")));
    EXPECT_TRUE(console.contains(QStringLiteral("=Adding Job File \"261217140000001.JOB\"")));
    EXPECT_TRUE(console.contains(QStringLiteral("+File \"G.kve\" added to list.")));
    EXPECT_TRUE(console.contains(QStringLiteral("#Processing missing.kve\n Unable to locate file.")));
    EXPECT_TRUE(exists(QStringLiteral("in/G.ATT")));
    // H.KVE lies beside the listed message, so this shows that a job run splits what the list
    // names and not the whole folder.
    EXPECT_FALSE(exists(QStringLiteral("in/H.ATT")));

    // The switch works in lower case here as well. The folder now also holds G.kve and its results
    // from the first run, which must not keep H.KVE from being split.
    EXPECT_EQ(run({QStringLiteral("/s"), dir.filePath(QStringLiteral("in"))}), 0);
    EXPECT_TRUE(console.contains(QStringLiteral("+File \"H.KVE\" added to list.")));
    EXPECT_TRUE(exists(QStringLiteral("in/H.ATT")));
}

// An archive that already exists is opened: its other streams stay, the ones
// written replace theirs. A temporary file left by a killed run is no obstacle.
TEST_F(MailSplit, ExistingArchiveAndLeftoverTemporaryFiles)
{
    {
        // The enclosing scope closes the archive and its streams before the splitter runs. They
        // are opened for exclusive use and would otherwise still be held when it needs them.
        auto old = CreateDocFile(dir.filePath(QStringLiteral("K.ATT")), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        ASSERT_TRUE(old);
        auto s = old->CreateStream(QStringLiteral("KEEPME"), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        ASSERT_TRUE(s);
        s->WriteString("kept");
        auto i = old->CreateStream(QStringLiteral("INDEX"), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        i->WriteString("old\tTEXT/PLAIN\t1\r\n");
    }
    // These stand for a message and an archive that were half written when a run was killed.
    put(QStringLiteral(".K.kve.part"), "torn");
    put(QStringLiteral(".K.ATT.part"), "torn");
    const QString path = put(QStringLiteral("K.kve"), withAttachments({{"k.zip", "new content"}}));
    EXPECT_EQ(run({path}), 0);
    auto storage = OpenDocFile(dir.filePath(QStringLiteral("K.ATT")), STGM_READ | STGM_SHARE_DENY_WRITE);
    ASSERT_TRUE(storage);
    auto kept = storage->OpenStream(QStringLiteral("KEEPME"), STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ReadString(), QByteArray("kept"));
    auto index = storage->OpenStream(QStringLiteral("INDEX"), STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(index);
    // The fields are name, type and decoded size: "new content" has 11 bytes. The old line is
    // gone, so INDEX is replaced and not appended to.
    EXPECT_EQ(index->ReadString(), QByteArray("k.zip\tAPPLICATION/ZIP\t11\r\n"));
    // Gives up the test's own hold on the archive before another program opens the file.
    storage.reset();
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());

    // The archive is a compound file another reader understands.
    QProcess olefile;
    // This needs python3 at that path with the olefile module. If the interpreter is missing, the
    // wait fails; if the module is missing, the listing stays empty and the failure message shows
    // the Python error.
    olefile.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QStringLiteral("import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                                                        "print(sorted('/'.join(e) for e in o.listdir()))"),
                   dir.filePath(QStringLiteral("K.ATT"))});
    ASSERT_TRUE(olefile.waitForFinished(20000));
    const QString listing = QString::fromUtf8(olefile.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QStringLiteral("'ATTACH0000'")) && listing.contains(QStringLiteral("'HEADERS0000'"))
                && listing.contains(QStringLiteral("'INDEX'")) && listing.contains(QStringLiteral("'KEEPME'")))
        << listing.toStdString() << olefile.readAllStandardError().toStdString();
}

// The summary goes to the scheduler at level 2 with the frame's default job
// type; a run that extracts nothing sends none.
TEST_F(MailSplit, SummaryNoticeReachesTheScheduler)
{
    testApp();
    RecordingScheduler scheduler;
    // The receiver and the notifier below must be given the same folder, because that is how they
    // find each other.
    ASSERT_TRUE(scheduler.receiver.listenForServerFolder(kv::ServerFolder::fromStored(dir.path())).ok());
    const QString path = put(QStringLiteral("N.kve"), withAttachments({{"n.zip", "12345"}}));
    const QString plain = put(QStringLiteral("P.kve"), messageFor(int(Kind::Plain)));
    // The split runs inside serve() so that the receiver can take the notice. Each call has a
    // console and a frame of its own.
    auto runWith = [&](const QString &file) {
        return scheduler.serve([&] {
            CapturedConsole out;
            JobProgramFrame frame(out.console, SchedulerNotifier::forServerFolder(kv::ServerFolder::fromStored(dir.path())));
            return runMailSplit({file}, frame, MailSplitEnvironment{});
        });
    };
    EXPECT_EQ(runWith(path), 0);
    ASSERT_EQ(scheduler.logs.size(), 1u);
    EXPECT_EQ(scheduler.logs[0].level, 2);
    EXPECT_EQ(scheduler.logs[0].jobType, JobTypeTest);
    // The count is that of the decoded content: 12345 is 5 bytes, although its base64 text has 8
    // characters.
    EXPECT_TRUE(scheduler.logs[0].text.startsWith(QStringLiteral("Extracted 1 attachments containing 5 bytes saving ")))
        << scheduler.logs[0].text.toStdString();
    EXPECT_EQ(runWith(plain), 0);
    // The count still stands at the one notice of the first run.
    EXPECT_EQ(scheduler.logs.size(), 1u);
}

// What killed splitters leave in a folder is swept by the next run there, and
// the messages an importer queued for splitting that no splitter finished
// are split by it too (the queue goes once they are done).
TEST_F(MailSplit, NextRunSweepsDeadRunsAndSplitsWhatTheyLeft)
{
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    // The three leftovers differ in form: a bare .part ending, a further suffix after .part, and a
    // name with .~ in front and .tmp behind. The sweep has to recognise them all.
    put(QStringLiteral("in/.kvsplit.Q.kve.part"), "torn");
    put(QStringLiteral("in/.kvsplit.Q.ORIG.part.a1B2c3"), "torn");
    put(QStringLiteral("in/.~.kvsplit.Q.ATT.part.x9.tmp"), "torn");
    const QString left = put(QStringLiteral("in/LEFT.kve"), withAttachments({{"left.zip", "left behind"}}));
    const QString mine = put(QStringLiteral("in/MINE.kve"), withAttachments({{"mine.pdf", "this run's"}}));
    // The queue names both messages, but the run below is given only MINE.kve. LEFT.kve can
    // therefore reach the splitter only through the queue found in that folder.
    ASSERT_TRUE(queueForSplitting(dir.filePath(QStringLiteral("in")), {left, mine}).ok());
    ASSERT_EQ(splitQueuesIn(dir.filePath(QStringLiteral("in"))).size(), 1);

    EXPECT_EQ(run({mine}), 0);
    EXPECT_TRUE(console.contains(QStringLiteral("Found Attached File \"left.zip\""))) << console.toStdString();
    for (const char *name : {"in/LEFT.ATT", "in/LEFT.ORIG", "in/MINE.ATT", "in/MINE.ORIG"})
        EXPECT_TRUE(exists(QLatin1String(name))) << name;
    // MINE.kve arrives twice, once as the argument and once from the queue.
    EXPECT_EQ(console.count(QStringLiteral("#Processing MINE.kve")), 1) << "a message listed twice is split once";
    // QDir::Hidden adds hidden files to the ordinary ones, so the filter keeps just the names that
    // start with a dot.
    const QStringList hidden = QDir(dir.filePath(QStringLiteral("in"))).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.")));
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(splitQueuesIn(dir.filePath(QStringLiteral("in"))).isEmpty());
}

// 20,000 tiny attachments: every one is archived under its own name (the
// streams are found by name as they are made, so this stays quick).
TEST_F(MailSplit, TwentyThousandTinyAttachments)
{
    // The count fits the four hexadecimal digits of a stream name: the last index, 19999, is 4E1F.
    constexpr int n = 20000;
    QByteArray m = "From: a@example.org\r\nTo: b@example.org\r\nSubject: many\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"zz\"\r\n\r\n--zz\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
    for (int i = 0; i < n; ++i)
        m += "--zz\r\nContent-Type: application/octet-stream; name=\"f" + QByteArray::number(i)
            + ".bin\"\r\nContent-Disposition: attachment; filename=\"f" + QByteArray::number(i)
            + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nQQ==\r\n";
    m += "--zz--\r\n";
    const QString path = put(QStringLiteral("MANY.kve"), m);
    // The progress lines for 20,000 parts are thrown away and not collected in memory.
    FILE *sink = std::fopen("/dev/null", "w");
    Console quiet(sink);
    MailSplitTotals totals;
    // Called directly, without a frame or arguments, so the totals can be read afterwards from the
    // object passed in.
    splitMessageFile(path, quiet, totals);
    std::fclose(sink);
    EXPECT_EQ(totals.count, n);
    auto archived = readAttachmentArchive(dir.filePath(QStringLiteral("MANY.ATT")));
    ASSERT_TRUE(archived.ok()) << archived.error().toStdString();
    ASSERT_EQ(archived.value().size(), n);
    // Walked from the last part to the first: ATTACH0000 holds the last file.
    EXPECT_EQ(archived.value().first().fileName, QStringLiteral("f%1.bin").arg(n - 1));
    EXPECT_EQ(archived.value().last().fileName, QStringLiteral("f0.bin"));
    // QQ== is the base64 form of the single letter A.
    EXPECT_EQ(archived.value().last().content, QByteArray("A"));
}
