/*
 * Sets up a temporary server folder for tests of outgoing mail, fills it with messages and send
 * jobs, and runs code against it in one of two ways. runProgram() starts a real program as a child
 * process and collects its exit code and output. runInProcess() runs a function on a second thread
 * and also records the log notices it sends over a local socket. Both return a RunResult, and
 * several helpers report failures straight to GoogleTest.
 */
#include "mailoutfixture.h"

#include <services/common/console.h>
#include <registry/iniregistry.h>
#include <registry/registry.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <future>

using namespace kv::services;

namespace kvtest::mailout {

// Can be called repeatedly, since an application object that already exists is kept.
void ensureApp()
{
    // QCoreApplication keeps a reference to argc and the argv pointers for its whole life, so they
    // are static and not locals.
    static int argc = 1;
    static char name[] = "tst_services_mailout";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Bcc recipients are left out of the text on purpose of the format: writeOutgoing() puts them in a
// file of their own. The Message-ID is built from baseName, so two messages differ in it only if
// their base names differ.
QByteArray messageText(const MessageSpec &spec)
{
    QByteArray text;
    auto line = [&](const QString &l) { text += l.toUtf8() + "\r\n"; };
    line(QStringLiteral("From: ") + spec.from);
    if (!spec.to.isEmpty())
        line(QStringLiteral("To: ") + spec.to.join(QStringLiteral(", ")));
    if (!spec.cc.isEmpty())
        line(QStringLiteral("Cc: ") + spec.cc.join(QStringLiteral(", ")));
    line(QStringLiteral("Subject: ") + spec.subject);
    line(QStringLiteral("Date: Thu, 17 Dec 2026 10:00:00 +0000"));
    line(QStringLiteral("Message-ID: <%1@kelvaro.test>").arg(spec.baseName));
    for (const QString &h : spec.extraHeaders)
        line(h);
    line(QStringLiteral("MIME-Version: 1.0"));
    line(QStringLiteral("Content-Type: text/plain; charset=us-ascii"));
    // The empty line ends the headers; the body follows exactly as given, with no line ending
    // added.
    line(QString());
    text += spec.body.toUtf8();
    return text;
}

// The whole text has to match, not a part of it.
bool RunResult::hasNotice(const QString &text) const
{
    for (const auto &n : notices)
        if (n.text == text)
            return true;
    return false;
}

// Text and level have to match in the same notice; a hit for each in different notices is not
// enough.
bool RunResult::hasNotice(const QString &text, int level) const
{
    for (const auto &n : notices)
        if (n.text == text && n.level == level)
            return true;
    return false;
}

ServerFolder::ServerFolder()
{
    ensureApp();
    QDir().mkpath(jobQueue());
    QDir().mkpath(out());
    QDir().mkpath(sent());
    // The registry file lies in a second temporary folder, apart from the server folder that it
    // names.
    kv::registry::IniRegistry reg(m_config.path() + QStringLiteral("/Orvanel/Kelvaro 5.ini"));
    EXPECT_TRUE(reg.writeString(kv::registry::productKey(), QStringLiteral("ServerDir"), m_dir.path()).ok());
}

// A failed ASSERT only leaves this function, so the calling test runs on with the failure
// recorded.
void ServerFolder::writeOutgoing(const MessageSpec &spec, const QString &extension)
{
    QFile f(out() + spec.baseName + extension);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(messageText(spec));
    f.close();
    // The ".BCC" file exists only when there are such recipients, one address to a line, each
    // ended by CRLF.
    if (!spec.bcc.isEmpty()) {
        QFile b(out() + spec.baseName + QStringLiteral(".BCC"));
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write(spec.bcc.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }
}

QString ServerFolder::writeSendJob(const QStringList &baseNames, const QString &smtpServer, const QString &jobId,
                                   const QString &user, const QString &password)
{
    // Without a given id the counter is padded to three digits, so the first job becomes
    // "261217100000001". A given id leaves the counter alone.
    const QString id = jobId.isEmpty() ? QStringLiteral("261217100000%1").arg(++m_jobCounter, 3, 10, QLatin1Char('0'))
                                       : jobId;
    JobFileBuilder builder(jobQueue(), id);
    builder.setJobInfo(QStringLiteral("emailsend"), QDateTime::currentDateTime());
    builder.set(QStringLiteral("jobinfo"), QStringLiteral("retrycount"), QStringLiteral("0"));
    JobMailAccount account;
    account.server = smtpServer;
    account.username = user;
    account.storedPassword = password;
    account.authType = QStringLiteral("auto");
    builder.setAccount(QStringLiteral("kvsmtp"), account);
    builder.set(QStringLiteral("kvsmtp"), QStringLiteral("KVEMAILOUTBOXDIR"), out());
    builder.set(QStringLiteral("kvsmtp"), QStringLiteral("KVEMAILSENTDIR"), sent());
    builder.setMessageList(baseNames);
    auto done = builder.finish();
    EXPECT_TRUE(done.ok()) << done.error().toStdString();
    return id + QStringLiteral(".JOB");
}

// The path is taken as it stands: a relative one is looked up from the working directory, not from
// the server folder.
bool ServerFolder::exists(const QString &relative) const { return QFile::exists(relative); }

QStringList ServerFolder::files(const QString &folder) const
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// An unreadable file gives the same empty result as an empty one.
QByteArray ServerFolder::read(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Takes the first program folder of the build that holds the name. KV_TEST_BINARY_DIR, when set,
// replaces the compiled-in build folder. If nothing is found the bare name is returned, which
// leaves the search to QProcess.
QString programPath(const QString &name)
{
    static const char *const dirs[] = {"services/sendlimit", "services/smtp", "services/checksent"};
    const QString build = qEnvironmentVariable("KV_TEST_BINARY_DIR", QStringLiteral(KV_MAILOUT_BINARY_DIR));
    for (const char *d : dirs) {
        const QString p = build + QLatin1Char('/') + QLatin1String(d) + QLatin1Char('/') + name;
        if (QFile::exists(p))
            return p;
    }
    return name;
}

RunResult ServerFolder::runProgram(const QString &program, const QStringList &arguments,
                                   const QProcessEnvironment &extraEnvironment, int limitMs) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("KV_CONSOLE_COLOUR"), QStringLiteral("0"));
    // Applied last, so a test can override the system environment and also the two values set
    // above.
    for (const QString &key : extraEnvironment.keys())
        env.insert(key, extraEnvironment.value(key));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programPath(program), arguments);
    RunResult result;
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return result;
    }
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << program.toStdString() << " did not end in time";
    }
    // A crashed or killed program is reported as -1, so its code cannot be mistaken for one the
    // program returned itself.
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.output = QString::fromUtf8(p.readAll());
    return result;
}

