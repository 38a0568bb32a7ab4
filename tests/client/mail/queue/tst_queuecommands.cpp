// The E-mail page's commands over real folders and rows on both engines:
// open with the USERLOCKED mark, delete per folder with companions, resend,
// resubmit, the header editor under its lock, and a crash between a file's
// move and its row's delete (thrown in this process, and a real program
// killed there).
#include <queue/queuecommands.h>

#include <dbfixture.h>
#include <filelock/netfilelock.h>
#include <mime/mimemessage.h>
#include <mailview/emailviewer.h>
#include <newdb/demodata.h>
#include <newdb/demofiles.h>
#include <newdb/newdatabase.h>
#include <prompter/scriptedprompter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kv::mail;
using kv::prompt::Answer;

namespace {

// The header editor test expects exactly these two To addresses and this Cc, and the
// killed-program test compares the moved file with these bytes, so a change here must be followed
// there.
const QByteArray kMessage = "From: Ann <ann@example.test>\r\nTo: desk@example.test, bob@example.test\r\nCc: cc@example.test\r\n"
                            "Subject: Printer 1-0001\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nHello\r\n";

// A type of its own lets EXPECT_THROW tell the planned interruption from any other exception.
struct SimulatedCrash {};

// Each test gets a temporary root with the mail folders, a database with the schema, and a
// scripted prompter in place of a user. The viewer callbacks from services() record what would
// have been shown, so tests check files, rows and viewed paths without opening a window.
class QueueCommands : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("first-Password-1");
        auto created = kv::newdb::createSchema(*db, o);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        // Links is not one of the four folders given to the commands; it serves as an empty folder
        // for the interrupted-move test.
        for (const char *sub : {"In", "Out", "Sent", "Deleted", "Links"})
            QDir(root.path()).mkpath(QLatin1String(sub));
        auto rs = db->query(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = 'ADMIN'"));
        ASSERT_TRUE(rs && !(*rs)->isEmpty());
        // This id is what USERLOCKED must hold while the commands have a message open, and tests
        // add to it to stand for another user.
        me = (*rs)->value(0).toInt();
    }
    // The result ends in a slash because tests and commands append the file name directly.
    QString folder(const char *name) const { return root.path() + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/'); }
    // Opening with WriteOnly replaces an existing file, and the QFile destructor flushes and
    // closes it, so the content is on disk when the helper returns.
    void write(const QString &path, const QByteArray &bytes = kMessage)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, so only a comparison with non-empty content
    // also shows that the file exists.
    QByteArray read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The defaults describe an unread message without colour (FLAG 1) that nobody has open
    // (USERLOCKED 0).
    void addInbox(int id, const QString &file, int userLocked = 0, int flag = 1)
    {
        exec(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG, USERLOCKED, SUBJECT, EMAILFROM) "
                            "VALUES (:id, :f, :flag, :u, 'Printer 1-0001', 'ann@example.test')"),
             {{QStringLiteral(":id"), id}, {QStringLiteral(":f"), file}, {QStringLiteral(":flag"), flag}, {QStringLiteral(":u"), userLocked}});
    }
    // A failed query or an empty result gives -1, which keeps it apart from a real 0, such as a
    // released lock or a count of no rows.
    int scalar(const QString &sql) const
    {
        auto rs = db->query(sql);
        return rs && !(*rs)->isEmpty() ? (*rs)->value(0).toInt() : -1;
    }
    QueueCommandServices services()
    {
        QueueCommandServices s;
        s.connection = db;
        s.prompter = &prompter;
        s.folders = {folder("In"), folder("Out"), folder("Sent"), folder("Deleted")};
        s.usersId = me;
        // The callback reads USERLOCKED while the viewer would be open, because the mark is gone
        // again once OpenInbox returns. Its result tells the command whether the message left the
        // folder; the default false is the case where it stays and the mark is released.
        s.viewInbox = [this](const QString &file, int id) {
            viewed << file;
            lockedWhileViewed = scalar(QStringLiteral("SELECT USERLOCKED FROM EMAILINBOX WHERE EMAILINBOX_ID = %1").arg(id));
            return viewLeaves;
        };
        s.viewFile = [this](MailFolder, const QString &file) { viewed << file; };
        return s;
    }
    // Names sort case-sensitively, capitals first, which is why expected lists have m1.ATT and
    // m1.ORIG before m1.kve.
    QStringList files(const char *name) const { return QDir(folder(name)).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir root;
    kv::prompt::ScriptedPrompter prompter;
    int me = 0;
    QStringList viewed;
    // It stays -1 if the viewer callback is never called, a value that matches neither a user id
    // nor a released lock.
    int lockedWhileViewed = -1;
    bool viewLeaves = false;
};

} // namespace

