// A user's walk over an installed server folder and workstation: the client
// (real windows) starts the configuration utility and the template designer
// from its menus, found where it looks for them in the installed server
// folder, and prints a report of the demo's catalogue; the status wizard's
// Execute Now starts the installed generator, which publishes the site; the
// knowledge-base publisher installed beside its page templates publishes the
// demo's hot tips with their attachments.

#include "installfixture.h"

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <bugswidgets/printinquiryform.h>
#include <mainform/loginform.h>
#include <mainform/mainform.h>
#include <queueswidgets/currentqueueform.h>
#include <reportpreview/reportpreviewwindow.h>
#include <statusconfig/qualifyeditors.h>
#include <statusconfigwidgets/statusconfigmain.h>
#include <tippublisherwidgets/publisherwindows.h>

#include <db/connection.h>
#include <program/programcontext.h>
#include <launcher/launcher.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using kvtest::Installation;

namespace {

// Polls the condition and runs the Qt event loop between checks, so timers, repaints and queued
// signals of this process still get through. It reports nothing: on a timeout it simply returns,
// which is why callers check the same condition again afterwards. The condition is tested before
// the first pause, so one already met costs no time.
void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        // Each pass runs a loop of its own for about 100 ms, and the timer is what ends it. The
        // time limit is looked at only between passes, so a wait of 30000 ms can overrun by
        // roughly one pass.
        QEventLoop idle;
        QTimer::singleShot(100, &idle, &QEventLoop::quit);
        idle.exec();
    }
}

// A file that can't be opened gives an empty string rather than a failure, so a transcript can be
// polled before any program has written to it.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each test gets a fresh fixture object and so makes its own installation; nothing one test
// publishes is there for the other.
class InstallWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::widgetApplication();
        QString why;
        m_installation = Installation::make(&why);
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // therefore has to cope with a null installation.
        ASSERT_TRUE(m_installation) << why.toStdString();
        // This process and what it starts live in the installation; the
        // programs it starts write their windows and boxes to the transcript.
        const QProcessEnvironment env = m_installation->environment();
        // Child processes inherit the environment of this process, so the installation's values
        // are set here and not only handed to single launches.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR"})
            qputenv(name, env.value(QLatin1String(name)).toUtf8());
        // Windows and message boxes share one transcript, so a single read shows both that a
        // program came up and whether it complained.
        m_transcript = m_installation->root() + QStringLiteral("/walk-transcript.txt");
        qputenv("KV_WINDOW_TRANSCRIPT", m_transcript.toUtf8());
        qputenv("KV_PROMPTER_TRANSCRIPT", m_transcript.toUtf8());
    }
    void TearDown() override
    {
        // The environment belongs to the process and outlives the fixture; left set, these two
        // would still point the next test at this test's transcript.
        qunsetenv("KV_WINDOW_TRANSCRIPT");
        qunsetenv("KV_PROMPTER_TRANSCRIPT");
        if (m_installation)
            m_installation->stopInstalledPrograms();
    }
    // Reads the file anew on every call, so a polling condition sees the lines added since its
    // last look.
    QString transcript() const { return readAll(m_transcript); }

    std::unique_ptr<Installation> m_installation;
    QString m_transcript;
};

