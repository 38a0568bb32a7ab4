// The suite's other programs as the main window starts them, through a
// recording launcher: the argument lists (a user id with blanks stays one
// argument, no password anywhere), the one-time ticket the started program
// redeems, the template designer found running by the lock another process
// holds, the copy-and-run start, and each failure's message.

#include "startfixture.h"

#include <client/shell/start/programstarter.h>

#include <launcher/recordinglauncher.h>
#include <tables/kelvarodm.h>
#include <ticket/programlock.h>
#include <ticket/ticket.h>
#include <ticketfixture.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kv::client;
using kv::launch::LaunchRecord;

namespace kvtest {
namespace {

// Makes a small shell script that can really be run, together with its folder. An existing file is
// cut back to the first line, so commands have to be appended after this call.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("#!/bin/sh\n");
    f.close();
    // Gives rights to the owner alone. The starter refuses a program that group or others may
    // write, so wider rights here would make the ordinary starts fail.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// One ticket office both issues the tickets, through the starter, and redeems them, through the
// tests, which thus play the started program's part. The launcher only records, so nothing really
// runs except where a test uses the starter's own runner.
class ProgramStarterTest : public StartTest {
protected:
    void SetUp() override
    {
        StartTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The blank in the id shows whether an argument gets split. The password is unusual enough
        // that finding it in an argument can be no coincidence.
        Operator op{QStringLiteral("AGNES B"), QStringLiteral("pa ss'word"), {{QStringLiteral("SUPERVISOR"), true}}, true};
        usersId = addOperator(op);
        user = kv::data::Supports<kv::data::IUSERS>(kv::data::TUSERSDM::Create(db)->Load(usersId));
        // The starters hand this user out through currentUser, so a test without it would have no
        // meaning.
        ASSERT_NE(user, nullptr);
        tickets = std::make_unique<kv::ticket::TicketOffice>(kvtest::ticketLedger(db), folder.filePath(QStringLiteral("run/kelvaro-tickets")));
    }
    // Ends with a slash, so the tests append a relative path directly.
    QString server() const { return folder.path() + QLatin1Char('/'); }
    // Builds a starter on the fixture's parts. `adjust` runs last and can therefore replace any of
    // the defaults; when it leaves runAndWait alone, the starter runs the program with its own
    // runner.
    ProgramStarter starter(bool elevate = false, const std::function<void(ProgramStarterContext &)> &adjust = {})
    {
        ProgramStarterContext c;
        c.launcher = &launcher;
        c.prompter = &prompter;
        c.settings = &mainData->Settings();
        c.tickets = tickets.get();
        c.currentUser = [this] { return user; };
        c.programFolder = folder.filePath(QStringLiteral("Programs"));
        c.runtimeFolder = folder.filePath(QStringLiteral("run"));
        c.executableSuffix = QString();
        c.elevate = elevate;
        if (adjust)
            adjust(c);
        return ProgramStarter(c);
    }
    // The last record's ticket, redeemed as the started program would.
    kv::Result<kv::ticket::TicketHolder> redeem(const QString &program)
    {
        // Needs at least one record, so it may be called only after a start that went through the
        // launcher.
        const LaunchRecord &r = launcher.records().constLast();
        return tickets->redeem(kv::ticket::TicketOffice::ticketArgument(r.arguments), program, usersId);
    }

