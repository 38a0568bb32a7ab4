/*
 * Drives the scheduler's main window through its own handlers and checks the log text, labels and
 * buttons that result. Window.start writes the option groups, builds the data, the core and the
 * form on top of one another, and stops the schedule, so a test moves time itself by changing the
 * fixture's clock and calling Timer1Timer. Log lines then come from such ticks, from clicks, or
 * from notices handed straight to WMSchedulerLog. The widgets need a QApplication, which main
 * creates before it runs the tests.
 */
#include <schedulerwindow/mainform.h>

#include <schedulerfixture.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>

#include <ticket/ticket.h>
#include <ticketfixture.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::scheduler;
using kvtest::scheduler::SchedulerFolders;

namespace {

// The order of the members matters: they are destroyed from the last to the first, so the form
// goes before the core it was built on, the core before its data, and the folders last.
struct Window {
    SchedulerFolders f;
    std::unique_ptr<TMainData> data;
    std::unique_ptr<SchedulerCore> core;
    std::unique_ptr<TMainForm> form;

    // Gives false when TMainData::create fails, and the form then stays null, so callers must
    // assert the result. The option groups are written first because create receives the options
    // of this fixture.
    bool start()
    {
        f.setGroup(QStringLiteral("SCHEDULER"), QStringLiteral("ScheduleAdvanced=0"));
        f.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE\nPOP3CheckFrequency=5\nManagedEmailAddress=help@example.org"));
        f.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("UseEscSvr=-1\nEscInterval=15"));
        auto created = TMainData::create(f.options());
        if (!created)
            return false;
        data = std::move(created.value());
        SchedulerCore::Options o;
        o.listenForNotices = false;
        core = std::make_unique<SchedulerCore>(*data, o);
        form = std::make_unique<TMainForm>(*core);
        // Comes before FormCreate and before the first tick, so that a job launched from either
        // already finds the scripts.
        f.installRecordingScripts();
        form->FormCreate();
        core->stopSchedule(); // the test moves the clock and ticks itself
        return true;
    }
};

} // namespace

TEST(SchedulerWindow, ShowsTheLogAndTheStatusAndSavesAScreenshot)
{
    Window w;
    ASSERT_TRUE(w.f.valid());
    ASSERT_TRUE(w.start());
    w.form->show();
    w.form->Timer1Timer();
    w.form->WMSchedulerLog({1, 2, QStringLiteral("Retrieved 2 messages from the server")});
    w.form->WMSchedulerLog({2, 3, QStringLiteral("Sent 1 message")});
    w.form->WMSchedulerLog({3, 2, QStringLiteral("Escalating 00042: Normal -> Urgent")});
    w.form->WMSchedulerLog({2, 5, QStringLiteral("Login failed")});
    // The clock label ends at 10:20:30, so the first tick was at 10:20:00. The next time stays
    // 10:25:00, which is POP3CheckFrequency=5 minutes from the first tick; counted anew from the
    // second it would be 10:25:30.
    w.f.now = w.f.now.addSecs(30);
    w.form->Timer1Timer();
    QApplication::processEvents();

    const QString log = w.form->logView()->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("** Log Created")));
    EXPECT_TRUE(log.contains(QStringLiteral("Launching Check Email Job (")));
    EXPECT_TRUE(log.contains(QStringLiteral("ESCL   Escalating 00042: Normal -> Urgent")));
    EXPECT_EQ(w.form->clockLabel()->text(), QStringLiteral("Current Time: 10:20:30"));
    EXPECT_TRUE(w.form->stateLabel()->text().startsWith(QStringLiteral("Next Time: 10:25:00")));
    EXPECT_EQ(w.form->windowTitle(), QStringLiteral("KvScheduler"));

    const QImage shot = w.form->grab().toImage();
    // The folder macro is a string literal joined to the file name at compile time. Saving gives
    // false if that folder does not exist.
    const QString path = QStringLiteral(KV_SCREENSHOT_DIR "/kvscheduler.png");
    EXPECT_TRUE(shot.save(path));
    EXPECT_GE(shot.width(), 624);
}

TEST(SchedulerWindow, CheckEmailButtonStartsARetrieveJobAndRestsASecond)
{
    Window w;
    ASSERT_TRUE(w.f.valid());
    ASSERT_TRUE(w.start());
    QTest::mouseClick(w.form->checkEmailButton(), Qt::LeftButton);
    EXPECT_FALSE(w.form->checkEmailButton()->isEnabled());
    EXPECT_TRUE(w.form->logView()->toPlainText().contains(QStringLiteral("MANU   Manual Check Email Request")));
    EXPECT_TRUE(w.form->logView()->toPlainText().contains(QStringLiteral("Launching Check Email Job (")));
    // Calls the timer's handler directly, so the test need not wait out the second.
    w.form->tmrEnableButtonTimer();
    EXPECT_TRUE(w.form->checkEmailButton()->isEnabled());
}