TEST_F(InstallWalk, TheClientStartsItsProgramsAndPrintsAndTheStatusSiteIsPublished)
{
    const QString server = m_installation->serverFolder();
    const QString workstation = m_installation->workstationFolder();
    // What the loader does on a workstation: the data link beside the client.
    ASSERT_TRUE(QFile::copy(server + QStringLiteral("/Configuration/KvConfig.udl"), workstation + QStringLiteral("/KvClient.udl")));

    // The registry and the launcher serve both the client and, further down, the status wizard.
    // They are declared ahead of the client and so are destroyed after it.
    kv::registry::IniRegistry registry;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::DesktopLauncher launcher;
    kv::client::ClientProgramOptions options;
    options.programFolder = workstation;
    options.arguments = {QStringLiteral("MGRACE")}; // a supervisor with inquiries of her own
    kv::program::ProgramContext context(QStringLiteral("KvClient"), prompter, registry, launcher);
    options.context = &context;
    options.localDataFolder = m_installation->root() + QStringLiteral("/local");
    const QString password = m_installation->adminPassword();
    // The user name comes from the MGRACE argument, so only the password is filled in. It is
    // captured by value, which leaves the callback independent of the local variable.
    options.loginShown = [password](kv::client::TLoginFrm &dialog) {
        dialog.edt_Password->setText(password);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    };
    kv::client::ClientProgram client(options);
    ASSERT_TRUE(client.start()) << prompter.texts().join(u'|').toStdString();
    kv::client::TMainForm *form = client.mainForm();
    ASSERT_NE(form, nullptr);

    // Options > Configuration Utility: the installed Configuration/KvConfig
    // comes up for the operator, without a login.
    form->actions().action(QStringLiteral("Configuration Utility"))->trigger();
    // The wait looks for the class name alone, while the check after it includes the caption. A
    // wrong caption thus fails at once with the transcript printed, instead of using up the 30
    // seconds.
    waitFor([&] { return transcript().contains(QStringLiteral("window\tkv::config::TfrmMainForm")); }, 30000);
    EXPECT_TRUE(transcript().contains(QStringLiteral("window\tkv::config::TfrmMainForm\tQuenlix Kelvaro 5.0 Configuration")))
        << transcript().toStdString() << prompter.texts().join(u'|').toStdString();

    // Options > Template Maker > Templates: the installed EmailTemplates/KvTemplates.
    form->actions().action(QStringLiteral("act_TemplateManagerTemplates"))->trigger();
    waitFor([&] { return transcript().contains(QStringLiteral("window\tkv::authoring::TfrmMain")); }, 30000);
    EXPECT_TRUE(transcript().contains(QStringLiteral("window\tkv::authoring::TfrmMain"))) << transcript().toStdString();
    // By now both started programs have written to the transcript, so this covers the utility as
    // well as the designer.
    EXPECT_FALSE(transcript().contains(QStringLiteral("error\t"))) << transcript().toStdString();
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u'|').toStdString();

    // Print on a queue row: the demo catalogue's inquiry sheet in the preview.
    auto connection = kv::db::Connection::openUdl(server + QStringLiteral("/Configuration/KvConfig.udl"));
    ASSERT_TRUE(connection) << connection.error().toStdString();
    // MIN makes the choice independent of row order: the operator's unfinished inquiry with the
    // lowest id is used each time.
    auto id = (*connection)->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'MGRACE' AND FINISHED = 0"));
    ASSERT_TRUE(id);
    // Two values identify the inquiry: the id selects the grid row and is passed to the single
    // report, while INQNO is what the print dialog and the report pages are compared with.
    auto number = (*connection)->scalar(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :id"),
                                        {{QStringLiteral(":id"), id->toInt()}});
    ASSERT_TRUE(number);
    auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(queue->page().grid().SelectId(id->toInt()));
    // The condition is never true, so this is a plain pause of about 100 ms that lets events
    // queued by the selection be handled before Print reads the row.
    waitFor([] { return false; }, 100);
    // The main window's Print: the print dialog over the row's inquiry, whose
    // preview shows that inquiry.
    QString chosen;
    bool previewed = false;
    // The handler has to be in place before the action is triggered, because a modal dialog keeps
    // control until it is closed. The result is read through the returned pointer only after the
    // trigger has come back.
    auto printed = kvtest::whenModal<kv::bugs::TfrmPrintInquiry>([&](kv::bugs::TfrmPrintInquiry &print) {
        chosen = print.edInquiryNo->text();
        QTest::mouseClick(print.btnPreview, Qt::LeftButton);
        // Without a preview the flag stays false and the expectation after the dialog reports it.
        // The test for empty pages comes first because pages[0] needs at least one page.
        if (auto *shown = print.preview()) {
            previewed = !shown->state().model().pages.isEmpty() &&
                        shown->state().model().pages[0].texts().join(u'\n').contains(number->toString());
            shown->close();
        }
        // Closing the dialog ends its modal loop and lets the triggered action return to the test.
        QTest::mouseClick(print.btnClose, Qt::LeftButton);
    });
    form->actions().action(QStringLiteral("actPrint"))->trigger();
    ASSERT_TRUE(*printed) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(chosen, number->toString());
    EXPECT_TRUE(previewed) << prompter.texts().join(u'|').toStdString();
    // The inquiry window's Print: the installed catalogue's inquiry sheet.
    ASSERT_TRUE(form->PrintSingleReport(QLatin1Char('I'), id->toInt()));
    auto *preview = form->findChild<kv::report::ReportPreviewWindow *>(QStringLiteral("ReportPreview"));
    ASSERT_NE(preview, nullptr) << prompter.texts().join(u'|').toStdString();
    ASSERT_FALSE(preview->state().model().pages.isEmpty());
    // Stricter than the dialog's check: for number 1234 the page needs "Inquiry 1234" within one
    // text, since texts are joined by line breaks and a label and number in separate texts would
    // not match.
    EXPECT_TRUE(preview->state().model().pages[0].texts().join(u'\n').contains(QStringLiteral("Inquiry ") + number->toString()))
        << preview->state().model().pages[0].texts().join(u'\n').toStdString();
    form->actions().action(QStringLiteral("act_Exit"))->trigger();
    QApplication::processEvents();

    // KvStatusConfig over the installed status root: log in, go through the
    // pages to the overview, publish to a folder with Execute Now.
    kv::status::TQualifyEditors::Setup setup;
    setup.registry = &registry;
    setup.programDir = server + QStringLiteral("/Status");
    // Stands in for a contact manager: whatever two strings it is asked with, it offers the single
    // field Company, stored as COMPANY.
    setup.contactFields = [](const QString &, const QString &) -> kv::Result<QList<kv::status::ContactManagerField>> {
        return QList<kv::status::ContactManagerField>{{QStringLiteral("Company"), QStringLiteral("COMPANY")}};
    };
    auto editors = kv::status::TQualifyEditors::create(setup);
    ASSERT_TRUE(editors) << editors.error().toStdString();
    // The folder was given without a trailing slash and comes back with one, so ".../Status"
    // becomes ".../Status/".
    EXPECT_EQ((*editors)->rootDir(), server + QStringLiteral("/Status/"));
    // A separate prompter keeps the client's messages out of the check that the wizard raised
    // none.
    kv::prompt::ScriptedPrompter statusPrompter;
    kv::status::TMain window(**editors, statusPrompter, launcher, setup.programDir);
    window.show();
    auto *login = qobject_cast<kv::status::TLoginFrame *>(window.currentFrame());
    ASSERT_NE(login, nullptr);
    QTest::keyClicks(login->userEdit(), QStringLiteral("ADMIN"));
    QTest::keyClicks(login->passwordEdit(), password);
    const QString site = m_installation->root() + QStringLiteral("/site");
    ASSERT_TRUE(QDir().mkpath(site));
    // The first Next leaves the login page filled in above. Twelve presses are the limit, so a
    // page that refuses to move on ends the loop, and the assertion after it prints the wizard's
    // messages.
    for (int step = 0; step < 12 && window.currentPage() != kv::status::OverviewPage; ++step) {
        // The cast gives null on every other page, so the folder is entered only when the location
        // page is current, and before Next leaves it.
        if (auto *location = qobject_cast<kv::status::TPublishLocationFrame *>(window.currentFrame())) {
            location->folderChoice()->setChecked(true);
            location->folderEdit()->setText(site);
        }
        window.btnNextClick();
    }
    ASSERT_EQ(window.currentPage(), kv::status::OverviewPage) << statusPrompter.texts().join(u'|').toStdString();
    window.findChild<QPushButton *>(QStringLiteral("executenow"))->click();
    EXPECT_TRUE(statusPrompter.texts().isEmpty()) << statusPrompter.texts().join(u'|').toStdString();
    // The generator is a separate program and Execute Now does not wait for its result here, so
    // the published page itself is the sign of completion, with a minute allowed.
    waitFor([&] { return QFile::exists(site + QStringLiteral("/searchinquiry.htm")); }, 60000);
    EXPECT_TRUE(QFile::exists(site + QStringLiteral("/searchinquiry.htm"))) << transcript().toStdString();
    // The transcript has grown since the start of the test, so this also catches errors the
    // utility or the designer wrote after the earlier check.
    EXPECT_FALSE(transcript().contains(QStringLiteral("error\t"))) << transcript().toStdString();
}

