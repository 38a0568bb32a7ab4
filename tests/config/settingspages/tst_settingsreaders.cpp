// What the settings pages save is what the programs use: the inbound page's
// account test against a real POP3 server, the scheduler's reading of the
// post office and its plans, and a priority chain saved through the pages
// driving a real escalation run.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <escalate/escalation.h>
#include <net/pop3session.h>
#include <peers/dovecotpeer.h>
#include <secrets/secretbox.h>
#include <settingspages/prioritypages.h>
#include <settingspages/servicespages.h>
#include <settingspages/settingsnames.h>
#include <services/common/secrets.h>
#include <services/common/servicesettings.h>
#include <pop3/pop3fetcher.h>
#include <scheduler/schedulerdata.h>
#include <settingspages/schedulerpages.h>
#include <services/common/settingsgroup.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// Saves settings by driving the page objects without a window, then gives the same database and
// server folder to the code that uses them and checks what that code does. open() and next() move
// through the wizard host; serviceSettings(), scheduler() and the job programs run inside the test
// then read what was stored. A page has to be left with next() before its values can be expected
// on the reading side. Where a plan or a due time decides the result, the clock handed to the
// reader is fixed.
class SettingsReaders : public ConfigTest {
protected:
    // Goes by way of the hub each time, so a test can change area whatever page the last save
    // ended on. The cast gives null when the page shown is not a Page.
    template <typename Page = SettingsFormPage>
    Page *open(const QString &name)
    {
        f->host().ShowPage(pages::hub(), false);
        f->host().ShowPage(name, true);
        return qobject_cast<Page *>(f->host().currentPage());
    }
    // Asks the host again on each call, because next() may have put another page in place of the
    // one open() returned.
    SettingsFormPage *current() const { return qobject_cast<SettingsFormPage *>(f->host().currentPage()); }
    // Gives no verdict of its own: a test learns whether the page accepted its values from
    // currentClassName() or from what was stored.
    void next() { f->host().btnNextClick(); }
    // The scheduler's data module over this server folder and database, its
    // settings loaded as at the start of its next pass.
    std::unique_ptr<kv::scheduler::TMainData> scheduler(const QDateTime &now)
    {
        kv::scheduler::TMainData::Options o;
        o.serverFolder = kv::ServerFolder::fromStored(f->serverDir());
        o.programDir = programDir.path() + QLatin1Char('/');
        // Captured by value, so the time outlives this call and every reading of the clock gives
        // the same moment.
        o.clock = [now] { return now; };
        o.computerName = QStringLiteral("TESTPC");
        // The factory hands out the fixture's own connection instead of opening a new one, so the
        // scheduler reads the very rows the pages wrote, on either engine.
        auto db = f->database();
        o.openDatabase = [db]() -> kv::Result<std::shared_ptr<kv::db::Connection>> { return db; };
        auto made = kv::scheduler::TMainData::create(o);
        // ASSERT macros need a function that returns void, so a failed create is recorded with
        // EXPECT and passed on as null, which the callers stop on.
        EXPECT_TRUE(made) << (made ? "" : made.error().toStdString());
        if (!made)
            return nullptr;
        // A failed load marks the test as failed, but the module is still returned and the
        // caller's checks still run.
        auto loaded = (*made)->LoadSettings();
        EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().toStdString());
        return std::move(made.value());
    }
    // A member, so that the folder lasts longer than any module that scheduler() returns to a test
    // body.
    QTemporaryDir programDir;
    // Reads GlobalSettings afresh through the services' own loader. The result is a snapshot, so
    // it has to be fetched again after each save. A failed read marks the test as failed and
    // yields default settings.
    kv::services::ServiceSettings serviceSettings()
    {
        kv::services::GlobalSettingsTable table(*f->database());
        auto read = kv::services::loadServiceSettings(table, kv::ServerFolder::fromStored(f->serverDir()));
        EXPECT_TRUE(read) << (read ? "" : read.error().toStdString());
        return read ? read.value() : kv::services::ServiceSettings{};
    }
};

} // namespace

