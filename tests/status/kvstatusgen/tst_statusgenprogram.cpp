// KvStatusGen as a program: the window and its log, the switches, and an
// unattended run started as the scheduler starts it, whose notices reach a
// scheduler listening on the server folder's socket.

#include "statusfixture.h"

#include <kvstatusgen/statusgenform.h>
#include <kvstatusgen/statusgenprogram.h>

#include <services/common/schedulerlink.h>
#include <prompter/scriptedprompter.h>
#include <serverfolder/serverfolder.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace kvtest;
using kv::statusgen::TForm1;

namespace {

// A scheduler on its own thread that records the notices it is sent.
class ThreadScheduler {
public:
    // Starts the thread first, then runs the setup inside its event loop through a context object
    // moved there. The receiver is thus created on the thread that will serve it, and the blocking
    // call returns only once m_listening holds the result.
    explicit ThreadScheduler(const kv::ServerFolder &folder)
    {
        m_thread.start();
        QObject context;
        context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&context, [this, folder] {
            // The callback fills the list under the mutex because notices() reads it from the
            // test's thread while the scheduler thread may still be adding to it.
            m_receiver = new kv::services::SchedulerNoticeReceiver({[this](const kv::services::LogNotice &n) {
                                                                        QMutexLocker lock(&m_mutex);
                                                                        m_notices.push_back(n);
                                                                    },
                                                                    {}, {}});
            m_listening = m_receiver->listenForServerFolder(folder).ok();
        }, Qt::BlockingQueuedConnection);
    }
    // The receiver is deleted on the thread that created it, and this has to come before quit():
    // once the event loop has ended, a blocking queued call would wait forever.
    ~ThreadScheduler()
    {
        QObject context;
        context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&context, [this] { delete m_receiver; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_listening; }
    // Returns a copy made under the lock, so a caller can loop over it while further notices
    // arrive.
    std::vector<kv::services::LogNotice> notices()
    {
        QMutexLocker lock(&m_mutex);
        return m_notices;
    }

private:
    QThread m_thread;
    kv::services::SchedulerNoticeReceiver *m_receiver = nullptr;
    // Set on the scheduler thread and read from the test's thread without a lock; the blocking
    // call in the constructor puts the write before any read.
    bool m_listening = false;
    QMutex m_mutex;
    std::vector<kv::services::LogNotice> m_notices;
};

// A file that cannot be opened reads as empty text. It is opened without text translation, so the
// CRLF line ends stay visible to the checks.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(StatusGenProgram, Switches)
{
    // "gui" is taken with a dash or a slash and in either case, "a" only with a slash: "-a" must
    // leave the run attended.
    struct Case {
        QStringList args;
        bool gui, unattended;
    } cases[] = {
        {{QStringLiteral("-gui")}, true, false},  {{QStringLiteral("/GUI")}, true, false},
        {{QStringLiteral("/a")}, false, true},    {{QStringLiteral("/A")}, false, true},
        {{QStringLiteral("-a")}, false, false},   {{}, false, false},
        {{QStringLiteral("/gui"), QStringLiteral("/a")}, true, true},
    };
    for (const Case &c : cases) {
        const auto o = TForm1::parseSwitches(c.args);
        EXPECT_EQ(o.gui, c.gui) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(o.unattended, c.unattended) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(StatusGenProgram, TheWindowCutsTheStatusAndLogsItWhole)
{
    statusApp();
    QTemporaryDir dir;
    TForm1::Options o;
    o.logPath = dir.filePath(QStringLiteral("KvStatusGen.log"));
    o.gui = true;
    o.version = QStringLiteral("5.0.0");
    TForm1 form(o);
    const QString longText = QStringLiteral("Publishing inq12-3456ACMEI.htm and a long tail of text");
    form.StatusMessage(longText, false);
    // The first 35 characters end just after "and ", so trimming drops the last blank and the
    // window shows 34 characters, while the log below keeps the whole text.
    EXPECT_EQ(form.statusText(), longText.left(35).trimmed());
    form.WorkLogLine(QStringLiteral("deleted 3 files"));
    form.WriteLogLine(QString(), true);
    // The form is still alive here, so its lines must already have reached the file without
    // waiting for its destructor.
    const QString log = readText(o.logPath);
    EXPECT_TRUE(log.contains(QStringLiteral("  ") + longText + QStringLiteral("\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("  : deleted 3 files\r\n")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n\r\n")));
}

TEST(StatusGenProgram, MissingStatusRootIsReportedInTheWindowOrToTheScheduler)
{
    statusApp();
    QTemporaryDir dir;
    kv::registry::IniRegistry registry(dir.filePath(QStringLiteral("registry.ini")));
    kv::prompt::ScriptedPrompter prompter;
    TForm1 form(TForm1::Options{});
    // The registry file was never written, so no status root can be found; exit code 2 stands for
    // this case in both modes.
    EXPECT_EQ(kv::statusgen::runStatusGenProgram(registry, form, prompter), 2);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().contains(
        QStringLiteral("It does not appear that the program is properly installed on this machine.")));

    std::vector<std::pair<QString, int>> sent;
    TForm1::Options unattended;
    unattended.unattended = true;
    // The callback refers to the local list, which is declared before the options and the form and
    // so outlives both.
    unattended.notifyScheduler = [&](const QString &text, int level) { sent.emplace_back(text, level); };
    TForm1 quiet(unattended);
    kv::prompt::ScriptedPrompter none;
    EXPECT_EQ(kv::statusgen::runStatusGenProgram(registry, quiet, none), 2);
    // Nobody is there to answer in an unattended run, so the message must go to the callback and
    // never to the prompter.
    EXPECT_TRUE(none.texts().isEmpty());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().second, 5);
    EXPECT_EQ(sent.front().first, QStringLiteral("Unable to start Inquiry Status Publisher.\r\n|  It does not appear that the program "
                                                 "is properly installed on this machine."));
}

TEST(StatusGenProgram, AnUnattendedRunTellsTheScheduler)
{
    StatusServer s;
    ASSERT_EQ(s.setUp(), QString());
    s.saveSettings(*s.defaultSettings());
    // The program reads the registry of the user it runs as.
    const QString config = s.dir.filePath(QStringLiteral("config"));
    // QFile::copy does not create folders, so the target folder has to exist before the registry
    // file is copied into it.
    QDir().mkpath(config + QStringLiteral("/Orvanel"));
    ASSERT_TRUE(QFile::copy(s.dir.filePath(QStringLiteral("registry.ini")), config + QStringLiteral("/Orvanel/Kelvaro 5.ini")));
    auto folder = kv::ServerFolder::fromRegistry(*s.registry);
    ASSERT_TRUE(folder.ok());
    // The scheduler must be listening before the program starts, or the opening notices would find
    // no receiver.
    ThreadScheduler scheduler(*folder);
    ASSERT_TRUE(scheduler.listening());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // The offscreen platform lets the window program run on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KV_STATUSGEN_PROGRAM), {QStringLiteral("/a")});
    ASSERT_TRUE(program.waitForFinished(180000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

    const auto notices = scheduler.notices();
    QStringList level1, level5;
    // Level 5 carries the errors; a notice of any other level lands in level1, which keeps the
    // order of arrival for the first and last checks.
    for (const auto &n : notices) {
        EXPECT_EQ(n.jobType, 6);
        (n.level == 5 ? level5 : level1) << n.text;
    }
    EXPECT_TRUE(level5.isEmpty()) << level5.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(level1.isEmpty());
    EXPECT_EQ(level1.first(), QStringLiteral("=== BEGIN INQUIRY STATUS GENERATION ==="));
    EXPECT_TRUE(level1.contains(QStringLiteral("Building Company Index Pages")));
    EXPECT_TRUE(std::any_of(level1.begin(), level1.end(), [](const QString &t) { return t.startsWith(QStringLiteral("Generated status for ")); }));
    EXPECT_EQ(level1.last(), QStringLiteral("=== END INQUIRY STATUS GENERATION ==="));
    EXPECT_TRUE(QFile::exists(s.siteDir + QStringLiteral("/searchinquiry.htm")));

    // Without settings the error goes to the scheduler at level 5 and no dialog waits.
    QFile::remove(s.rootDir + QStringLiteral("qnkvstatcfg.xml"));
    // The same process object is started again and keeps the environment and the merged output set
    // above.
    program.start(QStringLiteral(KV_STATUSGEN_PROGRAM), {QStringLiteral("/a")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    bool sawError = false;
    // The list still holds the first run's notices, but that run was checked to have sent none at
    // level 5, so a match here can only come from the second.
    for (const auto &n : scheduler.notices())
        if (n.level == 5 && n.text.contains(QStringLiteral("Inquiry Status Publisher has been terminated.")))
            sawError = true;
    EXPECT_TRUE(sawError);
}
