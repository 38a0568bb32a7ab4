#include "pop3fetcher.h"

#include "filesync.h"
#include "uidledger.h"

#include <common/jobfile.h>
#include <common/postoffice.h>
#include <common/schedulernotices.h>
#include <common/settingsgroup.h>
#include <fs/fileops.h>
#include <fs/storedpath.h>
#include <net/pop3session.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <memory>

#include <unistd.h>

namespace kv::services {

namespace {

const QString section = QStringLiteral("kvpop3");

net::Pop3Auth authMethod(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("login"))
        return net::Pop3Auth::UserPass;
    if (t == QLatin1String("apop"))
        return net::Pop3Auth::Apop;
    return net::Pop3Auth::Auto;
}

QString hostOf(const QString &server)
{
    auto parsed = net::parseServerAddress(server.trimmed(), 110);
    return parsed ? parsed.value().host : server.trimmed();
}

// One run of the fetcher over one job.
class Fetcher {
public:
    Fetcher(JobProgramFrame &frame, const Pop3Environment &env, Pop3JobSettings job)
        : m_frame(frame), m_console(frame.console()), m_env(env), m_job(std::move(job)),
          m_ledger(m_job.mailDropDir, m_job.server, m_job.username)
    {
    }

    void run();
    int retrieved() const { return m_retrieved; }
    int total() const { return m_total; }
    bool errorWritten() const { return m_errors; }

private:
    void error(int code, const QString &text, JobProgramFrame::Notify notify = JobProgramFrame::Notify::Scheduler)
    {
        m_errors = true;
        m_frame.errorLine(code, text, notify);
    }
    void recoverLeftovers();
    bool login();
    bool relogin();
    bool refreshNumbers();
    enum class Outcome { Done, Failed, ConnectionLost };
    Outcome fetch(const QString &uid);
    bool attempt(int number, const QString &uid);
    bool recover();
    bool commit();
    void sleep(int ms) const
    {
        if (m_env.sleep)
            m_env.sleep(ms);
        else
            QThread::msleep(ms);
    }

    JobProgramFrame &m_frame;
    Console &m_console;
    const Pop3Environment &m_env;
    Pop3JobSettings m_job;
    UidLedger m_ledger;
    std::unique_ptr<net::Pop3Session> m_session;
    QString m_password;
    QHash<QString, int> m_numbers; // unique id -> message number in this session
    // Downloaded and closed, still named ".TXT": the batch of the next commit.
    QList<QPair<QString, QString>> m_pending; // unique id, base name
    static constexpr int batchSize = 100;
    int m_retrieved = 0;
    int m_total = 0;
    bool m_errors = false;
    bool m_commitFailed = false;
};

// A ".TXT" is a download in progress. The fetcher runs alone on the mail drop,
// so one found at start was left by a run that ended abruptly: complete when a
// ledger lists its base name (only its rename is missing), otherwise partial.
void Fetcher::recoverLeftovers()
{
    QSet<QString> complete;
    for (const QString &ledger : UidLedger::allLedgers(m_job.mailDropDir))
        for (const QString &base : UidLedger::baseNamesIn(ledger))
            complete.insert(base.toUpper());
    const MessageFolder drop(m_job.mailDropDir);
    for (const QString &path : drop.list(ext::Downloading)) {
        const QString base = messageBaseName(QFileInfo(path).fileName());
        if (complete.contains(base.toUpper()))
            (void)fs::renameFile(path, drop.pathFor(base, ext::Downloaded), fs::Existing::Keep);
        else
            QFile::remove(path);
    }
}

bool Fetcher::login()
{
    net::Pop3Settings settings;
    settings.server = m_job.server.trimmed();
    settings.tls = m_env.tls;
    settings.timeoutMs = m_env.loginTimeoutMs;
    m_session = std::make_unique<net::Pop3Session>(settings);
    auto r = m_session->login(m_job.username, m_password, authMethod(m_job.authType));
    if (!r) {
        error(101, QStringLiteral("Login to %1 failed.  %2").arg(hostOf(m_job.server), m_session->lastReply()));
        m_session->disconnect();
        return false;
    }
    return true;
}

bool Fetcher::refreshNumbers()
{
    auto list = m_session->uidl();
    if (!list)
        return false;
    m_numbers.clear();
    for (const auto &e : list.value())
        m_numbers.insert(e.uid, e.number);
    return true;
}

// A new session after the old one was lost or would not get back in step.
// Deletions of the old session were never made final; the ledger makes the
// next run delete those messages without fetching them again.
bool Fetcher::relogin()
{
    if (!commit())
        return false;
    m_session->disconnect();
    m_console.writeLine(QString::fromUtf8("þ Connecting to mail server"));
    if (!login())
        return false;
    if (!refreshNumbers()) {
        error(103, QStringLiteral("UIDL command failed retrieving list of messages"));
        return false;
    }
    m_session->setTimeout(m_env.transferTimeoutMs);
    return true;
}

bool Fetcher::recover()
{
    QString line = QStringLiteral("  Recovering .");
    bool answered = false;
    for (int round = 0; round < m_env.recoveryRounds && m_session->isConnected(); ++round) {
        sleep(500);
        m_session->drainPending(m_env.drainTimeoutMs);
        line += QLatin1Char('.');
        if (m_session->isConnected() && m_session->noop()) {
            answered = true;
            break;
        }
    }
    m_console.writeLine(line);
    return answered;
}

bool Fetcher::attempt(int number, const QString &uid)
{
    const MessageFolder drop(m_job.mailDropDir);
    // A name no file of the mail drop has yet (a clock set back could repeat
    // one of an earlier run): the time stamp moves on a millisecond at a time.
    QDateTime stamp = m_env.clock();
    QString base = pop3BaseName(stamp, number);
    while (QFile::exists(drop.pathFor(base, ext::Downloaded)) || QFile::exists(drop.pathFor(base, ext::Downloading)))
        base = pop3BaseName(stamp = stamp.addMSecs(1), number);
    const QString partPath = drop.pathFor(base, ext::Downloading);
    QFile file(partPath);
    if (m_commitFailed)
        return false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error(104, QStringLiteral("Retrieve of message %1 failed. Cannot create %2").arg(number).arg(partPath),
              JobProgramFrame::Notify::ConsoleOnly);
        return false;
    }
    m_session->setTimeout(m_env.transferTimeoutMs);
    auto r = m_session->retr(number, file);
    const bool written = r && file.flush();
    file.close();
    if (!written) {
        error(104, QStringLiteral("Retrieve of message %1 failed. %2").arg(number).arg(m_session->lastReply()),
              JobProgramFrame::Notify::ConsoleOnly);
        QFile::remove(partPath);
        return false;
    }
    m_console.writeLine(QStringLiteral("  Retrieved Message #%1 as %2%3").arg(number).arg(base, ext::Downloaded),
                        ConsoleColour::Green);
    m_pending.append({uid, base});
    // DELE only marks the message; the server deletes it at QUIT, which is
    // sent after the commit that records it.
    if (m_job.deleteFromServer && !m_session->dele(number))
        error(105, QStringLiteral("Unable to delete message %1.  %2").arg(number).arg(m_session->lastReply()));
    if (m_pending.size() >= batchSize && !commit())
        return false;
    return true;
}

