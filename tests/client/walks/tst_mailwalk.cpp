// The agent opens a received message on the E-mail page, makes an inquiry
// from it (the sender's domain searched, the contact chosen), replies from
// the inquiry window with a template picked in the composer, and finds the
// reply waiting in the Outbox; the send programs take it to a real SMTP
// peer and file it, and the Sent listing shows it. The received message left
// the inbox for the links folder, and the inquiry holds the received and the
// sent message as links.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <composewidgets/temailfrm.h>
#include <mainform/mainform.h>
#include <mailview/frmemailview.h>
#include <newinquirywidgets/newinquiry.h>
#include <queuewidgets/frmemailinboxqueue.h>
#include <windowwidgets/inquiryrecordform.h>
#include <grid/gridsupport.h>

#include <db/connection.h>
#include <mailoutfixture.h>
#include <peers/smtppeer.h>
#include <services/checksent/checksent.h>
#include <services/common/jobfile.h>
#include <services/smtp/smtpjob.h>

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <tables/kelvarodminterfaces.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Leaves the box alone when its current row carries a non-negative number as item data; otherwise
// selects the first row that does. A missing or negative value counts as nothing chosen: with item
// data -1, 4 and 7 and the first row current, the second row is selected. When no row qualifies,
// the box stays as it is and no failure is recorded.
void chooseIfEmpty(QComboBox *box)
{
    // A fatal assertion returns from the function it stands in, so a null box marks the test as
    // failed but the caller goes on to its next statement. The same holds for the assertions
    // inside the window handlers below.
    ASSERT_NE(box, nullptr);
    if (box->currentIndex() >= 0 && box->currentData().isValid() && box->currentData().toInt() >= 0)
        return;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).isValid() && box->itemData(i).toInt() >= 0) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

// Searches all descendants of the window for an exact match, so the text has to include the
// ampersand of the shortcut key. Hidden buttons are skipped, and a button counts as visible only
// while its window is shown. Returns null when nothing matches.
QPushButton *buttonNamed(QWidget *window, const QString &text)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// Adds nothing to the fixture; the separate type gives these tests their own suite name, which the
// instantiation at the end uses to run them on each engine.
class MailWalk : public DemoServerWalk {};