// The test uses what is typed, stores nothing, and shows the server's reply
// when the login is refused.
TEST_P(SettingsReaders, InboundAccountTestAgainstARealServer)
{
    kvtest::peers::DovecotPeer peer;
    ASSERT_TRUE(peer.addUser(QStringLiteral("helpdesk"), QStringLiteral("right-password")));
    auto started = peer.start();
    ASSERT_TRUE(started) << started.error().toStdString() << peer.log().toStdString();
    auto *page = open<TEmailInboundSettings>(pages::inbound());
    ASSERT_NE(page, nullptr);
    // Read before anything is typed. The same query after both tries has to give the same text,
    // which shows that neither the typing nor btnTest wrote to the row.
    const QString before = f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE DATAKEY = 'POSTOFFICE'")).toString();
    page->setText(QStringLiteral("edPop3Server"), peer.server());
    page->setText(QStringLiteral("edPop3User"), QStringLiteral("helpdesk"));
    page->setText(QStringLiteral("edPop3Password"), QStringLiteral("right-password"));
    page->trigger(QStringLiteral("btnTest"));
    EXPECT_EQ(page->text(QStringLiteral("lblStatusResult")), QStringLiteral("Login Succeeded."));
    EXPECT_EQ(page->colour(QStringLiteral("lblStatusResult")), QStringLiteral("green"));
    // The button has to be usable again after a try, so that a corrected password can be tested
    // without leaving the page.
    EXPECT_TRUE(page->isEnabled(QStringLiteral("btnTest")));

    page->setText(QStringLiteral("edPop3Password"), QStringLiteral("wrong-password"));
    page->trigger(QStringLiteral("btnTest"));
    const QString refused = page->text(QStringLiteral("lblStatusResult"));
    EXPECT_EQ(page->colour(QStringLiteral("lblStatusResult")), QStringLiteral("red"));
    // Two wordings pass: the server's own reply, which in POP3 begins with -ERR when it refuses,
    // or the page's fixed sentence.
    EXPECT_TRUE(refused.startsWith(QStringLiteral("-ERR")) || refused == QStringLiteral("Connection or Login Failed.")) << refused.toStdString();
    // The label is shown on screen, so the typed password must not turn up in it.
    EXPECT_FALSE(refused.contains(QStringLiteral("wrong-password")));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE DATAKEY = 'POSTOFFICE'")).toString(), before);

    // Saved through the outbound page, the account is the one the scheduler
    // hands to the next fetch, and its password logs in.
    page->setText(QStringLiteral("edPop3Password"), QStringLiteral("right-password"));
    next();
    // The typing below goes to whatever page current() returns, so the test stops here if the
    // inbound page did not move on.
    ASSERT_EQ(f->host().currentClassName(), pages::outbound());
    current()->setText(QStringLiteral("edSmtpServer"), QStringLiteral("smtp.example.org"));
    current()->setText(QStringLiteral("edEmailAddress"), QStringLiteral("support@helpdesk.example"));
    current()->setText(QStringLiteral("edDispAddress"), QStringLiteral("Support"));
    next();
    const auto settings = serviceSettings();
    EXPECT_EQ(settings.postOffice.mailServer, peer.server());
    EXPECT_EQ(settings.postOffice.mailUser, QStringLiteral("helpdesk"));
    // The row must hold the sealed form, not the typed text. Opening it takes the server folder as
    // well as the stored value.
    ASSERT_TRUE(kv::secrets::SecretBox::isSealed(settings.postOffice.mailPasswordStored));
    // If the value cannot be opened the password becomes empty, and the failure then shows at the
    // login below.
    const QString password = kv::secrets::revealSecret(f->serverDir(), settings.postOffice.mailPasswordStored).valueOr(QString());
    kv::net::Pop3Settings account;
    account.server = settings.postOffice.mailServer;
    kv::net::Pop3Session session(account);
    // Logging in proves that the sealed value still holds what was typed. The session is quit
    // straight afterwards because POP3 gives one session exclusive use of a mailbox, and the
    // fetcher needs the same one.
    EXPECT_TRUE(session.login(settings.postOffice.mailUser, password));
    (void)session.quit();

    // The scheduler's next retrieve job carries the account, and KvPop3
    // fetches the waiting message with it.
    ASSERT_TRUE(peer.addMessage(QStringLiteral("helpdesk"), "From: a@example.org\r\nSubject: hello\r\n\r\nbody\r\n"));
    auto data = scheduler(QDateTime::currentDateTime());
    ASSERT_NE(data, nullptr);
    auto job = data->BuildInboundEmailJob(QStringLiteral("261218120000001"));
    ASSERT_TRUE(job) << job.error().toStdString();
    // Console output goes to a temporary file that disappears when closed. The inner block
    // destroys the console and the frame before fclose(), so neither outlives the stream it was
    // given.
    std::FILE *console = std::tmpfile();
    int exitCode = -1;
    {
        kv::services::Console c(console, false);
        kv::services::JobProgramFrame frame(c, kv::services::SchedulerNotifier(QString()));
        kv::services::Pop3Environment env;
        env.serverDir = f->serverDir();
        // Bound to the same server folder that opened the stored password above.
        env.revealSecret = kv::services::secretRevealerFor(f->serverDir());
        // The empty sleep and the zero lock wait keep the run from pausing.
        env.sleep = [](int) {};
        env.dropLockWaitMs = 0;
        // Only the file name of the job is passed as an argument; the folder comes from
        // env.serverDir.
        exitCode = kv::services::runPop3Fetcher({QFileInfo(job.value()).fileName()}, frame, env);
    }
    std::fclose(console);
    EXPECT_EQ(exitCode, 0);
    // One message went in, so one file has to lie in the drop folder and none may be left in the
    // mailbox: the fetcher deletes from the server what it has stored.
    EXPECT_EQ(QDir(data->mailDropDir()).entryList({QStringLiteral("*.EML")}, QDir::Files).size(), 1);
    EXPECT_EQ(peer.messageCount(QStringLiteral("helpdesk")), 0);
}