// The body runs on its own thread while the calling thread handles events, because the receiver
// gets its notices there. onNotice therefore runs on the calling thread, while the body may still
// be at work.
RunResult ServerFolder::runInProcess(const std::function<int(JobProgramFrame &)> &body,
                                     const std::function<void(const LogNotice &)> &onNotice) const
{
    RunResult result;
    std::vector<LogNotice> notices;
    SchedulerNoticeReceiver receiver({[&](const LogNotice &n) {
                                          notices.push_back(n);
                                          if (onNotice)
                                              onNotice(n);
                                      },
                                      {},
                                      {}});
    const QString socket = m_config.path() + QStringLiteral("/sched.sock");
    // A socket file left by an earlier run on this folder would stand in the way of listen().
    QFile::remove(socket);
    EXPECT_TRUE(receiver.listen(socket).ok());

    std::FILE *buffer = std::tmpfile();
    {
        // The inner block ends the lives of the frame and the console before the buffer they write
        // to is read and closed.
        Console console(buffer, false);
        JobProgramFrame frame(console, SchedulerNotifier(socket));
        auto future = std::async(std::launch::async, [&] { return body(frame); });
        QElapsedTimer timer;
        timer.start();
        // Polls without waiting, then handles events for up to 5 ms. After 120 seconds the loop
        // stops, and get() below waits for the body without handling further notices.
        while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        result.exitCode = future.get();
        // One more pass picks up notices that arrived as the body was ending.
        QCoreApplication::processEvents();
    }
    std::fflush(buffer);
    // The body left the file position at the end, so reading has to start over from the beginning.
    std::rewind(buffer);
    QByteArray bytes;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, buffer)) > 0)
        bytes.append(chunk, qsizetype(n));
    std::fclose(buffer);
    result.output = QString::fromUtf8(bytes);
    result.notices = std::move(notices);
    receiver.close();
    return result;
}

} // namespace kvtest::mailout