// Makes the downloaded batch final: the files are flushed to the disk, then
// recorded in the ledger (the moment a message counts as taken), then renamed
// to ".EML". A run cut short before the ledger write leaves ".TXT" files that
// the next start deletes (the server still has the messages: their deletion
// was never made final); one cut short after it leaves ".TXT" files that the
// next start renames.
bool Fetcher::commit()
{
    if (m_pending.isEmpty())
        return true;
    const MessageFolder drop(m_job.mailDropDir);
    Result<void> done = syncFolder(m_job.mailDropDir);
    if (done)
        done = m_ledger.add(m_pending);
    if (!done) {
        for (const auto &p : m_pending)
            QFile::remove(drop.pathFor(p.second, ext::Downloading));
        m_pending.clear();
        m_commitFailed = true;
        error(5, QStringLiteral("Invalid mail drop directory in job file") + QStringLiteral(": ") + done.error());
        return false;
    }
    QList<QPair<QString, QString>> moves;
    for (const auto &p : m_pending)
        moves.append({drop.pathFor(p.second, ext::Downloading), p.second + ext::Downloaded});
    // Not flushed again: a rename lost with the power leaves a ".TXT" that
    // the ledger lists, which the next start renames.
    renameBatch(moves, m_job.mailDropDir, fs::Existing::Keep);
    m_retrieved += int(m_pending.size());
    m_pending.clear();
    return true;
}

Fetcher::Outcome Fetcher::fetch(const QString &uid)
{
    for (int tries = 1; tries <= m_env.maxAttempts; ++tries) {
        const int number = m_numbers.value(uid, 0);
        if (number <= 0)
            return Outcome::Done; // gone from the mailbox meanwhile
        if (attempt(number, uid))
            return Outcome::Done;
        if (m_commitFailed)
            return Outcome::ConnectionLost;
        if (!recover() && !relogin())
            return Outcome::ConnectionLost;
        m_console.setColour(ConsoleColour::LightMagenta);
        if (tries < m_env.maxAttempts) {
            m_console.writeLine(QStringLiteral(": Retry # %1").arg(tries));
            m_console.restore();
            continue;
        }
        m_console.writeLine(QStringLiteral("* Retry limit exceeded"));
        m_frame.SendToScheduler(QStringLiteral("  Retry limit exceeded for message ") + uid, LogLevelError);
        m_console.restore();
    }
    return Outcome::Failed;
}