// Each handler given to whenModal is registered before the click or trigger that opens its window,
// and the handlers are nested the way the windows are: viewer, then contact search and inquiry
// window, then composer, then template picker. They write to local variables by reference, which
// the test checks once the outermost trigger has returned.
TEST_P(MailWalk, AReceivedMessageBecomesAnInquiryAndIsAnsweredWithATemplate)
{
    // Takes the contact with the lowest id whose address contains an @, so the walk depends on the
    // demo data having one but not on which one. The address becomes the sender of the message,
    // and the id is what the search window is told to select.
    auto contact = second->query(QStringLiteral("SELECT CONTACTS_ID, EMAIL, CONTACT FROM CONTACTS WHERE EMAIL LIKE :a ORDER BY CONTACTS_ID"),
                                 {{QStringLiteral(":a"), QStringLiteral("%@%")}});
    ASSERT_TRUE(contact.ok() && !(*contact)->isEmpty());
    const QString contactId = (*contact)->value(0).toString();
    const QString address = (*contact)->value(1).toString();

    // The post office as an installed help desk has it, a received message
    // with its file, and a template to answer with.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GlobalSettings SET Data = Data || :line WHERE DataKey = 'POSTOFFICE'"),
                                {{QStringLiteral(":line"), QStringLiteral("\r\nManagedEmailAddress=support@helpdesk.example\r\n")}}));
    // The path ends with a slash because the folder and file names below are appended to it
    // directly. Creating a folder that already exists also succeeds.
    const QString po = server->serverFolder() + QStringLiteral("/PostOfficeBoxes/");
    for (const char *sub : {"In", "Out", "Sent", "Deleted"})
        ASSERT_TRUE(QDir().mkpath(po + QLatin1String(sub)));
    {
        // The file object lives in its own block so that it is closed, and its content written
        // out, before the client starts. The name must equal the EMAILMESSAGE value of the row
        // inserted next, and the empty line in the text separates the mail headers from the body.
        QFile f(po + QStringLiteral("In/walk-1.kve"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("From: " + address.toUtf8() + "\r\nTo: support@helpdesk.example\r\nSubject: The scanner stopped\r\n"
                "Date: Tue, 10 Mar 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
                "It shows error 42 since this morning.\r\n");
    }
    // The fixed id 9001 is what the test later selects in the grid and looks for again when it
    // checks that the row is gone. The subject is also the description expected on the link of the
    // received message.
    ASSERT_TRUE(second->execute(QStringLiteral("INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG, USERLOCKED, SUBJECT, EMAILFROM, "
                                               "EMAILTO, DATERECEIVED, ATTACHMENTS) VALUES (9001, 'walk-1.kve', 1, 0, 'The scanner stopped', "
                                               ":from, 'support@helpdesk.example', :d, :a)"),
                                {{QStringLiteral(":from"), address},
                                 {QStringLiteral(":d"), QDateTime::currentDateTime()},
                                 {QStringLiteral(":a"), false}}));
    ASSERT_TRUE(second->execute(QStringLiteral("INSERT INTO EmailTemplates (id, TemplateName, TemplateGroup, TemplateData) VALUES "
                                               "(9001, 'Walk answer', 'Walks', '<p>We are on it: inquiry [INQUIRYNUMBER].</p>')")));
    // Taken before the client starts, so that the reply can be recognised later as the one file
    // that was not there yet.
    const QStringList before = QDir(po + QStringLiteral("Out")).entryList({QStringLiteral("*.kve")}, QDir::Files);

    LoggedInClient client(*server, QStringLiteral("ADMIN"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isTabVisible(kv::client::Page::Email));
    form->pgMain->setCurrentIndex(form->tabIndex(kv::client::Page::Email));
    auto *page = qobject_cast<kv::mail::TfrmEmailInboxQueue *>(form->pageForm(kv::client::Page::Email));
    ASSERT_NE(page, nullptr);
    // The action states are refreshed explicitly after the row is selected, so that the next check
    // sees the Open action as it is for this message.
    ASSERT_TRUE(page->controller().grid()->SelectId(9001));
    page->UpdateActions();
    ASSERT_TRUE(page->actOpen->isEnabled());

    // Both are filled in by the handlers below. If the inquiry window or the composer never
    // appears, they keep their starting values and the checks after the trigger fail.
    QString inquiryNo;
    bool replied = false;
    auto viewed = whenModal<kv::mailview::TfrmEmailView>([&](kv::mailview::TfrmEmailView &viewer) {
        EXPECT_TRUE(viewer.textView()->toPlainText().contains(QStringLiteral("error 42")));
        whenModal<kv::inquiry::TfrmNewInquiry>([&](kv::inquiry::TfrmNewInquiry &w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Inbound E-Mail Inquiry Search"));
            w.SelectContact(contactId);
            // Waits up to 200 times 25 ms, about five seconds, for the button to become enabled,
            // and lets the event loop run in between. A click on a button that is still disabled
            // has no effect, so a timeout shows up in the later checks.
            for (int i = 0; i < 200 && !w.btnCreateInq()->isEnabled(); ++i)
                QTest::qWait(25);
            QTest::mouseClick(w.btnCreateInq(), Qt::LeftButton);
        });
        whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
            // Read from the window's own record, since the number is not known in advance. It is
            // used again for the merged template text and for finding the links of this inquiry.
            inquiryNo = w.model().Inquiry()->INQNO().AsString();
            auto *description = w.findChild<QLineEdit *>(QStringLiteral("orvledDescription"));
            if (description && description->text().isEmpty())
                QTest::keyClicks(description, QStringLiteral("Scanner shows error 42"));
            // These three fields are filled only where the window has not already chosen a value,
            // so defaults it sets are kept.
            chooseIfEmpty(w.findChild<QComboBox *>(QStringLiteral("cbxCategory")));
            chooseIfEmpty(w.findChild<QComboBox *>(QStringLiteral("cbxProducts")));
            chooseIfEmpty(w.findChild<QComboBox *>(QStringLiteral("cbxPriority")));
            whenModal<kv::mail::TEmailFrm>([&](kv::mail::TEmailFrm &composer) {
                EXPECT_EQ(composer.edtTo->text(), address);
                EXPECT_TRUE(composer.chkLinked->isChecked());
                whenModal<kv::mail::TfrmTreeEmailTemplateSignature>([&](kv::mail::TfrmTreeEmailTemplateSignature &picker) {
                    const QAbstractItemModel *groups = picker.tree->model();
                    QModelIndex group;
                    // The tree has the template groups at the top level and the templates as their
                    // children. The first child of "Walks" is picked, so the name check after the
                    // click relies on "Walk answer" coming first in that group.
                    for (int i = 0; i < groups->rowCount(); ++i)
                        if (groups->index(i, 0).data().toString() == QLatin1String("Walks"))
                            group = groups->index(i, 0);
                    ASSERT_TRUE(group.isValid());
                    picker.tree->setCurrentIndex(groups->index(0, 0, group));
                    QTest::mouseClick(picker.btnOK, Qt::LeftButton);
                });
                QTest::mouseClick(composer.btnPickTemplate, Qt::LeftButton);
                EXPECT_EQ(composer.edtTemplate->text(), QStringLiteral("Walk answer"));
                // The placeholder must have been replaced by the number of the open inquiry: for a
                // number 1234 the editor has to contain "We are on it: inquiry 1234".
                EXPECT_TRUE(composer.Editor->toPlainText().contains(QStringLiteral("We are on it: inquiry ") + inquiryNo))
                    << composer.Editor->toPlainText().toStdString();
                QTest::mouseClick(composer.btnSend, Qt::LeftButton);
                // The dialog result tells whether sending was accepted. A composer that is still
                // open is rejected afterwards, because a modal window left open would keep the
                // walk from going on.
                replied = composer.result() == QDialog::Accepted;
                if (composer.isVisible())
                    composer.reject();
            });
            auto *email = w.findChild<QAction *>(QStringLiteral("actInquiryEmail"));
            ASSERT_NE(email, nullptr);
            ASSERT_TRUE(email->isEnabled());
            email->trigger();
            // OK is pressed after the composer has closed, since triggering the E-mail action runs
            // the whole composer step first. A window that refuses to close is rejected for the
            // same reason as the composer.
            QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
            if (w.isVisible())
                w.reject();
        });
        QPushButton *find = buttonNamed(&viewer, QStringLiteral("&Find Contact"));
        ASSERT_NE(find, nullptr);
        EXPECT_TRUE(find->isEnabled());
        // The handlers for the search window and the inquiry window are already in place at this
        // point, so this click carries the walk through both before the viewer is closed.
        find->click();
        if (viewer.isVisible())
            viewer.reject();
    });
    page->actOpen->trigger();
    ASSERT_TRUE(*viewed) << client.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(replied) << client.prompter.texts().join(u'|').toStdString();
    ASSERT_FALSE(inquiryNo.isEmpty());

    // The message left the inbox for the links folder.
    auto rows = second->query(QStringLiteral("SELECT COUNT(*) FROM EMAILINBOX WHERE EMAILINBOX_ID = 9001"));
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ((*rows)->value(0).toInt(), 0);
    EXPECT_FALSE(QFile::exists(po + QStringLiteral("In/walk-1.kve")));
    EXPECT_TRUE(QFile::exists(server->serverFolder() + QStringLiteral("/Links/walk-1.kve")));
    // The links are found through the inquiry number captured in the window, not through an id,
    // and are read in the order of their ids.
    auto links = second->query(QStringLiteral("SELECT LINKS_DESCRIPTION FROM LINKS L JOIN INQUIRY I ON I.INQUIRY_ID = L.INQUIRY_ID "
                                              "WHERE I.INQNO = :no ORDER BY L.LINKS_ID"),
                               {{QStringLiteral(":no"), inquiryNo}});
    ASSERT_TRUE(links.ok());
    QStringList descriptions;
    for (auto &r = **links; !r.eof(); r.next())
        descriptions << r.value(0).toString();
    EXPECT_TRUE(descriptions.contains(QStringLiteral("The scanner stopped"))) << descriptions.join(u'|').toStdString();
    EXPECT_EQ(descriptions.size(), 2) << descriptions.join(u'|').toStdString();

    // The reply waits in the Outbox listing.
    QStringList added;
    // Keeps the names that were not in the earlier listing: if a.kve was there before and a.kve
    // and b.kve are there now, only b.kve is added. Exactly one new file is required because the
    // following steps work with the first entry.
    for (const QString &f : QDir(po + QStringLiteral("Out")).entryList({QStringLiteral("*.kve")}, QDir::Files))
        if (!before.contains(f))
            added << f;
    ASSERT_EQ(added.size(), 1) << client.prompter.texts().join(u'|').toStdString();
    page->selectFolder(kv::mail::MailFolder::Outbox);
    bool listed = false;
    // The reply must be found under one of the keys 1 to 8. When the file name matches, the result
    // is whether that row also shows the contact's address as the recipient.
    for (int key : {1, 2, 3, 4, 5, 6, 7, 8})
        if (page->controller().fileRow(key).fileName == added.first())
            listed = page->controller().fileRow(key).msgTo == address;
    EXPECT_TRUE(listed);

    // The scheduler's send job: taken, sent to the SMTP peer, filed as sent.
    kvtest::peers::SmtpPeer peer;
    // The peer is started before the job is built because its server address goes into the job's
    // mail account.
    auto started = peer.start();
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    // Removes just the last suffix, so a.b.kve gives a.b. The renamed .out file, the message list
    // of the job and the filed .KVE file all share this base name.
    const QString base = QFileInfo(added.first()).completeBaseName();
    ASSERT_TRUE(QFile::rename(po + QStringLiteral("Out/") + added.first(), po + QStringLiteral("Out/") + base + QStringLiteral(".out")));
    const QString jobQueue = server->serverFolder() + QStringLiteral("/JOBQUEUE/");
    ASSERT_TRUE(QDir().mkpath(jobQueue));
    // The number given here must match the name in jobName below, as the two job programs are
    // handed the job by that file name.
    kv::services::JobFileBuilder builder(jobQueue, QStringLiteral("261218100000001"));
    builder.setJobInfo(QStringLiteral("emailsend"), QDateTime::currentDateTime());
    builder.set(QStringLiteral("jobinfo"), QStringLiteral("retrycount"), QStringLiteral("0"));
    kv::services::JobMailAccount account;
    account.server = peer.server();
    account.authType = QStringLiteral("auto");
    builder.setAccount(QStringLiteral("kvsmtp"), account);
    builder.set(QStringLiteral("kvsmtp"), QStringLiteral("KVEMAILOUTBOXDIR"), po + QStringLiteral("Out/"));
    builder.set(QStringLiteral("kvsmtp"), QStringLiteral("KVEMAILSENTDIR"), po + QStringLiteral("Sent/"));
    builder.setMessageList({base});
    // The job file has to be finished before either program runs, since both are given its name
    // and not the builder.
    ASSERT_TRUE(builder.finish().ok());
    const QString jobName = QStringLiteral("261218100000001.JOB");
    kvtest::mailout::ServerFolder frameHost; // the stand-in scheduler the job programs report to
    // Runs the send program inside the test process and returns its exit code and output. Its
    // server folder needs the closing slash, which the fixture's path does not get by itself here.
    const auto smtp = frameHost.runInProcess([&](kv::services::JobProgramFrame &frame) {
        frame.setJobType(kv::services::JobTypeEmailOut);
        kv::services::SmtpJobOptions options;
        options.serverDir = server->serverFolder() + QLatin1Char('/');
        options.timeoutMs = 10000;
        return kv::services::runKvSmtp({jobName}, options, frame);
    });
    EXPECT_EQ(smtp.exitCode, 0) << smtp.output.toStdString();
    ASSERT_TRUE(peer.waitForReceived(1, 10000));
    EXPECT_TRUE(peer.received().first().recipients.contains(address));
    // Runs on the same job after the send program, because it files what that program has sent. It
    // gets a function that opens a database connection instead of an open one.
    const auto filed = frameHost.runInProcess([&](kv::services::JobProgramFrame &frame) {
        frame.setJobType(kv::services::JobTypeEmailOut);
        kv::services::CheckSentOptions options;
        options.serverDir = server->serverFolder() + QLatin1Char('/');
        options.openDatabase = [this] { return server->connect(); };
        return kv::services::runKvCheckSent({jobName}, options, frame);
    });
    EXPECT_EQ(filed.exitCode, 0) << filed.output.toStdString();
    // The folder is selected after the filing step so that the listing can include the new
    // message. Here the rows are walked from key 1 up to the row count, since the reply's position
    // among older messages is not fixed.
    page->selectFolder(kv::mail::MailFolder::Sent);
    bool inSent = false;
    for (int key = 1; key <= page->controller().rowCount(); ++key)
        if (page->controller().sentRow(key).msgTo.contains(address))
            inSent = true;
    EXPECT_TRUE(inSent) << page->controller().rowCount();
    EXPECT_TRUE(QFile::exists(po + QStringLiteral("Sent/") + base + QStringLiteral(".KVE")));
    // Leaves the program through its own Exit command and lets pending events run before the
    // client object is destroyed at the end of the test.
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// TBAKER opens one of his inquiries, changes the company and the description
// without saving and presses E-mail: the template the composer starts from
// is merged with what the window shows, not with the stored inquiry; the
// composer closed and the window cancelled, the row is as it was.
TEST_P(MailWalk, TheComposerMergesTheInquiryWindowsUnsavedEdits)
{
    // Three placeholders match the fields edited in the window, and the inquiry number stays as
    // stored, so the merged text shows which source each value came from.
    ASSERT_TRUE(second->execute(QStringLiteral("INSERT INTO EmailTemplates (id, TemplateName, TemplateGroup, TemplateData) VALUES "
                                               "(9002, 'Window merge', 'Walks', '<p>For [COMPANY]: [DESCRIPTION] ([INQUIRYNUMBER]) [PHONE]</p>')")));
    // Deleting first leaves a single default row whether or not the setting existed. The agent's
    // own default template is cleared too, so that the general one, 9002, is what the composer
    // starts from.
    ASSERT_TRUE(second->execute(QStringLiteral("DELETE FROM GlobalSettings WHERE DataKey = 'TempDefault'")));
    ASSERT_TRUE(second->execute(QStringLiteral("INSERT INTO GlobalSettings (DataKey, Data) VALUES ('TempDefault', '9002')")));
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE USERS SET Default_Template = NULL WHERE OPERID = 'TBAKER'")));
    auto idRow = second->query(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = :f"),
                               {{QStringLiteral(":f"), false}});
    ASSERT_TRUE(idRow.ok() && !(*idRow)->isEmpty());
    const int id = (*idRow)->value(0).toInt();
    // MIN returns one row even when no inquiry matches, and its null value reads as 0. The check
    // for an empty result cannot notice that case, so this one does.
    ASSERT_GT(id, 0);
    auto stored = second->query(QStringLiteral("SELECT DESCR, CONCOM, INQNO FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}});
    ASSERT_TRUE(stored.ok() && !(*stored)->isEmpty());
    const QString description = (*stored)->value(0).toString();
    const QString company = (*stored)->value(1).toString();
    const QString inquiryNo = (*stored)->value(2).toString();

    LoggedInClient client(*server, QStringLiteral("TBAKER"));
    kv::client::TMainForm *form = startAtInquiry(client, id);
    ASSERT_NE(form, nullptr);
    {
        // Runs the event loop for 50 ms so that work left over from the start of the program is
        // done before the inquiry is opened.
        QEventLoop idle;
        QTimer::singleShot(50, &idle, &QEventLoop::quit);
        idle.exec();
    }
    QString merged;
    auto shown = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        auto *descr = w.findChild<QLineEdit *>(QStringLiteral("orvledDescription"));
        auto *companyEdit = w.findChild<QLineEdit *>(QStringLiteral("RzbedCompany"));
        auto *phone = w.findChild<QLineEdit *>(QStringLiteral("edtPhone"));
        ASSERT_TRUE(descr && companyEdit && phone);
        // The field is emptied and then filled by key events, so the window sees the change as
        // typing by the user and not as text set by code.
        descr->clear();
        QTest::keyClicks(descr, QStringLiteral("Typed in the window"));
        companyEdit->clear();
        QTest::keyClicks(companyEdit, QStringLiteral("Window Company"));
        phone->clear();
        QTest::keyClicks(phone, QStringLiteral("555-0199"));
        whenModal<kv::mail::TEmailFrm>([&](kv::mail::TEmailFrm &composer) {
            EXPECT_EQ(composer.edtTemplate->text(), QStringLiteral("Window merge"));
            // The text is copied while the composer is open, because the check takes place after
            // the window has closed.
            merged = composer.Editor->toPlainText();
            composer.reject();
        });
        auto *email = w.findChild<QAction *>(QStringLiteral("actInquiryEmail"));
        ASSERT_NE(email, nullptr);
        ASSERT_TRUE(email->isEnabled());
        email->trigger();
        // Escape cancels the inquiry window without saving, and the rejection covers the case that
        // it is still open. The comparison with the stored row at the end depends on nothing being
        // saved here.
        QTest::keyClick(&w, Qt::Key_Escape);
        if (w.isVisible())
            w.reject();
    });
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*shown) << client.prompter.texts().join(u'|').toStdString();
    // With an inquiry number 1234 the editor must contain "For Window Company: Typed in the window
    // (1234) 555-0199".
    EXPECT_TRUE(merged.contains(QStringLiteral("For Window Company: Typed in the window (%1) 555-0199").arg(inquiryNo)))
        << merged.toStdString();
    auto after = second->query(QStringLiteral("SELECT DESCR, CONCOM FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}});
    ASSERT_TRUE(after.ok() && !(*after)->isEmpty());
    EXPECT_EQ((*after)->value(0).toString(), description);
    EXPECT_EQ((*after)->value(1).toString(), company);
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Engines, MailWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