TEST_P(QueueCommands, OpenMarksTheMessageReadAndTakenAndReleasesItWhenItStays)
{
    write(folder("In") + QStringLiteral("m1.kve"));
    addInbox(1, QStringLiteral("m1.kve"));
    QueueCommandServices s = services();
    int lockedWhenListed = -1;
    // The list is refreshed while the message is still marked as taken, so the hook must see this
    // user's id. It has to be set before the services are handed to EmailQueueCommands.
    s.relist = [&] { lockedWhenListed = scalar(QStringLiteral("SELECT USERLOCKED FROM EMAILINBOX WHERE EMAILINBOX_ID = 1")); };
    EmailQueueCommands c(s);
    ASSERT_TRUE(c.OpenInbox(1));
    EXPECT_EQ(lockedWhenListed, me);
    ASSERT_EQ(viewed.size(), 1);
    EXPECT_EQ(viewed.first(), folder("In") + QStringLiteral("m1.kve"));
    EXPECT_EQ(lockedWhileViewed, me);
    EXPECT_EQ(scalar(QStringLiteral("SELECT FLAG FROM EMAILINBOX WHERE EMAILINBOX_ID = 1")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT USERLOCKED FROM EMAILINBOX WHERE EMAILINBOX_ID = 1")), 0);
}

TEST_P(QueueCommands, TheDemoInboxMessagesOpenWithTheirAttachments)
{
    kv::newdb::DemoDataOptions demo;
    demo.operatorPassword = QStringLiteral("demo-Password-1");
    demo.inboxFolder = folder("In");
    auto filled = kv::newdb::fillDemoData(*db, demo);
    ASSERT_TRUE(filled) << filled.error().toStdString();
    ASSERT_GT(filled->mails, 0);
    auto rows = db->query(QStringLiteral("SELECT EMAILINBOX_ID, EMAILMESSAGE, SUBJECT, EMAILFROM, ATTACHMENTS FROM EMAILINBOX ORDER BY EMAILINBOX_ID"));
    ASSERT_TRUE(rows);
    struct Row {
        int id;
        QString file, subject, from;
        bool attachments;
    };
    QList<Row> inbox;
    for (auto &rs = *rows; !rs->eof(); rs->next())
        inbox << Row{rs->value(0).toInt(), rs->value(1).toString(), rs->value(2).toString(), rs->value(3).toString(), rs->value(4).toBool()};
    // The demo data must add one row for each mail it reports, otherwise the loop below would
    // check only part of them.
    ASSERT_EQ(inbox.size(), filled->mails);
    int withAttachments = 0;
    EmailQueueCommands c(services());
    for (const Row &row : inbox) {
        // Without clearing, paths from earlier messages would stay in the list and the size check
        // would fail from the second message on.
        viewed.clear();
        ASSERT_TRUE(c.OpenInbox(row.id)) << row.file.toStdString();
        ASSERT_EQ(viewed.size(), 1) << row.file.toStdString();
        EXPECT_EQ(viewed.first(), folder("In") + row.file);
        kv::mailview::EmailViewer v;
        ASSERT_TRUE(v.load(viewed.first())) << row.file.toStdString();
        EXPECT_EQ(v.subject(), row.subject);
        EXPECT_TRUE(v.fromText().contains(row.from)) << v.fromText().toStdString();
        EXPECT_TRUE(v.bodyText().contains(row.subject));
        // The ATTACHMENTS column and the file must agree: a row without the mark must give a
        // message with no attachments at all.
        if (!row.attachments) {
            EXPECT_TRUE(v.attachments().isEmpty());
            continue;
        }
        ++withAttachments;
        EXPECT_TRUE(v.storeOpen()) << v.storeError().toStdString();
        ASSERT_EQ(v.attachments().size(), 1);
        EXPECT_EQ(v.attachments().first().name, kv::newdb::demoInboxAttachmentName());
        auto data = v.attachmentData(0);
        ASSERT_TRUE(data);
        // The attachment holds its own message's subject, so a store paired with the wrong message
        // would be noticed.
        EXPECT_TRUE(data->contains(row.subject.toUtf8()));
    }
    // If no demo row had an attachment, the checks in the second half of the loop would never run
    // and the test would still pass.
    EXPECT_GT(withAttachments, 0);
}

TEST_P(QueueCommands, AMessageAnotherUserHasOpenIsLeftAlone)
{
    write(folder("In") + QStringLiteral("m1.kve"));
    // Any non-zero USERLOCKED other than this user's id means someone else has the message. The
    // command still succeeds, but it only shows the notice: nothing is viewed and FLAG stays 1.
    addInbox(1, QStringLiteral("m1.kve"), me + 1000);
    EmailQueueCommands c(services());
    ASSERT_TRUE(c.OpenInbox(1));
    EXPECT_TRUE(viewed.isEmpty());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("%1 has this e-mail open").arg(me + 1000));
    EXPECT_EQ(scalar(QStringLiteral("SELECT FLAG FROM EMAILINBOX WHERE EMAILINBOX_ID = 1")), 1);
}

TEST_P(QueueCommands, OpenFindsAReceivedMessageInTheOutFolderAndFailsWithoutOne)
{
    // The row says m2.kve and the file is M2.KVE in the Out folder. The lookup goes past the In
    // folder, ignores case, and hands the viewer the name as it is on disk.
    write(folder("Out") + QStringLiteral("M2.KVE"));
    addInbox(2, QStringLiteral("m2.kve"));
    addInbox(3, QStringLiteral("gone.kve"));
    EmailQueueCommands c(services());
    ASSERT_TRUE(c.OpenInbox(2));
    EXPECT_EQ(viewed.value(0), folder("Out") + QStringLiteral("M2.KVE"));
    auto failed = c.OpenInbox(3);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), QStringLiteral("Unable to locate gone.kve in E-Mail inbox."));
    // A failed open must not leave the message marked as taken, or it would look open to other
    // users.
    EXPECT_EQ(scalar(QStringLiteral("SELECT USERLOCKED FROM EMAILINBOX WHERE EMAILINBOX_ID = 3")), 0);
    // A row gone meanwhile: the two-line notice, nothing else.
    ASSERT_TRUE(c.OpenInbox(99));
    EXPECT_TRUE(prompter.texts().last().startsWith(QStringLiteral("Unable to open this e-mail")));
}