// Saves several pages in turn and reads them back at two levels: serviceSettings() for the values
// as loaded, and a scheduler module with a fixed clock for what they mean on a given day.
TEST_P(SettingsReaders, TheSchedulerReadsThePlansAndHolidaysSavedHere)
{
    auto *menu = open(pages::servicesMenu());
    ASSERT_NE(menu, nullptr);
    menu->setChecked(QStringLiteral("ckISP"), true);
    menu->setValue(QStringLiteral("rbIspChoice"), 1);
    menu->setText(QStringLiteral("edIspCheckStatusMins"), QStringLiteral("25"));
    menu->setChecked(QStringLiteral("ckEscalation"), true);
    next();
    auto settings = serviceSettings();
    EXPECT_TRUE(settings.scheduler.scheduleIsp);
    EXPECT_EQ(settings.scheduler.ispCheckStatusMinutes, 25);
    // An absent plan becomes an empty string, which cannot equal the 24 letters, so a missing plan
    // fails the comparison like a wrong one.
    EXPECT_EQ(settings.scheduler.ispPlans.at(3).value_or(QString()), QString(24, QLatin1Char('Y')));
    EXPECT_TRUE(settings.escalation.useEscSvr);
    EXPECT_TRUE(settings.postOffice.postOfficeSends());

    auto *escalation = open(pages::escalation());
    escalation->setText(QStringLiteral("edMins"), QStringLiteral("40"));
    // The index of the choice is stored as it is: 1 here comes back as emailNotification 1 below.
    escalation->setValue(QStringLiteral("rbEmailMethod"), 1);
    next();
    settings = serviceSettings();
    EXPECT_EQ(settings.escalation.escIntervalMinutes, 40);
    EXPECT_EQ(settings.escalation.emailNotification, 1);

    // A holiday and a stopped Monday morning as the scheduler's next pass sees them.
    auto *holidays = open<TScheduleHolidaysForm>(pages::scheduleHolidays());
    // The answer is queued in advance, because btnAdd asks for the holiday's name while it is
    // being triggered.
    f->prompter().answerText(QStringLiteral("Founders' day"));
    holidays->setDate(QDate(2026, 3, 6));
    holidays->trigger(QStringLiteral("btnAdd"));
    next();
    auto *grid = open<TScheduleAdvancedForm>(pages::scheduleAdvanced());
    grid->apply(TScheduleAdvancedForm::StopFull, 1, 1, 0, 11);
    next(); // in memory; the main page saves it
    auto *main = open(pages::scheduleMain());
    // Both ticks go in with the save that stores the grid, so the plan and the holiday list are in
    // force when the scheduler loads them.
    main->setChecked(QStringLiteral("ckUseAdvanced"), true);
    main->setChecked(QStringLiteral("ckHolidays"), true);
    next();
    // 2 March 2026 is a Monday, and hour 9 lies within the stopped hours 0 to 11, so the mode
    // below has to be N.
    auto data = scheduler(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsHoliday(QDate(2026, 3, 6)));
    // The day before is asked too, so an answer that calls every day a holiday cannot pass.
    EXPECT_FALSE(data->IsHoliday(QDate(2026, 3, 5)));
    EXPECT_EQ(data->CurrentScheduleMode(), QStringLiteral("N"));
}

