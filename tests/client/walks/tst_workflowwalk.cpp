// The administrator adds a workflow e-mail in the configuration window (the
// optional features, the sales-person mapping, the actions of the finish
// event and the action dialog), and the agent's client sends it when the
// agent finishes an inquiry: the message is in the post office's Out folder,
// addressed to the inquiry's contact with the subject filled in and the
// template merged by the e-mail composer.

#include <clientprogram.h>
#include <QTextDocumentFragment>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <configworkstation.h>
#include <dialogswidgets/finishinquiry.h>
#include <mainform/mainform.h>
#include <queueswidgets/currentqueueform.h>
#include <mime/mimemessage.h>
#include <settingspages/settingspages.h>
#include <settingspageswidgets/settingsviews.h>
#include <config/widgets/mainform.h>
#include <windowwidgets/inquiryrecordform.h>
#include <config/workflow/workflowpages.h>
#include <workflowwidgets/workflowviews.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// A null view gives null, just like a missing name, so a lookup on a page that is not there ends
// in the caller's ASSERT_NE and not in a crash. The child must match in type as well as in object
// name.
template <typename W>
W *childOf(QWidget *view, const QString &name)
{
    return view ? view->findChild<W *>(name) : nullptr;
}

// The ASSERTs leave only this function: a missing or disabled button is recorded as a failure, but
// the calling test goes on. The caller notices by checking the page or state that the click should
// have led to.
void click(QAbstractButton *b)
{
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
    // The control may sit below the fold of the page's scroll area.
    b->click();
    // Runs the events posted by the click, so that the caller looks at the page as it stands
    // afterwards.
    QApplication::processEvents();
}

// Adds nothing to the fixture; the name of its own lets this walk be instantiated over the
// database engines at the end.
class WorkflowWalk : public DemoServerWalk {};