void Fetcher::run()
{
    recoverLeftovers();
    if (auto r = m_ledger.load(); !r) {
        error(5, QStringLiteral("Invalid mail drop directory in job file"));
        return;
    }
    auto password = m_env.revealSecret ? m_env.revealSecret(m_job.storedPassword) : Result<QString>(m_job.storedPassword);
    m_password = password ? password.value() : QString();

    m_console.writeLine(QString::fromUtf8("þ Connecting to mail server"));
    if (!login())
        return;
    m_console.writeLine(QString::fromUtf8("þ Retrieving Statistics"));
    auto stat = m_session->stat();
    if (!stat) {
        error(102, QStringLiteral("Stat command failed"));
        m_session->disconnect();
        return;
    }
    m_console.writeLine(QStringLiteral("  Message Count %1").arg(stat.value().count));
    m_console.writeLine(QStringLiteral("  Message Size  %1").arg(stat.value().size));
    if (stat.value().count <= 0) {
        m_frame.SendToScheduler(QStringLiteral("No messages on server to retrieve"), 1);
        (void)m_ledger.keepOnly({});
    } else {
        auto list = m_session->uidl();
        if (!list) {
            error(103, QStringLiteral("UIDL command failed retrieving list of messages"));
        } else {
            QStringList uids;
            for (const auto &e : list.value()) {
                uids << e.uid;
                m_numbers.insert(e.uid, e.number);
            }
            m_total = int(list.value().size());
            (void)m_ledger.keepOnly(uids);
            for (const QString &uid : uids) {
                if (m_ledger.contains(uid)) {
                    // Taken by an earlier run: never downloaded twice. Its
                    // deletion did not become final then, so it is made now.
                    const int number = m_numbers.value(uid);
                    m_console.writeLine(QStringLiteral("  Message #%1 already retrieved as %2%3")
                                            .arg(number)
                                            .arg(m_ledger.baseNameOf(uid), ext::Downloaded));
                    if (m_job.deleteFromServer && !m_session->dele(number))
                        error(105, QStringLiteral("Unable to delete message %1.  %2").arg(number).arg(m_session->lastReply()));
                    continue;
                }
                if (fetch(uid) == Outcome::ConnectionLost || m_commitFailed) {
                    // No QUIT: the server forgets the deletions of this session.
                    (void)commit();
                    m_session->disconnect();
                    return;
                }
            }
        }
    }
    if (!commit()) {
        m_session->disconnect(); // no QUIT: nothing is deleted that was not recorded
        return;
    }
    if (!m_session->quit())
        error(106, QStringLiteral("Error logging off. %1").arg(m_session->lastReply()));
    m_session->disconnect();
}

} // namespace

bool readDeleteFlag(const QString &value)
{
    return settingBool(value, true); // missing or unreadable: delete
}

int runPop3Fetcher(const QStringList &arguments, JobProgramFrame &frame, const Pop3Environment &environment)
{
    frame.setJobType(JobTypeEmailIn);
    Console &console = frame.console();
    auto finish = [&](int retrieved, int total, bool errors) {
        console.setColour(ConsoleColour::LightCyan);
        if (!errors) {
            if (total > 0)
                frame.SendToScheduler(QStringLiteral("Retrieved %1 of %2 messages.").arg(retrieved).arg(total), 2);
            console.writeLine(QStringLiteral("= Retrieved %1 of %2 messages.").arg(retrieved).arg(total));
        }
        console.restore();
        return frame.exitCode();
    };

    const auto located = jobFileFromArguments(arguments, environment.serverDir,
                                              [&](int code, const QString &text) { frame.errorLine(code, text); });
    if (!located)
        return finish(0, 0, true);
    const JobFile jobFile(*located);
    const ini::IniFile &ini = jobFile.ini();
    Pop3JobSettings job;
    job.server = ini.readString(section, QStringLiteral("server"), QString()).trimmed();
    job.username = ini.readString(section, QStringLiteral("username"), QString());
    job.storedPassword = ini.readString(section, QStringLiteral("password"), QString());
    job.authType = ini.readString(section, QStringLiteral("authtype"), QString());
    job.deleteFromServer = readDeleteFlag(ini.readString(section, QStringLiteral("DeleteMsgsFromServer"), QString()));
    const QString drop = ini.readString(section, QStringLiteral("maildropdir"), QString()).trimmed();
    if (job.server.isEmpty()) {
        frame.errorLine(4, QStringLiteral("Invalid email hostname in job file"));
        return finish(0, 0, true);
    }
    const QString dropPath = drop.isEmpty() ? QString() : fs::localPathFromStored(drop);
    if (dropPath.isEmpty() || !QFileInfo(dropPath).isDir()) {
        frame.errorLine(5, QStringLiteral("Invalid mail drop directory in job file"));
        return finish(0, 0, true);
    }
    job.mailDropDir = fs::withTrailingSeparator(dropPath);

    frame.banner({QString::fromUtf8("þ Quenlix Kelvaro POP3 EMail Retriever - Version ") + programVersion()});
    console.writeLine(QString());

    Fetcher fetcher(frame, environment, job);
    fetcher.run();
    return finish(fetcher.retrieved(), fetcher.total(), fetcher.errorWritten() || frame.exitCode() != 0);
}

} // namespace kv::services
