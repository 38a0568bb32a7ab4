// The E-mail page's rules: flag bits, the recipients text, which commands a
// selection enables, the days box, and the Out and Deleted listings.
#include <backend/emailpostoffice.h>
#include <queue/emailqueuepage.h>
#include <queue/mailfolders.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::mail;

// The flag functions work on plain integers, so each row gives an input, one operation and the
// exact result, with no database involved.
TEST(MailQueue, FlagBits)
{
    // std::function lets one table hold both the plain functions and the lambdas that bind a
    // colour number for setColour.
    struct Row { const char *name; int in; std::function<int(int)> op; int out; };
    // The colour is the four bits 8 to 11 and unread is bit 0. Setting colour 3 on 0x0101 replaces
    // the 1 and gives 0x0301; clearing 0xA501 removes only the 5 and gives 0xA001. Setting a
    // colour also drops everything from bit 16 up, so 0x10001 with colour 7 becomes 0x0701.
    const Row rows[] = {
        {"green on unread red", 0x0101, [](int f) { return flag::setColour(f, 3); }, 0x0301},
        {"clear after green", 0x0301, flag::clearColour, 0x0001},
        {"mark unread keeps colour", 0x0300, flag::markUnread, 0x0301},
        {"mark read keeps colour", 0x0301, flag::markRead, 0x0300},
        {"colour clears bits 16 and up", 0x10001, [](int f) { return flag::setColour(f, 7); }, 0x0701},
        {"colour keeps other low bits", 0x00F2, [](int f) { return flag::setColour(f, 1); }, 0x01F2},
        {"clear keeps bits 12-15", 0xA501, flag::clearColour, 0xA001},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.op(r.in), r.out) << r.name;
    // userFlag returns the colour shifted down to a small number, 3 for 0x0301, while sysFlag
    // reports only the unread bit.
    EXPECT_EQ(flag::userFlag(0x0301), 3);
    EXPECT_TRUE(flag::sysFlag(0x0301));
    EXPECT_FALSE(flag::sysFlag(0x0300));
}

TEST(MailQueue, RecipientsText)
{
    EXPECT_EQ(recipientsText({}), QString());
    EXPECT_EQ(recipientsText({QStringLiteral("a@x")}), QStringLiteral("a@x"));
    // The first address is shown in full and the rest are only counted, so three recipients give
    // "+2". The missing space before "others" is part of the expected text.
    EXPECT_EQ(recipientsText({QStringLiteral("a@x"), QStringLiteral("b@y"), QStringLiteral("c@z")}),
              QStringLiteral("a@x (+2others)"));
}

TEST(MailQueue, EnablingRules)
{
    using S = MsgState;
    struct Row { const char *name; MailFolder folder; QList<SelectedRow> sel; bool manage; CommandEnabling expected; };
    // The expected flags are positional, in the order CommandEnabling declares them. A single
    // Sending row switches off the first two in the Outbox but not in Sent, so the folder counts
    // as well as the state. The last flag is on only for one failed message and a user who may
    // manage.
    const Row rows[] = {
        {"nothing selected", MailFolder::Inbox, {}, true, {}},
        {"one inbox row", MailFolder::Inbox, {{}}, false, {true, true, true, true, false, false}},
        {"two inbox rows", MailFolder::Inbox, {{}, {}}, false, {false, true, true, true, true, false}},
        {"one pending", MailFolder::Outbox, {{S::Pending}}, true, {true, true, true, true, false, false}},
        {"one sending", MailFolder::Outbox, {{S::Sending}}, true, {false, false, true, true, false, false}},
        {"one error, may manage", MailFolder::Outbox, {{S::Error}}, true, {true, true, true, true, true, true}},
        {"one error, may not manage", MailFolder::Outbox, {{S::Error}}, false, {true, true, true, true, true, false}},
        {"two sending", MailFolder::Outbox, {{S::Sending}, {S::Sending}}, true, {false, true, true, true, true, false}},
        {"one sent", MailFolder::Sent, {{S::Sending}}, true, {true, true, true, true, false, false}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(commandEnabling(r.folder, r.sel, r.manage), r.expected) << r.name;
}

TEST(MailQueue, SentDaysBox)
{
    // Surrounding blanks are ignored, and text that is not a number, or no text, falls back to 7
    // days.
    EXPECT_EQ(sentDays(QStringLiteral("30")), 30);
    EXPECT_EQ(sentDays(QStringLiteral(" 3 ")), 3);
    EXPECT_EQ(sentDays(QStringLiteral("seven")), 7);
    EXPECT_EQ(sentDays(QString()), 7);
}

TEST(MailQueue, OutboxListsTheThreeStatesInOrder)
{
    QTemporaryDir dir;
    PostOfficeSender sender;
    sender.managedEmailAddress = QStringLiteral("help@example.org");
    sender.outFolder = dir.path() + QLatin1Char('/');
    TEmailPostOfficeSystem system(sender);
    QStringList written;
    for (int i = 0; i < 3; ++i) {
        auto m = system.CreateMessage();
        m->SetTo(i == 0 ? QStringLiteral("a@x;b@y;c@z") : QStringLiteral("one@x"));
        m->SetSubject(QStringLiteral("Subject %1").arg(i));
        auto sent = m->Send();
        ASSERT_TRUE(sent);
        // Send returns the path of the file it wrote, which the renames below rely on.
        written << *sent;
    }
    // The services took the second into a job and the third failed.
    ASSERT_TRUE(QFile::rename(written[1], QString(written[1]).replace(QStringLiteral(".kve"), QStringLiteral(".OUT"))));
    // The extension carries the state: .kve is pending, .OUT is sending and .KVF is failed. The
    // path is copied first because QString::replace changes its object in place, and the original
    // is still needed as the source name.
    ASSERT_TRUE(QFile::rename(written[2], QString(written[2]).replace(QStringLiteral(".kve"), QStringLiteral(".KVF"))));
    const auto rows = listOutbox(dir.path());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].msgStateSt, QStringLiteral("Pending"));
    EXPECT_EQ(rows[0].msgTo, QStringLiteral("a@x (+2others)"));
    EXPECT_EQ(rows[0].subject, QStringLiteral("Subject 0"));
    EXPECT_TRUE(rows[0].msgFrom.contains(QStringLiteral("help@example.org")));
    EXPECT_EQ(rows[1].msgState, MsgState::Sending);
    EXPECT_EQ(rows[2].msgState, MsgState::Error);
    EXPECT_EQ(rows[2].subject, QStringLiteral("Subject 2"));
    // Read as a Deleted folder, the same directory gives one row for its three files, so the two
    // listings do not select the same extensions.
    EXPECT_TRUE(listDeleted(dir.path()).size() == 1);
}