// Drives the publisher's own windows inside the test process, in the order login, tip selection,
// creation, summary. Login and selection are built on the same context, and the selection window
// only once the login has succeeded.
TEST_F(InstallWalk, TheTipPublisherPublishesTheDemoTipsWithTheirAttachments)
{
    const QString server = m_installation->serverFolder();
    auto connection = kv::db::Connection::openUdl(server + QStringLiteral("/Configuration/KvConfig.udl"));
    ASSERT_TRUE(connection) << connection.error().toStdString();
    kv::prompt::ScriptedPrompter prompter;
    kv::tippublisher::PublisherContext context;
    context.connection = *connection;
    context.serverFolder = server + QLatin1Char('/');
    context.programFolder = server + QStringLiteral("/TipPublisher");
    context.prompter = &prompter;

    // The login of the program, then its selection window.
    kv::tippublisher::TfrmQNKVLogin login(context);
    QTest::keyClicks(login.userEdit(), QStringLiteral("ADMIN"));
    login.passwordEdit()->setText(m_installation->adminPassword());
    ASSERT_TRUE(login.login(false)) << prompter.texts().join(u'|').toStdString();
    kv::tippublisher::TfrmMainForm selection(context);
    ASSERT_TRUE(selection.loadTips().ok());
    QAbstractItemModel *tipRows = selection.tipList()->model();
    QAbstractItemModel *attachmentRows = selection.attachmentList()->model();
    // Taken once, before anything is published, and used again at the end as the least number of
    // pages expected.
    const int tips = tipRows->rowCount();
    ASSERT_GE(tips, 8);
    ASSERT_GE(attachmentRows->rowCount(), 1) << "the demo's first tip has an attachment";
    // Every tip tagged by hand, and the attachment of the first.
    for (int i = 0; i < tips; ++i)
        tipRows->setData(tipRows->index(i, 0), Qt::Checked, Qt::CheckStateRole);
    // The attachment list goes with the current tip, so the first tip is made current and events
    // are processed before its rows are ticked. The row count is read afresh in the loop in case
    // the list was refilled.
    selection.tipList()->setCurrentIndex(tipRows->index(0, 0));
    QApplication::processEvents();
    for (int i = 0; i < attachmentRows->rowCount(); ++i)
        attachmentRows->setData(attachmentRows->index(i, 0), Qt::Checked, Qt::CheckStateRole);
    selection.show();

    const QString pages = m_installation->root() + QStringLiteral("/kb");
    // This folder lies inside the page folder, but the final listing does not descend into
    // subfolders, so attachments can't be counted as pages.
    const QString attachments = m_installation->root() + QStringLiteral("/kb/attach");
    // Finds a button by its exact caption, including the ampersand of the shortcut, and returns
    // right after the click because that click may close the window. A missing caption is recorded
    // as a failure without stopping the test.
    auto press = [](QWidget &window, const QString &text) {
        for (auto *b : window.findChildren<QPushButton *>())
            if (b->text() == text) {
                b->click();
                return;
            }
        ADD_FAILURE() << text.toStdString();
    };
    // The first summary goes Back to the creation window, which is still up
    // and creates again; the second summary finishes.
    bool backShowedTheCreationWindow = false;
    // Set only when the callback after Back runs, so a null pointer at the end means the second
    // round never began. That is asserted before the pointer is followed.
    std::shared_ptr<bool> finished;
    auto firstSummary = kvtest::whenModal<kv::tippublisher::TfrmFinished>([&](kv::tippublisher::TfrmFinished &window) {
        auto *creation = qobject_cast<kv::tippublisher::TfrmCreateDoc *>(window.parentWidget());
        press(window, QStringLiteral("&Back"));
        // The zero timer puts the second round off until this handler has returned and the summary
        // has had its chance to close. The creation window is captured by value because the local
        // pointer is gone by then; the variables captured by reference last until the test ends.
        QTimer::singleShot(0, creation, [&, creation] {
            backShowedTheCreationWindow = creation && creation->isVisible();
            // Registered just before the second creation, so it meets the second summary and not
            // the one being left with Back.
            finished = kvtest::whenModal<kv::tippublisher::TfrmFinished>(
                [&](kv::tippublisher::TfrmFinished &second) { press(second, QStringLiteral("&Finish")); });
            if (creation)
                creation->btnCreateClick();
        });
    });
    auto created = kvtest::whenModal<kv::tippublisher::TfrmCreateDoc>([&](kv::tippublisher::TfrmCreateDoc &window) {
        window.pageFolderEdit()->setText(pages);
        window.attachFolderEdit()->setText(attachments);
        window.btnCreateClick();
    });
    // This one call carries the whole exchange: the creation window opens, its handler fills in
    // the folders and creates, the first summary goes Back, the timer creates again and the second
    // summary finishes. Both handlers must therefore be registered above it.
    selection.btnNextClick();
    EXPECT_TRUE(*created);
    EXPECT_TRUE(*firstSummary) << prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(backShowedTheCreationWindow);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(*finished) << prompter.texts().join(u'|').toStdString();
    const QStringList written = QDir(pages).entryList({QStringLiteral("*.htm")});
    // A lower bound, since other pages may be written beside the tips: with 8 tips, 8 or more .htm
    // files pass.
    EXPECT_GE(written.size(), tips) << written.join(u' ').toStdString() << prompter.texts().join(u'|').toStdString();
    EXPECT_FALSE(QDir(attachments).entryList(QDir::Files).isEmpty());
}

} // namespace
