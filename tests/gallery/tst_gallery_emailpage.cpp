// Gallery pictures of the E-mail page, one for each of its four folders, over
// a demo server whose post office holds messages in every state.

#include "gallery.h"

#include <clientprogramfixture.h>

#include <backend/emailpostoffice.h>
#include <queuewidgets/frmemailinboxqueue.h>

#include <grid/cellrenderregistry.h>
#include <grid/gridsupport.h>
#include <grid/viewcellrender.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// The test seeds the database and the post office folders first and opens the page last, so one
// page object shows all the data. Inbox and Sent rows come from SQL, while outgoing messages are
// real files written through the post office code and then renamed into their states. Sent rows
// are dated back from today, one day and one hour apart: the first is today at 09:15, the fourth
// three days ago at 12:15. A failed ASSERT leaves the test at once, a failed EXPECT lets the
// remaining pictures be taken.
TEST(Gallery, TfrmEmailInboxQueue)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    // The render registry is shared by the process, so it is emptied before the standard renders
    // go in and nothing from an earlier test carries over.
    kv::grid::ClearCellRenderRegistry();
    kv::grid::RegisterStandardCellRenders();
    // The trailing slash matters: the folder names below are appended directly to this string.
    const QString boxes = server->serverFolder() + QStringLiteral("/PostOfficeBoxes/");
    // mkpath also creates missing parents and succeeds when the folder already exists. All four
    // folders must be there before messages are written to Out and one is moved to Deleted.
    for (const char *sub : {"In", "Out", "Sent", "Deleted"})
        QDir(boxes).mkpath(QLatin1String(sub));

    // Received mail: some read, some flagged, one open by an operator.
    ASSERT_TRUE((*c)->execute(QStringLiteral("UPDATE EMAILINBOX SET FLAG = 1")).ok());
    // The order of these updates decides the result, since a later one overwrites an earlier one.
    // Id 2 keeps 1, id 3 gets 769, id 5 gets 256, and id 9, which matches both conditions, ends at
    // 256.
    ASSERT_TRUE((*c)->execute(QStringLiteral("UPDATE EMAILINBOX SET FLAG = 769 WHERE EMAILINBOX_ID % 3 = 0")).ok());
    ASSERT_TRUE((*c)->execute(QStringLiteral("UPDATE EMAILINBOX SET FLAG = 256 WHERE EMAILINBOX_ID % 4 = 1")).ok());
    // Only the row with the highest id is locked, under the lowest user id, so exactly one message
    // shows as open.
    ASSERT_TRUE((*c)->execute(QStringLiteral("UPDATE EMAILINBOX SET USERLOCKED = (SELECT MIN(USERS_ID) FROM USERS) "
                                             "WHERE EMAILINBOX_ID = (SELECT MAX(EMAILINBOX_ID) FROM EMAILINBOX)")).ok());

    // Outgoing mail in its three states, and one deleted message.
    kv::mail::PostOfficeSender sender;
    sender.hasUser = true;
    sender.opName = QStringLiteral("Mary Grace");
    sender.managedEmailAddress = QStringLiteral("support@helpdesk.example");
    sender.outFolder = boxes + QStringLiteral("Out/");
    QDateTime when(QDate(2026, 3, 9), QTime(14, 5));
    // The clock reads the local variable by reference, so moving that variable forward in the loop
    // below changes the time the system sees. The variable is declared first and therefore
    // outlives the system.
    kv::mail::TEmailPostOfficeSystem system(sender, [&when] { return when; });
    const char *subjects[] = {"Your printer ticket 000123", "Licence renewal", "Backup job report", "Old notice"};
    // The second entry holds three addresses separated by semicolons, which gives the page a
    // message with several recipients.
    const char *recipients[] = {"ann@customer.example", "bob@customer.example;cy@customer.example;dee@customer.example",
                                "ops@customer.example", "eve@customer.example"};
    // Collects what each successful Send returns, in the order of the subjects. The renames below
    // use these entries as file paths, so index 1 is the licence message and index 3 the old
    // notice.
    QStringList written;
    for (int i = 0; i < 4; ++i) {
        auto m = system.CreateMessage();
        m->SetTo(QLatin1String(recipients[i]));
        m->SetSubject(QLatin1String(subjects[i]));
        m->SetBody(QStringLiteral("Hello,\r\nthank you for your message."));
        auto sent = m->Send();
        ASSERT_TRUE(sent.ok()) << sent.error().toStdString();
        written << *sent;
        // Ten minutes pass between messages, so the four are made at 14:05, 14:15, 14:25 and
        // 14:35.
        when = when.addSecs(600);
    }
    // Message 0 keeps its name, the other three are renamed. The replacement works on a copy
    // because QString::replace changes the string in place, and rename still needs the old path as
    // its first argument.
    ASSERT_TRUE(QFile::rename(written[1], QString(written[1]).replace(QStringLiteral(".kve"), QStringLiteral(".OUT"))));
    ASSERT_TRUE(QFile::rename(written[2], QString(written[2]).replace(QStringLiteral(".kve"), QStringLiteral(".KVF"))));
    // Only the file name is put in upper case. The folder part is built separately and keeps its
    // spelling, which matters on a case-sensitive file system.
    ASSERT_TRUE(QFile::rename(written[3], boxes + QStringLiteral("Deleted/") + QFileInfo(written[3]).fileName().toUpper()));

    // Sent mail of the last days.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE((*c)->execute(QStringLiteral("INSERT INTO EMAILSENTBOX (SENTBOX_ID, DATESENT, MSGSUBJECT, MSGTO, FILENAME) "
                                                 "VALUES (:id, :sent, :subject, :to, :file)"),
                                  {{QStringLiteral(":id"), i + 1},
                                   {QStringLiteral(":sent"), QDateTime(QDate::currentDate().addDays(-i), QTime(9 + i, 15))},
                                   {QStringLiteral(":subject"), QStringLiteral("Re: %1").arg(QLatin1String(subjects[i % 3]))},
                                   {QStringLiteral(":to"), QString::fromLatin1(recipients[i % 3]).section(QLatin1Char(';'), 0, 0)},
                                   {QStringLiteral(":file"), QStringLiteral("S%1.KVE").arg(i + 1)}})
                        .ok());

    kv::mail::EmailQueueContext context;
    context.connection = *c;
    // The order is In, Out, Sent, Deleted, each with its trailing slash.
    context.folders = {boxes + QStringLiteral("In/"), boxes + QStringLiteral("Out/"), boxes + QStringLiteral("Sent/"),
                       boxes + QStringLiteral("Deleted/")};
    context.supervisor = true;
    context.mayDelete = true;
    context.mayManage = true;
    kv::prompt::ScriptedPrompter prompter;
    // The context is moved into the page and must not be used afterwards. The prompter is passed
    // by address and is declared before the page, so it is destroyed after it.
    kv::mail::TfrmEmailInboxQueue page(std::move(context), &prompter);
    const struct {
        kv::mail::MailFolder folder;
        const char *name;
    } folders[] = {{kv::mail::MailFolder::Inbox, "Inbox"},
                   {kv::mail::MailFolder::Outbox, "Outbox"},
                   {kv::mail::MailFolder::Sent, "Sent"},
                   {kv::mail::MailFolder::Deleted, "Deleted"}};
    // The same page is switched from folder to folder, so each picture also depends on the switch
    // replacing the previous folder's rows.
    for (const auto &f : folders) {
        page.selectFolder(f.folder);
        // An empty folder is reported by name, but the loop goes on to the other folders.
        EXPECT_GT(page.controller().rowCount(), 0) << f.name;
        page.controller().grid()->SelectId(1);
        save(page, QStringLiteral("TfrmEmailInboxQueue.%1").arg(QLatin1String(f.name)), QSize(1100, 520));
    }
    // None of the steps above should have asked the user anything. If one did, the failure message
    // lists the texts of the prompts.
    EXPECT_TRUE(prompter.prompts().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace kvtest