// While a mail check runs, "Check Email" comes back a second after it was
// disabled and the ticks leave it alone; a click meanwhile only logs that the
// request was ignored.
TEST(SchedulerWindow, CheckEmailComesBackWhileTheCheckRunsAndASecondClickIsOnlyLogged)
{
    using kv::services::JobKind;
    Window w;
    ASSERT_TRUE(w.f.valid());
    ASSERT_TRUE(w.start());
    // Must come before the tick, since the hold is meant for the job which that tick starts.
    w.f.holdUntilReleased(JobKind::Retrieve);
    QPushButton *button = w.form->checkEmailButton();
    w.form->Timer1Timer(); // the planned check starts and runs until released
    EXPECT_TRUE(w.core->launcher(JobKind::Retrieve).running());
    EXPECT_FALSE(button->isEnabled());
    // qWaitFor keeps the event loop turning, so the form's own timer can fire and enable the
    // button; a plain sleep would block it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 10000));
    for (int i = 0; i < 3; ++i) {
        w.f.now = w.f.now.addSecs(1);
        w.form->Timer1Timer();
        QApplication::processEvents();
        EXPECT_TRUE(button->isEnabled()) << "tick " << i;
    }
    EXPECT_TRUE(w.core->launcher(JobKind::Retrieve).running());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isEnabled());
    const QString log = w.form->logView()->toPlainText();
    // The click logs its request and the refusal once each, while the one launch counted below is
    // that of the planned check.
    EXPECT_EQ(log.count(QStringLiteral("MANU   Manual Check Email Request")), 1);
    EXPECT_EQ(log.count(QStringLiteral("EIN    Check EMail Request ignored, already running.")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Launching Check Email Job (")), 1);

    w.f.release();
    EXPECT_TRUE(w.core->launcher(JobKind::Retrieve).waitForFinished(30000));
}

TEST(SchedulerWindow, ConfigureWithAWrongLoginStartsNothing)
{
    Window w;
    ASSERT_TRUE(w.f.valid());
    ASSERT_TRUE(w.start());
    // Stands in for the login dialog. It returns true, as for a confirmed login, so the wrong
    // password is what stops the launch, not a cancelled prompt.
    w.form->setLoginPrompt([](QString &user, QString &password) {
        user = QStringLiteral("ADMIN");
        password = QStringLiteral("wrong");
        return true;
    });
    w.form->RzURLLabel1Click();
    EXPECT_FALSE(w.form->logView()->toPlainText().contains(QStringLiteral("Launched configuration.")));

    // A right login stops the schedule while the utility runs and reloads after
    // it; the utility gets a one-time ticket for that supervisor, no password.
    QTemporaryDir bin;
    const QString program = bin.filePath(QStringLiteral("KvConfig"));
    const QString seen = bin.filePath(QStringLiteral("arguments.txt"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes each argument on a line of its own. arg() fills in %1 and leaves %s for the
        // shell's printf. The enclosing block closes the file before it is run.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(seen).toUtf8());
    }
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    w.form->setConfigProgram(program);
    w.form->setLoginPrompt([](QString &user, QString &password) {
        user = QStringLiteral("ADMIN");
        password = QStringLiteral("secret-for-tests");
        return true;
    });
    w.form->RzURLLabel1Click();
    EXPECT_TRUE(w.form->logView()->toPlainText().contains(QStringLiteral("Launched configuration.")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.form->logView()->toPlainText().contains(QStringLiteral("Configuration loaded.")); },
                                10000));
    EXPECT_TRUE(w.core->timerActive());
    w.core->stopSchedule();

    QFile arguments(seen);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(arguments.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(given.size(), 4) << given.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(given.mid(0, 3), (QStringList{QStringLiteral("/SCHEDULER"), QStringLiteral("ADMIN"), QStringLiteral("--ticket")}));
    EXPECT_FALSE(given.join(QLatin1Char(' ')).contains(QStringLiteral("secret-for-tests")));
    // The ticket is redeemed against the ledger in the scheduler's own database and for the
    // program name KvConfig.
    const auto holder = kv::ticket::TicketOffice(kvtest::ticketLedger(w.core->data().connection())).redeem(given.at(3), QStringLiteral("KvConfig"));
    ASSERT_TRUE(holder.ok()) << holder.error().toStdString();
    EXPECT_EQ(holder->operId, QStringLiteral("ADMIN"));
}

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true); // the window keeps its geometry in the test folder
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