    // Keeps its records for the whole test, which is why the checks look at the last one or
    // compare the count before and after.
    kv::launch::RecordingLauncher launcher;
    std::unique_ptr<kv::ticket::TicketOffice> tickets;
    std::shared_ptr<kv::data::IUSERS> user;
    int usersId = 0;
};

// Both modes start the same program and differ in the first argument alone. The list is mode, user
// id, "--ticket" and the ticket itself, four entries in all, and the password must be in none of
// them.
TEST_P(ProgramStarterTest, ConfigurationUtilityGetsTheUserAndATicketNeverThePassword)
{
    struct Case {
        const char *mode;
        std::function<bool(ProgramStarter &)> start;
    };
    const Case cases[] = {{"/KELVARO", [](ProgramStarter &p) { return p.startConfiguration(); }},
                          {"/BBSCONFIG", [](ProgramStarter &p) { return p.startBulletinBoardConfiguration(); }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ProgramStarter p = starter();
        ASSERT_TRUE(c.start(p)) << prompter.texts().join(QLatin1Char('|')).toStdString();
        // A reference into the launcher's list, good until the next start adds a record. Redeeming
        // adds none.
        const LaunchRecord &r = launcher.records().constLast();
        EXPECT_EQ(r.kind, LaunchRecord::Kind::Program);
        EXPECT_EQ(r.target, server() + QStringLiteral("Configuration/KvConfig"));
        EXPECT_EQ(r.workingFolder, server() + QStringLiteral("Configuration"));
        ASSERT_EQ(r.arguments.size(), 4);
        EXPECT_EQ(r.arguments.at(0), QLatin1String(c.mode));
        EXPECT_EQ(r.arguments.at(1), QStringLiteral("AGNES B")); // one argument, blank and all
        EXPECT_EQ(r.arguments.at(2), QStringLiteral("--ticket"));
        for (const QString &a : r.arguments)
            EXPECT_FALSE(a.contains(QStringLiteral("pa ss'word")));
        // The first redemption names the operator, which is how the program learns who is working
        // without a password. The second one, with the same ticket, must fail.
        auto holder = redeem(QStringLiteral("KvConfig"));
        ASSERT_TRUE(holder.ok()) << holder.error().toStdString();
        EXPECT_EQ(holder->operId, QStringLiteral("AGNES B"));
        EXPECT_FALSE(redeem(QStringLiteral("KvConfig")).ok()); // once only
    }
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

// Runs in three parts: an injected runner that looks at the call, a real script that proves the
// waiting, and a program that is missing.
TEST_P(ProgramStarterTest, ReportManagerGetsATicketAndIsWaitedFor)
{
    // The injected runner sees the program run: its ticket is valid while it
    // runs, and is redeemed once for the report manager only.
    QStringList seen;
    kv::Result<kv::ticket::TicketHolder> redeemed = kv::makeError(QStringLiteral("not run"));
    // The lambdas capture this test's locals by reference, so `p` must not be used beyond them.
    ProgramStarter p = starter(false, [&](ProgramStarterContext &c) {
        c.runAndWait = [&](const QString &program, const QStringList &arguments, const QString &folder) -> kv::Result<int> {
            // Program and folder are put in front of the arguments, so the checks below find the
            // user id at 2, "--ticket" at 3 and the ticket at 4.
            seen = QStringList{program, folder} + arguments;
            const QString ticket = kv::ticket::TicketOffice::ticketArgument(arguments);
            EXPECT_FALSE(tickets->redeem(ticket, QStringLiteral("KvConfig"), usersId).ok()); // another program's name
            return 0;
        };
    });
    ASSERT_TRUE(p.startReportManager()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    // Two entries for program and folder plus three arguments. Unlike the configuration utility,
    // the report manager gets no mode, so the user id comes first.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.at(0), server() + QStringLiteral("KvReports"));
    EXPECT_EQ(seen.at(1), server());
    EXPECT_EQ(seen.at(2), QStringLiteral("AGNES B"));
    EXPECT_EQ(seen.at(3), QStringLiteral("--ticket"));
    for (const QString &a : seen)
        EXPECT_FALSE(a.contains(QStringLiteral("pa ss'word")));
    // The refused attempt above used the ticket up.
    EXPECT_FALSE(QFile::exists(seen.at(4)));
    EXPECT_TRUE(launcher.records().isEmpty()); // waited for, not started detached

    // The real runner: a program that writes its arguments and ends. When the
    // start returns, it has ended.
    const QString script = server() + QStringLiteral("KvReports");
    touch(script);
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // "$@" in quotes prints each argument on a line of its own, so an id split at its blank would
    // give four lines instead of three. The short sleep makes a runner that does not wait return
    // before ran.txt exists, and opening the file below would fail.
    f.write("sleep 0.3\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/ran.txt\"\n");
    f.close();
    ProgramStarter real = starter();
    ASSERT_TRUE(real.startReportManager()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    QFile ran(server() + QStringLiteral("ran.txt"));
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(ran.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("AGNES B"));
    // The script did not redeem its ticket, so it is still good after the program has ended,
    // provided that the report manager's name is given.
    auto holder = tickets->redeem(lines.at(2), QStringLiteral("KvReports"), usersId);
    ASSERT_TRUE(holder.ok()) << holder.error().toStdString();
    EXPECT_EQ(holder->operId, QStringLiteral("AGNES B"));

    // A program that is missing: the message, and no ticket left behind.
    QFile::remove(script);
    // Clears the box list so that the one message counted below belongs to the missing program.
    // The ticket folder must be empty: the earlier tickets were used up above, and this start may
    // leave none.
    prompter.clear();
    EXPECT_FALSE(real.startReportManager());
    EXPECT_EQ(prompter.prompts().size(), 1);
    EXPECT_TRUE(QDir(tickets->folder()).entryList(QDir::Files).isEmpty());
}

// With `elevate` set, the program and its data link file are copied to the programs folder and the
// copy is started from there, instead of the file in the server folder.
TEST_P(ProgramStarterTest, CopyAndRunCopiesBothFilesBeforeStarting)
{
    // Only the program is there at first, its .udl file is not. The first start must therefore
    // stop with one message before anything reaches the launcher.
    touch(server() + QStringLiteral("Configuration/KvConfig"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("Programs"))));
    // Without the data link nothing starts.
    ProgramStarter p = starter(true);
    EXPECT_FALSE(p.startBulletinBoardConfiguration());
    EXPECT_TRUE(launcher.records().isEmpty());
    ASSERT_EQ(prompter.prompts().size(), 1);

    touch(server() + QStringLiteral("Configuration/KvConfig.udl"));
    ASSERT_TRUE(p.startBulletinBoardConfiguration()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    const QString programs = folder.filePath(QStringLiteral("Programs"));
    EXPECT_TRUE(QFile::exists(programs + QStringLiteral("/KvConfig")));
    EXPECT_TRUE(QFile::exists(programs + QStringLiteral("/KvConfig.udl")));
    ASSERT_EQ(launcher.records().size(), 1);
    // Target and working folder both point to the copy. The ticket is still issued for the name
    // KvConfig, so it can be redeemed as usual.
    EXPECT_EQ(launcher.records().at(0).target, programs + QStringLiteral("/KvConfig"));
    EXPECT_EQ(launcher.records().at(0).workingFolder, programs);
    EXPECT_TRUE(redeem(QStringLiteral("KvConfig")).ok());
}

// Each mode has a lock name of its own, so signatures and templates can be open side by side, but
// neither of them twice.
TEST_P(ProgramStarterTest, TemplateDesignerModesAreCheckedByTheirOwnLocks)
{
    ProgramStarter p = starter();
    // Put together from the mode's lock name and the runtime folder given to the starter, so that
    // the helper process holds exactly the file the starter looks at.
    const QString lock = kv::ticket::programLockPath(ProgramStarter::templateDesignerLockName(ProgramStarter::TemplateMode::Signatures),
                                                     folder.filePath(QStringLiteral("run")));
    QProcess designer;
    designer.start(QStringLiteral(KVTEST_LOCKHOLDER), {lock});
    // The helper prints "held" when it has the lock. Waiting for that line keeps the start below
    // from running ahead of it.
    ASSERT_TRUE(designer.waitForReadyRead(10000));
    ASSERT_EQ(designer.readLine().trimmed(), QByteArray("held"));

    // Signatures are open: a second start is refused with the message ...
    EXPECT_FALSE(p.startTemplateDesigner(ProgramStarter::TemplateMode::Signatures));
    EXPECT_TRUE(launcher.records().isEmpty());
    EXPECT_EQ(prompter.texts(), QStringList{programtexts::signaturesRunning()});
    // ... but templates start.
    ASSERT_TRUE(p.startTemplateDesigner(ProgramStarter::TemplateMode::Templates));
    const LaunchRecord &r = launcher.records().constLast();
    // The designer gets its mode, the user's numeric key instead of the id, and the ticket. mid(0,
    // 3) leaves out the last argument, because the ticket differs from start to start.
    EXPECT_EQ(r.target, server() + QStringLiteral("EmailTemplates/KvTemplates"));
    EXPECT_EQ(r.arguments.mid(0, 3),
              (QStringList{QStringLiteral("TEMPLATES"), QString::number(usersId), QStringLiteral("--ticket")}));
    EXPECT_TRUE(redeem(QStringLiteral("KvTemplates")).ok());

    // Tells the helper to let go and waits until it has ended. Only then is the lock certain to be
    // free for the second attempt.
    designer.write("release\n");
    designer.closeWriteChannel();
    ASSERT_TRUE(designer.waitForFinished(10000));
    ASSERT_TRUE(p.startTemplateDesigner(ProgramStarter::TemplateMode::Signatures));
    EXPECT_EQ(launcher.records().constLast().arguments.at(0), QStringLiteral("SIGNATURES"));
    EXPECT_FALSE(redeem(QStringLiteral("KvConfig")).ok()); // a designer's ticket opens no configuration utility
}

// The ticket has to be issued before the launch, since it is one of the arguments. When the launch
// fails it must be taken back, or a usable ticket would be left lying in the folder.
TEST_P(ProgramStarterTest, AFailedStartSaysWhereAndWhyAndLeavesNoTicket)
{
    ProgramStarter p = starter();
    launcher.failNext(QStringLiteral("The program cannot be started: No such file"));
    EXPECT_FALSE(p.startTemplateDesigner(ProgramStarter::TemplateMode::Signatures));
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().at(0).kind, kv::prompt::Kind::Error);
    // The text is filled with the program's path, the error number 2 and the system's words for
    // it. Taking these from strerror() keeps the comparison right whatever the system's wording
    // is.
    EXPECT_EQ(prompter.prompts().at(0).text,
              programtexts::launchFailed()
                  .arg(server() + QStringLiteral("EmailTemplates/KvTemplates"))
                  .arg(2)
                  .arg(QString::fromLocal8Bit(std::strerror(2))));
    // Hidden files are listed too, so a ticket file whose name begins with a dot would also be
    // found.
    EXPECT_TRUE(QDir(tickets->folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A program in the server folder that another user may change would run as
// this user, with a ticket for the operator: like KvStart, the starter refuses
// it (the file or its folder writable by group or others), and issues no ticket.
TEST_P(ProgramStarterTest, AProgramOthersMayReplaceIsNotStarted)
{
    // `path` is the program and `writable` what gets opened to others. They differ for the
    // template designer, where the program's own rights stay tight and only its folder is opened.
    struct Case {
        const char *name;
        QString path;
        QString writable; // what is opened to others
        std::function<bool(ProgramStarter &)> start;
    };
    const Case cases[] = {
        {"configuration utility", server() + QStringLiteral("Configuration/KvConfig"),
         server() + QStringLiteral("Configuration/KvConfig"), [](ProgramStarter &p) { return p.startConfiguration(); }},
        {"template designer's folder", server() + QStringLiteral("EmailTemplates/KvTemplates"),
         server() + QStringLiteral("EmailTemplates"),
         [](ProgramStarter &p) { return p.startTemplateDesigner(ProgramStarter::TemplateMode::Templates); }},
        {"report manager", server() + QStringLiteral("KvReports"), server() + QStringLiteral("KvReports"),
         [](ProgramStarter &p) { return p.startReportManager(); }},
        {"quick update", server() + QStringLiteral("KvQuickUpdate"), server() + QStringLiteral("KvQuickUpdate"),
         [](ProgramStarter &p) { return p.startQuickUpdate(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        touch(c.path);
        // Adds the two write bits to the rights already there, so the owner can still run the
        // program and nothing but the sharing can be the reason for the refusal.
        QFile::setPermissions(c.writable, QFile::permissions(c.writable) | QFile::WriteOther | QFile::WriteGroup);
        bool ran = false;
        // The report manager is waited for and does not go through the launcher, so a start of it
        // would show in `ran`; the other programs would show in the launcher's records.
        ProgramStarter p = starter(false, [&](ProgramStarterContext &context) {
            context.runAndWait = [&](const QString &, const QStringList &, const QString &) -> kv::Result<int> {
                ran = true;
                return 0;
            };
        });
        prompter.clear();
        const qsizetype started = launcher.records().size();
        // Counts anew at each call, so the same lambda serves before and after the attempt.
        const auto ticketFiles = [&] { return QDir(tickets->folder()).entryList(QDir::Files | QDir::Hidden).size(); };
        const qsizetype ticketsBefore = ticketFiles();
        EXPECT_FALSE(c.start(p));
        EXPECT_FALSE(ran);
        EXPECT_EQ(launcher.records().size(), started);
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_TRUE(prompter.prompts().at(0).text.contains(QStringLiteral("other users"), Qt::CaseInsensitive))
            << prompter.prompts().at(0).text.toStdString();
        // Compared with the count before and not with zero: each case ends with a successful start
        // whose ticket nobody redeems, so files from earlier cases may still be there.
        EXPECT_EQ(ticketFiles(), ticketsBefore) << "no ticket was issued";
        // Closed again, it starts.
        QFile::setPermissions(c.writable, QFile::permissions(c.writable) & ~(QFile::WriteOther | QFile::WriteGroup));
        // The counterpart of the refusal: the same program starts as soon as the two write bits
        // are gone, which shows that they were the cause.
        EXPECT_TRUE(c.start(p)) << prompter.texts().join(QLatin1Char('|')).toStdString();
    }
}

// Goes through the three situations in turn: no program at all gives the message, one in
// Installers is used, and one directly in the server folder wins although the other is still
// there. The same starter serves throughout, so the search is made anew at each start.
TEST_P(ProgramStarterTest, QuickUpdatePrefersTheServerFolder)
{
    ProgramStarter p = starter();
    EXPECT_FALSE(p.startQuickUpdate());
    EXPECT_EQ(prompter.texts(), QStringList{programtexts::quickUpdateMissing()});
    touch(server() + QStringLiteral("Installers/KvQuickUpdate"));
    ASSERT_TRUE(p.startQuickUpdate());
    EXPECT_EQ(launcher.records().constLast().target, server() + QStringLiteral("Installers/KvQuickUpdate"));
    touch(server() + QStringLiteral("KvQuickUpdate"));
    ASSERT_TRUE(p.startQuickUpdate());
    EXPECT_EQ(launcher.records().constLast().target, server() + QStringLiteral("KvQuickUpdate"));
    // The quick update gets neither user id nor ticket.
    EXPECT_TRUE(launcher.records().constLast().arguments.isEmpty());
}

// The guides go to the launcher as documents and the web pages as addresses. For both, a failed
// launch must return false and show the launcher's reason.
TEST_P(ProgramStarterTest, ManualAndWebPages)
{
    ProgramStarter p = starter();
    touch(server() + QStringLiteral("documentation/kvuser50.pdf"));
    ASSERT_TRUE(p.openUsersGuide());
    EXPECT_EQ(launcher.records().constLast().kind, LaunchRecord::Kind::Document);
    EXPECT_EQ(launcher.records().constLast().target, server() + QStringLiteral("documentation/kvuser50.pdf"));
    // Affects the next launch only; the administrator's guide further down opens again without
    // anything being reset.
    launcher.failNext(QStringLiteral("No program opens it."));
    EXPECT_FALSE(p.openUsersGuide());
    EXPECT_EQ(prompter.texts().constLast(), programtexts::helpFileFailed().arg(server() + QStringLiteral("documentation/kvuser50.pdf")) +
                                                QStringLiteral("\r\nNo program opens it."));
    // The administrator's guide lies beside it, as the server installation puts it.
    touch(server() + QStringLiteral("Documentation/KVADMINGUIDE50.PDF"));
    ASSERT_TRUE(p.openAdminGuide());
    EXPECT_EQ(launcher.records().constLast().target, server() + QStringLiteral("Documentation/KVADMINGUIDE50.PDF"));

    // The question mark and the ampersand in the address check that it reaches the launcher
    // unchanged. The row is written first and its group loaded afterwards, so the starter sees the
    // new address.
    putSettingsGroup(QStringLiteral("WEBSITES"), QStringLiteral("Support=https://help.example.org/kelvaro?x=1&y=2"));
    mainData->Settings().LoadSettings(QStringLiteral("WEBSITES"));
    ASSERT_TRUE(p.openWebPage(ProgramStarter::WebPage::Support));
    EXPECT_EQ(launcher.records().constLast().kind, LaunchRecord::Kind::Url);
    EXPECT_EQ(launcher.records().constLast().target, QStringLiteral("https://help.example.org/kelvaro?x=1&y=2"));
    // The group holds a line for Support alone, so this page falls back to its built-in address.
    // Only the beginning is checked, which leaves the address itself free to change.
    ASSERT_TRUE(p.openWebPage(ProgramStarter::WebPage::ReleaseNotes)); // the default address
    EXPECT_TRUE(launcher.records().constLast().target.startsWith(QStringLiteral("https://")));
    launcher.failNext(QStringLiteral("no browser"));
    EXPECT_FALSE(p.openWebPage(ProgramStarter::WebPage::Maker));
    EXPECT_EQ(prompter.texts().constLast(), programtexts::webSiteFailed().arg(QStringLiteral("no browser")));
}

KV_DB_INSTANTIATE(ProgramStarterTest);

} // namespace
} // namespace kvtest