// The walk has three parts that build on each other: the configuration window stores the action,
// direct SQL sets the template text and the post office line, and the client then finishes the
// inquiry. The expected texts are read from the database and not written into the test, so it does
// not depend on particular demo rows.
TEST_P(WorkflowWalk, AnActionAddedInTheConfigurationSendsItsMessageWhenAnInquiryIsFinished)
{
    // An open inquiry with a contact address, and the agent whose queue holds it.
    auto open = second->query(QStringLiteral("SELECT INQUIRY_ID, NOPER, CONEMAIL, INQNO FROM INQUIRY WHERE FINISHED = :f AND CONEMAIL LIKE :a "
                                           "AND NOPER IS NOT NULL ORDER BY INQUIRY_ID"),
                            {{QStringLiteral(":f"), false}, {QStringLiteral(":a"), QStringLiteral("%@%")}});
    ASSERT_TRUE(open.ok()) << open.error().toStdString();
    ASSERT_FALSE((*open)->isEmpty()) << "the demo has open inquiries with addresses";
    // Only the first row is used, the lowest INQUIRY_ID that fits. NOPER becomes the login of the
    // client below, CONEMAIL the expected recipient and INQNO the number expected in subject and
    // body.
    const int inquiryId = (*open)->value(0).toInt();
    const QString agent = (*open)->value(1).toString();
    const QString address = (*open)->value(2).toString();
    const QString inqNo = (*open)->value(3).toString();

    {
        // The station lives only inside this block, so the configuration window is gone before the
        // client starts. The references taken from it below must not leave the block either.
        auto station = ConfigWorkstation::open(*server, second);
        ASSERT_NE(station, nullptr);
        ASSERT_TRUE(station->signIn(server->password()));
        auto &host = station->host();
        auto &window = station->window();
        auto &prompter = station->prompter();
        // Asks the window anew at each use, because ShowPage and the Next button change the page.
        // A view kept from an earlier step could belong to a page that has been left.
        auto view = [&window] { return window.pageView(); };
        host.ShowPage(kv::config::pages::hub(), false);
        host.ShowPage(kv::config::pages::optionalFeatures(), true);
        auto *use = childOf<QCheckBox>(view(), QStringLiteral("ckWorkflow"));
        ASSERT_NE(use, nullptr);
        // A click toggles the box, so one that is already checked must be left alone or the
        // feature would be switched off.
        if (!use->isChecked())
            click(use);
        ASSERT_TRUE(use->isChecked()) << use->isVisible() << use->isEnabled();
        click(childOf<QPushButton>(view(), QStringLiteral("btnWorkflow")));
        ASSERT_EQ(host.currentClassName(), kv::config::pages::workflowMenu()) << prompter.texts().join(u'|').toStdString();
        click(childOf<QRadioButton>(view(), QStringLiteral("rbMapType#0")));
        click(window.nextButton());
        ASSERT_EQ(host.currentClassName(), kv::config::pages::workflowScripts()) << prompter.texts().join(u'|').toStdString();
        auto *event = childOf<QComboBox>(view(), QStringLiteral("RzTabControl1"));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->itemText(2), QStringLiteral("On Finish Inquiry"));
        event->setFocus();
        // Two Down keys lead from index 0 to index 2, the finish event checked above; this relies
        // on the box starting at its first entry. Key presses also emit the activated signal,
        // which setCurrentIndex would not.
        QTest::keyClick(event, Qt::Key_Down);
        QTest::keyClick(event, Qt::Key_Down);
        EXPECT_EQ(event->currentIndex(), 2);
        QApplication::processEvents();
        bool answered = false;
        // The click on AddCustomer does not return until the modal dialog closes, so the answer
        // has to be queued beforehand and runs in the dialog's own event loop. Nothing between
        // this timer and that click may process events, or the timer would fire with no dialog
        // open.
        QTimer::singleShot(0, [&answered] {
            auto *dialog = qobject_cast<kv::config::TWorkflowActionDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add E-Mail to Customer"));
            auto *templates = dialog->findChild<QComboBox *>(QStringLiteral("lstTemplates"));
            ASSERT_NE(templates, nullptr);
            ASSERT_GT(templates->count(), 0);
            templates->setCurrentIndex(templates->findText(QStringLiteral("Solved")));
            auto *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            // The template is already chosen at this point, so the empty subject is what keeps OK
            // disabled; typing it below must enable the button.
            EXPECT_FALSE(ok->isEnabled()) << "no subject yet";
            // The placeholder is typed as it stands and is filled in when the message is made: for
            // an inquiry numbered 1042 the subject would read "Inquiry 1042 is finished".
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("edSubject")), QStringLiteral("Inquiry %INQNO% is finished"));
            EXPECT_TRUE(ok->isEnabled());
            // A failed ASSERT leaves only the lambda, so this flag is how the test learns that the
            // dialog was found and filled in.
            answered = true;
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        click(childOf<QPushButton>(view(), QStringLiteral("AddCustomer")));
        ASSERT_TRUE(answered);
        click(window.nextButton()); // "Save"
        ASSERT_EQ(host.currentClassName(), kv::config::pages::optionalFeatures()) << prompter.texts().join(u'|').toStdString();
        // The box is looked up again because the walk has been through other pages since the first
        // lookup.
        use = childOf<QCheckBox>(view(), QStringLiteral("ckWorkflow"));
        ASSERT_NE(use, nullptr);
        if (!use->isChecked())
            click(use);
        // Saving the workflow only led back to the features page, which has a Save of its own; the
        // walk is complete once the hub shows again.
        click(window.nextButton()); // the features page's Save
        EXPECT_EQ(host.currentClassName(), kv::config::pages::hub()) << prompter.texts().join(u'|').toStdString();
    }

    // The template as the help desk wrote it: keywords of the composer's
    // table besides the inquiry's columns.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE EmailTemplates SET TemplateData = :t WHERE TemplateName = 'Solved'"),
                              {{QStringLiteral(":t"), QStringLiteral("<html><body><p>Dear [CONNAME],</p><p>inquiry [INQUIRYNUMBER] "
                                                                     "for [COMPANY] is solved. [NOTAKEYWORD]</p></body></html>")}}));
    // These are the values that [CONNAME] and [COMPANY] must turn into. [INQUIRYNUMBER] is
    // compared with the INQNO read at the start.
    auto company = second->query(QStringLiteral("SELECT CONCOM, CONNAME FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiryId}});
    ASSERT_TRUE(company.ok() && !(*company)->isEmpty());
    const QString concom = (*company)->value(0).toString();
    const QString conname = (*company)->value(1).toString();

    // The agent finishes the inquiry in the client.
    // The help desk's sending address and the post office's Out folder, as an
    // installed help desk has them.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE GlobalSettings SET Data = Data || :line WHERE DataKey = 'POSTOFFICE'"),
                              {{QStringLiteral(":line"), QStringLiteral("ManagedEmailAddress=support@helpdesk.example\r\n")}}));
    ASSERT_TRUE(QDir().mkpath(server->serverFolder() + QStringLiteral("/PostOfficeBoxes/Out")));
    const QDir out(server->serverFolder() + QStringLiteral("/PostOfficeBoxes/Out"));
    // The folder may already hold messages, so the names are noted now and the new message is
    // found by difference.
    const QStringList before = out.entryList({QStringLiteral("*.kve")}, QDir::Files);
    // The client starts after the action, the template and the sending address are in the
    // database, so whatever it reads at start already includes them.
    LoggedInClient client(*server, agent);
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    ASSERT_NE(form, nullptr);
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    // The open action works on the selected row. The agent was taken from the inquiry's own NOPER,
    // so the row is expected in this queue.
    ASSERT_TRUE(queue->page().grid().SelectId(inquiryId));
    {
        // Gives timers and events set off by the selection 50 ms to run; a single processEvents
        // would miss a timer that is not yet due.
        QEventLoop idle;
        QTimer::singleShot(50, &idle, &QEventLoop::quit);
        idle.exec();
    }
    // Both handlers are set up before the action that opens their window, since that action blocks
    // while the window is modal. The inner one is nested because the finish dialog opens only from
    // the button inside the inquiry window.
    auto finished = whenModal<kv::inquiry::TfrmInqRec>([&](kv::inquiry::TfrmInqRec &w) {
        whenModal<kv::inquiry::Tfrm_FinishInquiry>([&](kv::inquiry::Tfrm_FinishInquiry &finish) {
            finish.memPrevNotes()->setPlainText(QStringLiteral("Done."));
            finish.accept();
            // If accept is refused the dialog stays open and its event loop would hang the test;
            // reject closes it, and the checks on the Out folder then report the failure.
            if (finish.isVisible())
                finish.reject();
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnFinish")), Qt::LeftButton);
        if (w.isVisible())
            w.reject();
    });
    // Triggering a disabled action does nothing, so this check tells a disabled action apart from
    // a window that failed to open.
    ASSERT_TRUE(form->actions().action(QStringLiteral("act_OpenInquiry"))->isEnabled());
    form->actions().action(QStringLiteral("act_OpenInquiry"))->trigger();
    ASSERT_TRUE(*finished) << client.prompter.texts().join(u'|').toStdString();
    QStringList added;
    for (const QString &f : out.entryList({QStringLiteral("*.kve")}, QDir::Files))
        if (!before.contains(f))
            added << f;
    // One finished inquiry must give exactly one message: none means the action did not run, two
    // that it ran twice.
    ASSERT_EQ(added.size(), 1) << client.prompter.texts().join(u'|').toStdString();
    QFile message(out.filePath(added.first()));
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    const QByteArray text = message.readAll();
    EXPECT_TRUE(text.contains(address.toUtf8())) << text.toStdString();
    // Compared with the raw message, so the subject has to stand there on one line and unencoded.
    EXPECT_TRUE(text.contains((QStringLiteral("Subject: Inquiry ") + inqNo + QStringLiteral(" is finished")).toUtf8())) << text.toStdString();
    // The composer merged it: its keyword table, an HTML body, an unknown
    // word left with its brackets.
    auto parsed = kv::mime::MimeMessage::parse(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    const QString html = parsed->htmlBody();
    ASSERT_FALSE(html.isEmpty()) << text.toStdString();
    // Converting to plain text drops the tags and decodes entities, so a company name with an
    // ampersand still matches its database value.
    const QString body = QTextDocumentFragment::fromHtml(html).toPlainText();
    EXPECT_TRUE(body.contains(QStringLiteral("Dear %1,").arg(conname))) << body.toStdString();
    // Passing both values to a single arg call replaces them in one pass, so a percent sign
    // followed by a digit inside the first value is not taken for a placeholder.
    EXPECT_TRUE(body.contains(QStringLiteral("inquiry %1 for %2 is solved. [NOTAKEYWORD]").arg(inqNo, concom))) << body.toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();
}

// The walk runs once per engine, so the SQL above has to suit both; the boolean is bound as a
// parameter for each of them.
INSTANTIATE_TEST_SUITE_P(Engines, WorkflowWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