// A chain Normal -> Urgent -> Critical set up on the pages; the client gives
// a new inquiry the first step (ESCPRI, ESCOPER), KvEscalate takes it.
TEST_P(SettingsReaders, ASavedEscalationChainDrivesARealEscalationRun)
{
    const qint64 dept = f->addDepartment(QStringLiteral("SECOND"), QStringLiteral("Second line"));
    // BOSS plays two parts: next owner of Normal, and the person told by mail about Urgent. The
    // address set next is for that mail.
    f->addUser(QStringLiteral("BOSS"), QStringLiteral("Bea Boss"), dept, true);
    (void)f->database()->execute(QStringLiteral("UPDATE USERS SET OPEMAIL = 'boss@example.org' WHERE OPERID = 'BOSS'"));
    (void)f->database()->execute(QStringLiteral("DELETE FROM PRIORITY"));
    // The table has just been emptied, so no priority from the fixture can be mistaken for one of
    // these three by name.
    const qint64 normal = f->addPriority(QStringLiteral("Normal"), QString(), QString());
    const qint64 urgent = f->addPriority(QStringLiteral("Urgent"), QString(), QString());
    const qint64 critical = f->addPriority(QStringLiteral("Critical"), QString(), QString());
    // Fills in the escalation of one priority on its details page and saves it. The page learns
    // which priority to edit from the session value SELECTEDPRIORITY, so that is set before the
    // page opens. The owner is given by display name, and an empty one leaves the next owner
    // untouched.
    auto configure = [this](qint64 id, const QString &number, int unit, qint64 nextId, const QString &owner, bool mail) {
        f->data().SetSession(QStringLiteral("SELECTEDPRIORITY"), QString::number(id));
        auto *page = open(pages::priorityDetails());
        ASSERT_NE(page, nullptr);
        page->setChecked(QStringLiteral("cbEnableEscalation"), true);
        page->setText(QStringLiteral("rzedtNumber"), number);
        page->setValue(QStringLiteral("cbEscalateQualifier"), unit);
        // The combo box takes a position, not an id, so the next priority is found by its
        // description among the items the page offers. A name that is not offered would give -1.
        const QStringList names = page->items(QStringLiteral("cbNextPriority"));
        const QString nextName = f->scalar(QStringLiteral("SELECT ESCDESC FROM PRIORITY WHERE PRIORITY_ID = :id"),
                                           {{QStringLiteral(":id"), nextId}}).toString();
        page->setValue(QStringLiteral("cbNextPriority"), int(names.indexOf(nextName)));
        if (!owner.isEmpty())
            page->setValue(QStringLiteral("cbNextOwner"), int(page->items(QStringLiteral("cbNextOwner")).indexOf(owner)));
        if (mail) {
            page->setChecked(QStringLiteral("cbEnableEmailNotify"), true);
            // The value of the checklist is one boolean per recipient, in the order of the items,
            // so it starts all false and only the place of BOSS is set. This list holds operator
            // ids, while cbNextOwner holds display names.
            const QStringList recipients = page->items(QStringLiteral("lbEmailUsers"));
            QVariantList checks(recipients.size(), false);
            checks[recipients.indexOf(QStringLiteral("BOSS"))] = true;
            page->setValue(QStringLiteral("lbEmailUsers"), checks);
        }
        next();
    };
    configure(normal, QStringLiteral("1"), 1, urgent, QStringLiteral("Bea Boss"), false);
    // Unit 0 is minutes: 30 here becomes the 30 * 60 seconds of the ESCDATE check at the end. No
    // new owner is named for this step.
    configure(urgent, QStringLiteral("30"), 0, critical, QString(), true);
    auto *services = open(pages::escalation());
    services->setValue(QStringLiteral("rbEmailMethod"), 1);
    next();

    const QDateTime now(QDate(2026, 3, 4), QTime(10, 20, 0));
    // The page was given the display name Bea Boss, but the row has to hold the operator id, which
    // the inquiry then carries in ESCOPER.
    const QString owner = f->scalar(QStringLiteral("SELECT ESCUSER FROM PRIORITY WHERE PRIORITY_ID = :id"), {{QStringLiteral(":id"), normal}}).toString();
    ASSERT_EQ(owner, QStringLiteral("BOSS"));
    // The inquiry stands on Normal with its next step already filled in: Urgent in ESCPRI and BOSS
    // in ESCOPER. ESCDATE is 10:19 against a clock of 10:20, so the step is due.
    auto inserted = f->database()->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                                          {{QStringLiteral("INQNO"), QStringLiteral("00042")},
                                           {QStringLiteral("PRIORITY_ID"), normal},
                                           {QStringLiteral("ESCPRI"), urgent},
                                           {QStringLiteral("ESCOPER"), owner},
                                           {QStringLiteral("NOPER"), QStringLiteral("ADMIN")},
                                           {QStringLiteral("SYSFLAG"), 1},
                                           {QStringLiteral("ESCDATE"), now.addSecs(-60)},
                                           {QStringLiteral("FINISHED"), 0},
                                           {QStringLiteral("STATE"), QStringLiteral("P")},
                                           {QStringLiteral("CONNAME"), QStringLiteral("Carla")},
                                           {QStringLiteral("ORIGPROB"), QStringLiteral("It broke")}});
    ASSERT_TRUE(inserted) << inserted.error().toStdString();
    const kv::db::Params id{{QStringLiteral(":id"), inserted.value()}};

    std::FILE *console = std::tmpfile();
    {
        kv::services::Console c(console, false);
        kv::services::JobProgramFrame frame(c, kv::services::SchedulerNotifier(QString()));
        // Folder, connection and clock all belong to the test, so the run reads the settings just
        // saved and judges ESCDATE against the same moment it was derived from.
        kv::escalate::EscalateOptions o;
        o.serverFolder = kv::ServerFolder::fromStored(f->serverDir());
        o.connection = f->database();
        o.clock = [now] { return now; };
        EXPECT_EQ(kv::escalate::runKvEscalate({}, o, frame), 0);
    }
    std::fclose(console);
    // The run moves ESCPRI into PRIORITY_ID and ESCOPER into NOPER, then fills ESCPRI with the
    // step that follows Urgent, which is Critical.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT PRIORITY_ID FROM INQUIRY WHERE INQUIRY_ID = :id"), id).toLongLong(), urgent);
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT NOPER FROM INQUIRY WHERE INQUIRY_ID = :id"), id).toString(), QStringLiteral("BOSS"));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT ESCPRI FROM INQUIRY WHERE INQUIRY_ID = :id"), id).toLongLong(), critical);
    // Counted from the clock of the run, not from the old due time: 10:20 plus 30 minutes is
    // 10:50, where the old ESCDATE would have given 10:49.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT ESCDATE FROM INQUIRY WHERE INQUIRY_ID = :id"), id).toDateTime(), now.addSecs(30 * 60));
    // Urgent notifies BOSS through the post office.
    const QStringList notices = QDir(f->serverDir() + QStringLiteral("PostOfficeBoxes/Out")).entryList({QStringLiteral("*.KVE")}, QDir::Files);
    // Exactly one, because Normal was saved without mail and Urgent has BOSS as its single
    // recipient.
    EXPECT_EQ(notices.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsReaders, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