TEST(MailQueue, LongTextsAreCutToTheirFields)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("X.KVE")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("From: a@x\r\nTo: b@y\r\nSubject: " + QByteArray(200, 's') + "\r\n\r\nbody\r\n");
    // Closing flushes the buffered bytes, so the listing below reads the whole message.
    f.close();
    const auto rows = listDeleted(dir.path());
    ASSERT_EQ(rows.size(), 1);
    // The 200-character subject is cut to 80 characters, and a deleted message has no state text.
    EXPECT_EQ(rows[0].subject.size(), 80);
    EXPECT_TRUE(rows[0].msgStateSt.isEmpty());
}

TEST(MailQueue, PageFoldersAndControls)
{
    // Without the manage right the Deleted folder is missing from both the list and the tabs, and
    // a switch to it is ignored: the page stays on the Inbox.
    EmailQueuePage clerk(false);
    EXPECT_EQ(clerk.folderEntries(), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Outbox"), QStringLiteral("Sent Items")}));
    EXPECT_FALSE(clerk.tabCaptions().contains(QStringLiteral("Deleted")));
    clerk.switchFolder(MailFolder::Deleted);
    EXPECT_EQ(clerk.folder(), MailFolder::Inbox);

    EmailQueuePage boss(true);
    EXPECT_EQ(boss.folderEntries().last(), QStringLiteral("Deleted Email"));
    EXPECT_EQ(boss.tabCaptions().last(), QStringLiteral("Deleted"));

    struct Row { MailFolder folder; const char *title; bool resend, link, resubmit, days, status; QString key; };
    // Outbox and Deleted share the layout key QV_EMOUT, so the key alone does not tell which
    // folder is shown.
    const Row rows[] = {
        {MailFolder::Inbox, "E-Mail Inbox", false, true, false, false, false, QStringLiteral("QV_EMAIL")},
        {MailFolder::Outbox, "E-Mail Outbox", false, false, true, false, true, QStringLiteral("QV_EMOUT")},
        {MailFolder::Sent, "E-Mail Sent Messages", true, false, false, true, true, QStringLiteral("QV_EMSENT")},
        {MailFolder::Deleted, "E-Mail Deleted Messages", false, false, false, false, true, QStringLiteral("QV_EMOUT")},
    };
    // One page goes through all the folders in turn, so a control left visible from the previous
    // folder would show up here as a failure.
    for (const Row &r : rows) {
        boss.switchFolder(r.folder);
        EXPECT_EQ(folderTitle(r.folder), QString::fromLatin1(r.title));
        EXPECT_EQ(boss.resendVisible(), r.resend) << r.title;
        EXPECT_EQ(boss.linkInquiryVisible(), r.link) << r.title;
        EXPECT_EQ(boss.resubmitVisible(), r.resubmit) << r.title;
        EXPECT_EQ(boss.daysBoxVisible(), r.days) << r.title;
        EXPECT_EQ(!boss.statusText().isEmpty(), r.status) << r.title;
        EXPECT_EQ(folderLayout(r.folder).layoutKey, r.key) << r.title;
        EXPECT_TRUE(boss.firstRefresh());
    }
}

TEST(MailQueue, AutomaticRefreshStopsWithSeveralRowsSelected)
{
    EmailQueuePage page(false);
    // The argument is the number of selected rows. With two, the refresh is refused and the notice
    // is shown; the next permitted refresh clears that notice again.
    EXPECT_TRUE(page.automaticRefresh(1));
    EXPECT_FALSE(page.automaticRefresh(2));
    EXPECT_EQ(page.statusText(), multipleSelectedText());
    EXPECT_TRUE(page.automaticRefresh(0));
    EXPECT_TRUE(page.statusText().isEmpty());
    page.switchFolder(MailFolder::Outbox);
    // After the switch to the Outbox the automatic refresh is refused even with nothing selected.
    EXPECT_FALSE(page.automaticRefresh(0));
}