TEST_P(QueueCommands, DeletingReceivedMailMovesItsFilesAndDeletesItsRowButNotOneThatIsOpen)
{
    write(folder("In") + QStringLiteral("m1.kve"));
    write(folder("In") + QStringLiteral("m1.ATT"), "store");
    write(folder("In") + QStringLiteral("m1.ORIG"), "orig");
    write(folder("In") + QStringLiteral("m2.kve"));
    addInbox(1, QStringLiteral("m1.kve"));
    // Message 2 is held by another user. The delete skips it, leaving its file and row, and still
    // reports true because message 1 was deleted.
    addInbox(2, QStringLiteral("m2.kve"), me + 7);
    EmailQueueCommands c(services());
    // Answers are queued before the call that asks. One Yes is queued here for a call with two
    // messages.
    prompter.answer(Answer::Yes);
    auto done = c.DeleteInbox({1, 2});
    ASSERT_TRUE(done);
    EXPECT_TRUE(*done);
    EXPECT_EQ(files("Deleted"), (QStringList{QStringLiteral("m1.ATT"), QStringLiteral("m1.ORIG"), QStringLiteral("m1.kve")}));
    EXPECT_EQ(files("In"), QStringList{QStringLiteral("m2.kve")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT EMAILINBOX_ID FROM EMAILINBOX")), 2);
    prompter.answer(Answer::No);
    // Answering No is a success holding false, so a caller can tell a refusal from an error.
    EXPECT_FALSE(*c.DeleteInbox({2}));
}

TEST_P(QueueCommands, ACrashBetweenTheMoveAndTheRowDeleteIsFinishedAtTheNextStart)
{
    write(folder("In") + QStringLiteral("m1.kve"));
    write(folder("In") + QStringLiteral("m1.ATT"), "store");
    addInbox(1, QStringLiteral("m1.kve"));
    {
        QueueCommandServices s = services();
        // afterMove runs when the files are in their new folder and the row still exists. Throwing
        // there leaves exactly that half-done state, and the block then destroys the command
        // object as the end of a program would.
        s.afterMove = [] { throw SimulatedCrash{}; };
        EmailQueueCommands c(s);
        prompter.answer(Answer::Yes);
        EXPECT_THROW((void)c.DeleteInbox({1}), SimulatedCrash);
    }
    // The message sits in one folder; the row is still there, and the note says why.
    EXPECT_EQ(files("Deleted"), (QStringList{QStringLiteral("m1.ATT"), QStringLiteral("m1.kve")}));
    // The note is the message's file name with .MOVING added and stays in the In folder, where the
    // next start finds it.
    EXPECT_EQ(files("In"), QStringList{QStringLiteral("m1.kve.MOVING")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX")), 1);
    EmailQueueCommands next(services());
    auto finished = next.finishInterruptedMoves();
    ASSERT_TRUE(finished);
    // The result counts the completed moves. Here the note leads to row 1 being deleted, and the
    // note itself is removed as well.
    EXPECT_EQ(*finished, 1);
    EXPECT_TRUE(files("In").isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX")), 0);

    // A crash before anything moved leaves the message received.
    write(folder("In") + QStringLiteral("m3.kve"));
    addInbox(3, QStringLiteral("m3.kve"));
    // The note holds three lines: row id 3 and the two folders, here Links and In. Since m3.kve is
    // still in In and nothing is in Links, the move never happened: the note is dropped, and the
    // file and row are kept.
    write(folder("In") + QStringLiteral("m3.kve.MOVING"), QByteArray("3\n") + folder("Links").toUtf8() + "\n" + folder("In").toUtf8() + "\n");
    ASSERT_TRUE(next.finishInterruptedMoves());
    EXPECT_EQ(files("In"), QStringList{QStringLiteral("m3.kve")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX")), 1);
}

// A real program killed (SIGKILL) after the files moved and before the row
// went: the message is in one folder, and the next start deletes the row.
TEST_P(QueueCommands, AProgramKilledBetweenTheMoveAndTheRowDeleteLosesNothing)
{
    write(folder("In") + QStringLiteral("k1.kve"));
    write(folder("In") + QStringLiteral("k1.ATT"), "attachment store");
    write(folder("In") + QStringLiteral("k1.ORIG"), "original");
    addInbox(7, QStringLiteral("k1.kve"));
    // Row 8 has no note, so finishing the interrupted move of row 7 must not touch it, although
    // its file does not exist.
    addInbox(8, QStringLiteral("other.kve"));
    const QString udl = testDb->writeUdl();
    const QString moved = root.filePath(QStringLiteral("child-moved"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the database and the folder root through the environment; its test skips
    // itself when the first variable is not set.
    env.insert(QStringLiteral("KVTEST_QUEUE_CHILD_UDL"), udl);
    env.insert(QStringLiteral("KVTEST_QUEUE_CHILD_ROOT"), root.path());
    child.setProcessEnvironment(env);
    // The child's error output goes straight to this program's, while its standard output is kept
    // for the failure message below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // On Linux /proc/self/exe links to the running program, so the child is this same test binary,
    // limited by the filter to one test.
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=QueueCommandsChild.DeletesMessageSevenAndHangsAfterTheMove")});
    ASSERT_TRUE(child.waitForStarted(10000));
    bool reached = false;
    // This waits up to about 30 seconds, 1500 turns of 20 ms, for the marker file. waitForFinished
    // doubles as the pause and ends the loop early if the child exits, in which case reached stays
    // false and the test fails.
    for (int i = 0; i < 1500 && !reached; ++i) {
        reached = QFile::exists(moved);
        if (!reached && child.waitForFinished(20))
            break;
    }
    ASSERT_TRUE(reached) << "the child did not get to the move: " << child.readAllStandardOutput().toStdString();
    // SIGKILL cannot be caught, so no destructor or handler runs in the child. That makes this a
    // harder case than the thrown exception, which still unwinds the stack.
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Killed: the files are in the Deleted folder only, the row is still there
    // and the note in the In folder names it.
    EXPECT_EQ(files("Deleted"), (QStringList{QStringLiteral("k1.ATT"), QStringLiteral("k1.ORIG"), QStringLiteral("k1.kve")}));
    EXPECT_EQ(files("In"), QStringList{QStringLiteral("k1.kve.MOVING")});
    EXPECT_EQ(read(folder("Deleted") + QStringLiteral("k1.kve")), kMessage);
    EXPECT_EQ(read(folder("Deleted") + QStringLiteral("k1.ATT")), QByteArray("attachment store"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 7")), 1);

    // The next start finishes the move: the row goes, the other row stays.
    EmailQueueCommands next(services());
    auto finished = next.finishInterruptedMoves();
    ASSERT_TRUE(finished) << finished.error().toStdString();
    EXPECT_EQ(*finished, 1);
    EXPECT_TRUE(files("In").isEmpty());
    EXPECT_EQ(files("Deleted"), (QStringList{QStringLiteral("k1.ATT"), QStringLiteral("k1.ORIG"), QStringLiteral("k1.kve")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 7")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 8")), 1);
    // Finishing again changes nothing.
    auto again = next.finishInterruptedMoves();
    ASSERT_TRUE(again);
    // The first pass removed the note, so a second one finds nothing to finish and returns 0.
    EXPECT_EQ(*again, 0);
}

TEST_P(QueueCommands, OutboxSentAndDeletedDeletesTreatTheirFilesAndRows)
{
    write(folder("Out") + QStringLiteral("A.KVF"), "new");
    write(folder("Out") + QStringLiteral("A.LOG"), "log");
    write(folder("Out") + QStringLiteral("A.BCC"), "x@example.test\r\n");
    // An older file of the same name is already in Deleted; the delete from the Outbox must
    // replace it, so its content goes from "old" to "new".
    write(folder("Deleted") + QStringLiteral("A.KVF"), "old");
    write(folder("Sent") + QStringLiteral("S.KVE"));
    exec(QStringLiteral("INSERT INTO EMAILSENTBOX (SENTBOX_ID, DATESENT, MSGSUBJECT, MSGTO, FILENAME) VALUES (5, :d, 's', 't', 'S.KVE')"),
         {{QStringLiteral(":d"), QDateTime::currentDateTime()}});
    exec(QStringLiteral("INSERT INTO EMAILSENTBOX (SENTBOX_ID, DATESENT, MSGSUBJECT, MSGTO, FILENAME) VALUES (6, :d, 's', 't', 'gone.KVE')"),
         {{QStringLiteral(":d"), QDateTime::currentDateTime()}});
    EmailQueueCommands c(services());
    // One Yes for each of the three deletes below.
    prompter.answer(Answer::Yes).answer(Answer::Yes).answer(Answer::Yes);
    ASSERT_TRUE(c.DeleteFiles(MailFolder::Outbox, {QStringLiteral("A.KVF")}));
    EXPECT_EQ(read(folder("Deleted") + QStringLiteral("A.KVF")), QByteArray("new"));
    // Only the message itself moves out of the Outbox; its .BCC and .LOG companions stay behind.
    EXPECT_EQ(files("Out"), (QStringList{QStringLiteral("A.BCC"), QStringLiteral("A.LOG")}));
    // The ids follow the order of the names: 5 for S.KVE and 6 for gone.KVE. The second has no
    // file, and its row must be deleted all the same.
    ASSERT_TRUE(c.DeleteFiles(MailFolder::Sent, {QStringLiteral("S.KVE"), QStringLiteral("gone.KVE")}, {5, 6}));
    EXPECT_TRUE(files("Sent").isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EMAILSENTBOX")), 0);
    write(folder("Deleted") + QStringLiteral("S.ATT"), "store");
    // S.KVE got here through the delete from Sent above. Deleting it from this folder removes it
    // together with its .ATT store and leaves only the replaced A.KVF.
    ASSERT_TRUE(c.DeleteFiles(MailFolder::Deleted, {QStringLiteral("S.KVE")}));
    EXPECT_EQ(files("Deleted"), QStringList{QStringLiteral("A.KVF")});
}

TEST_P(QueueCommands, ResendLeavesOnePendingCopyAndResubmitChangesOnlyFailedMessages)
{
    write(folder("Sent") + QStringLiteral("S.KVE"), "sent");
    EmailQueueCommands c(services());
    c.Resend({QStringLiteral("S.KVE")});
    c.Resend({QStringLiteral("S.KVE")});
    // Sending the same message again does not add a second copy, since it keeps its file name in
    // the Out folder.
    EXPECT_EQ(files("Out"), QStringList{QStringLiteral("S.KVE")});
    EXPECT_EQ(read(folder("Out") + QStringLiteral("S.KVE")), QByteArray("sent"));

    write(folder("Out") + QStringLiteral("F.KVF"), "failed");
    write(folder("Out") + QStringLiteral("F.LOG"), "log");
    write(folder("Out") + QStringLiteral("P.KVE"), "pending");
    write(folder("Out") + QStringLiteral("P.LOG"), "kept");
    c.Resubmit({QStringLiteral("F.KVF"), QStringLiteral("P.KVE")});
    // F.KVF is renamed to F.KVE, which makes it pending again, and its log is removed. P.KVE was
    // already pending, so it and its log are left as they were; S.KVE comes from the resend above.
    EXPECT_EQ(files("Out"), (QStringList{QStringLiteral("F.KVE"), QStringLiteral("P.KVE"), QStringLiteral("P.LOG"), QStringLiteral("S.KVE")}));
}

TEST_P(QueueCommands, TheHeaderEditorWorksUnderItsLockAndKeepsBlindCopies)
{
    write(folder("Out") + QStringLiteral("F.KVF"));
    write(folder("Out") + QStringLiteral("F.BCC"), "hidden@example.test\r\n");
    write(folder("Out") + QStringLiteral("F.LOG"), "550 no such user");
    QueueCommandServices s = services();
    HeaderEdit seen;
    // The callback stands for the dialog: it keeps what the editor was given in seen and returns a
    // changed copy, which the command then writes to the message.
    s.editHeader = [&seen](const HeaderEdit &e) {
        seen = e;
        HeaderEdit changed = e;
        // The comma inside the quotes belongs to the display name, so this text holds two
        // recipients, not three.
        changed.to = QStringLiteral("\"Carla, B\" <carla@example.test>,dan@example.test");
        changed.cc = QString();
        // The two empty fields are treated differently: an empty Cc removes the copies, while a
        // blank Bcc leaves the .BCC file as it is.
        changed.bcc = QStringLiteral("  ");
        return std::optional<HeaderEdit>(changed);
    };
    EmailQueueCommands c(s);
    {
        // The lock file takes the message's base name with .LCK. It is held here so that the first
        // EditHeader is refused, and it must be released before the second, which would be refused
        // too.
        TFileLockAttempt held = NetFileLockTry(folder("Out") + QStringLiteral("F.LCK"));
        ASSERT_TRUE(held.lock);
        // The lock is this process's own: a second take is refused the same way another user's is.
        ASSERT_TRUE(c.EditHeader(QStringLiteral("F.KVF")));
        EXPECT_EQ(prompter.texts().last(), QStringLiteral("Unable to lock message.  Another user currently has this message open."));
        held.lock->Release();
    }
    ASSERT_TRUE(c.EditHeader(QStringLiteral("F.KVF")));
    // Addresses are joined by a comma without the space the header has. The blind copies and the
    // log come from the companion files, the former without its line end.
    EXPECT_EQ(seen.to, QStringLiteral("desk@example.test,bob@example.test"));
    EXPECT_EQ(seen.cc, QStringLiteral("cc@example.test"));
    EXPECT_EQ(seen.bcc, QStringLiteral("hidden@example.test"));
    EXPECT_EQ(seen.log, QStringLiteral("550 no such user"));
    auto message = kv::mime::MimeMessage::parseFile(folder("Out") + QStringLiteral("F.KVF"));
    ASSERT_TRUE(message);
    ASSERT_EQ(message->to().size(), 2);
    EXPECT_EQ(message->to().at(0).name, QStringLiteral("Carla, B"));
    EXPECT_TRUE(message->cc().isEmpty());
    EXPECT_EQ(read(folder("Out") + QStringLiteral("F.BCC")), QByteArray("hidden@example.test\r\n"));
    // The editor must remove its lock file when done, or the message would stay locked for the
    // next user.
    EXPECT_FALSE(QFile::exists(folder("Out") + QStringLiteral("F.LCK")));
}

TEST(QueueCommandTexts, CommaTextRoundTrips)
{
    const QStringList entries{QStringLiteral("a@x.org"), QStringLiteral("Tom \"T\" <t@x.org>"), QStringLiteral("b,c")};
    const QString text = toCommaText(entries);
    EXPECT_EQ(text, QStringLiteral("a@x.org,\"Tom \"\"T\"\" <t@x.org>\",\"b,c\""));
    EXPECT_EQ(commaTextEntries(text), entries);
    // Entries that are blank are dropped, so a lone comma between spaces gives an empty list.
    EXPECT_TRUE(commaTextEntries(QStringLiteral(" , ")).isEmpty());
}

// TEST_P bodies run only for the parameters of an instantiation, so without this line none of the
// QueueCommands tests would run.
KV_DB_INSTANTIATE(QueueCommands);

// The program QueueCommands.AProgramKilledBetweenTheMoveAndTheRowDeleteLosesNothing
// kills: it deletes received message 7 and, once its files moved, says so
// with a file and waits to be killed.
TEST(QueueCommandsChild, DeletesMessageSevenAndHangsAfterTheMove)
{
    // In an ordinary run of all tests the variable is not set and this test skips, as it would
    // otherwise hang in the hook below.
    if (!qEnvironmentVariableIsSet("KVTEST_QUEUE_CHILD_UDL"))
        GTEST_SKIP() << "run by QueueCommands.AProgramKilledBetweenTheMoveAndTheRowDeleteLosesNothing";
    const QString root = qEnvironmentVariable("KVTEST_QUEUE_CHILD_ROOT") + QLatin1Char('/');
    auto connection = kv::db::Connection::openUdl(qEnvironmentVariable("KVTEST_QUEUE_CHILD_UDL"));
    ASSERT_TRUE(connection.ok()) << connection.error().toStdString();
    kv::prompt::ScriptedPrompter prompter;
    QueueCommandServices s;
    s.connection = *connection;
    s.prompter = &prompter;
    s.folders = {root + QStringLiteral("In/"), root + QStringLiteral("Out/"), root + QStringLiteral("Sent/"), root + QStringLiteral("Deleted/")};
    // The marker file tells the parent that the files have moved. The loop is needed because pause
    // returns after a handled signal; the hook itself must never return, or the row delete would
    // follow.
    s.afterMove = [root] {
        QFile marker(root + QStringLiteral("child-moved"));
        (void)marker.open(QIODevice::WriteOnly);
        marker.close();
        for (;;)
            ::pause();
    };
    EmailQueueCommands c(s);
    prompter.answer(Answer::Yes);
    (void)c.DeleteInbox({7});
    // DeleteInbox returns only if the hook was not reached. The child then ends by itself, which
    // the waiting parent notices.
    ADD_FAILURE() << "the row delete was reached";
}
