#include "pop3fetcher.h"

#include "filesync.h"
#include "maildroplock.h"
#include "uidledger.h"

#include <services/common/jobfile.h>
#include <services/common/postoffice.h>
#include <services/common/schedulernotices.h>
#include <services/common/settingsgroup.h>
#include <fs/fileops.h>
#include <fs/storedpath.h>
#include <net/pop3session.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <utility>

#include <memory>
#include <optional>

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

// One message of the server's listing: a UIDL line and the size LIST gave.
struct Listed {
    int number = 0;
    QString uid;
    qint64 size = -1;    // -1: not announced
    bool ambiguous = false; // another message of the listing has the same id
    int occurrence = 0;  // among the messages with this id, counting from 0
    QString sharedKey;   // an ambiguous message left on the server: its ledger key
};

// One run of the fetcher over one job.
class Fetcher {
public:
    Fetcher(JobProgramFrame &frame, const Pop3Environment &env, Pop3JobSettings job)
        : m_frame(frame), m_console(frame.console()), m_env(env), m_job(std::move(job)),
          m_ledger(m_job.mailDropDir, m_job.server, m_job.username),
          m_jobDeadline(env.jobDeadlineMs)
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
    bool readListing();
    enum class Outcome { Done, Relisted, Stop };
    Outcome fetch(const Listed &item);
    bool attempt(const Listed &item);
    bool recover();
    bool commit();
    bool commitDue() const;
    bool deleteCommitted();
    void fetchListing();
    void sendAhead(const QList<Listed> &listing, qsizetype index, QHash<QString, int> ambiguousSeen);
    // The ledger already holds it (taken by an earlier run or this one).
    bool taken(const Listed &item) const
    {
        return item.ambiguous ? !item.sharedKey.isEmpty() && m_ledger.containsKey(item.sharedKey)
                              : m_ledger.contains(item.uid);
    }
    QString takenAs(const Listed &item) const
    {
        return item.ambiguous ? m_ledger.baseNameOfKey(item.sharedKey) : m_ledger.baseNameOf(item.uid);
    }
    static QString itemKey(const Listed &item)
    {
        return item.ambiguous ? item.uid + QLatin1Char('#') + QString::number(item.occurrence) : item.uid;
    }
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
    MailDropLock m_dropLock;
    std::unique_ptr<net::Pop3Session> m_session;
    QString m_password;
    QList<Listed> m_listing; // of the current session
    // Downloaded and closed, still named ".TXT": the batch of the next commit.
    struct Pending {
        Listed item;
        QString baseName;
    };
    QList<Pending> m_pending;
    // The mail drop's file names in upper case, listed before the first
    // download and kept up as this run names files: while the fetcher holds
    // the drop's lock, no other program adds any.
    std::optional<QSet<QString>> m_dropNames;
    // Numbers of the current session whose messages are stored and flushed:
    // the DELE commands of the next commit.
    QList<int> m_toDelete;
    QHash<QString, int> m_attempts;        // per item key
    QSet<QString> m_givenUp;               // item keys left on the server by this run
    QHash<QString, int> m_storedAmbiguous; // id -> messages with that id stored by this run
    QDeadlineTimer m_jobDeadline;
    // Each commit waits for the disk three times (the files, their folder,
    // the ledger) however many files it holds; the age and size limits keep
    // a slow or large mailbox recording (and deleting) as it goes.
    static constexpr int batchSize = 500;
    static constexpr qint64 batchBytes = 16 * 1024 * 1024;
    static constexpr qint64 batchMs = 5000;
    static constexpr qint64 writebackFrom = 256 * 1024;
    // RETR commands on their way at once when the server takes pipelined
    // commands: the next message is already coming while one is written.
    // More are sent once no more than half that many are still on their way,
    // so that each send carries several commands.
    static constexpr int retrsAhead = 16;
    qsizetype m_sentThrough = -1; // listing index of the last RETR sent ahead
    // Cleared when a session ends while RETR replies were still coming (a
    // server that announces PIPELINING may still mishandle it): the rest of
    // the run asks for one message at a time.
    bool m_sendAhead = true;
    qint64 m_pendingBytes = 0;
    QElapsedTimer m_batchAge;
    int m_retrieved = 0;
    int m_total = 0;
    bool m_errors = false;
    bool m_commitFailed = false;
};

// A ".TXT" is a download in progress. The fetcher holds the drop's lock, so
// one found at start was left by a run that ended abruptly: complete when a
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
        error(101, QStringLiteral("Login to %1 failed.  %2").arg(hostOf(m_job.server), m_session->lastFailureText()));
        m_session->disconnect();
        return false;
    }
    return true;
}

// UIDL, then LIST for the sizes the limits are measured against (a server
// that refuses LIST leaves only the configured maximum).
bool Fetcher::readListing()
{
    auto uidl = m_session->uidl();
    if (!uidl) {
        error(103, QStringLiteral("UIDL command failed retrieving list of messages"));
        return false;
    }
    // A listing that names one message number twice cannot be trusted with
    // either line: fetching both would store one message twice.
    auto repeated = [](const auto &entries) {
        QSet<int> numbers;
        for (const auto &e : entries) {
            if (numbers.contains(e.number))
                return e.number;
            numbers.insert(e.number);
        }
        return 0;
    };
    if (const int number = repeated(uidl.value())) {
        error(103, QStringLiteral("UIDL command failed retrieving list of messages. Message %1 is listed twice.")
                       .arg(number));
        return false;
    }
    QHash<int, qint64> sizes;
    if (auto list = m_session->list(); list) {
        if (const int number = repeated(list.value())) {
            error(103, QStringLiteral("UIDL command failed retrieving list of messages. LIST names message %1 twice.")
                           .arg(number));
            return false;
        }
        for (const auto &e : list.value())
            sizes.insert(e.number, e.size);
    } else if (!m_session->isConnected()) {
        error(103, QStringLiteral("UIDL command failed retrieving list of messages"));
        return false;
    }
    QHash<QString, int> seen;
    for (const auto &e : uidl.value())
        seen[e.uid] += 1;
    QHash<QString, int> occurrence;
    QHash<QPair<QString, qint64>, int> sameSize;
    m_listing.clear();
    for (const auto &e : uidl.value()) {
        Listed item{e.number, e.uid, sizes.value(e.number, -1), seen.value(e.uid) > 1, 0, {}};
        if (item.ambiguous) {
            item.occurrence = occurrence[e.uid]++;
            // Left on the server, such a message is known again by its id,
            // size and place; deleted ones need no record.
            if (!m_job.deleteFromServer)
                item.sharedKey = UidLedger::sharedKey(e.uid, item.size, sameSize[{e.uid, item.size}]++);
        }
        m_listing.append(item);
    }
    return true;
}

// A new session after the old one was lost or would not get back in step.
// What was downloaded is committed first; the deletions the old session
// marked were never made final and are marked again from the new listing.
bool Fetcher::relogin()
{
    if (!commit())
        return false;
    m_toDelete.clear();
    m_session->disconnect();
    m_console.writeLine(QString::fromUtf8("þ Connecting to mail server"));
    if (!login())
        return false;
    if (!readListing())
        return false;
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

bool Fetcher::attempt(const Listed &item)
{
    const int number = item.number;
    const MessageFolder drop(m_job.mailDropDir);
    // A name no file of the mail drop has yet (a clock set back could repeat
    // one of an earlier run): the time stamp moves on a millisecond at a time.
    if (!m_dropNames) {
        m_dropNames.emplace();
        for (const QString &name : QDir(m_job.mailDropDir).entryList(QDir::Files | QDir::Hidden | QDir::System))
            m_dropNames->insert(name.toUpper());
    }
    const auto named = [this](const QString &base, const QString &extension) {
        return m_dropNames->contains((base + extension).toUpper());
    };
    QDateTime stamp = m_env.clock();
    QString base = pop3BaseName(stamp, number);
    while (named(base, ext::Downloaded) || named(base, ext::Downloading))
        base = pop3BaseName(stamp = stamp.addMSecs(1), number);
    m_dropNames->insert((base + ext::Downloaded).toUpper());
    m_dropNames->insert((base + ext::Downloading).toUpper());
    const QString partPath = drop.pathFor(base, ext::Downloading);
    QFile file(partPath);
    if (m_commitFailed) {
        m_session->abandonRetrsAhead();
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Its RETR may have been sent ahead: then this session is done.
        m_session->abandonRetrsAhead();
        error(104, QStringLiteral("Retrieve of message %1 failed. Cannot create %2").arg(number).arg(partPath),
              JobProgramFrame::Notify::ConsoleOnly);
        return false;
    }
    m_session->setTimeout(m_env.transferTimeoutMs);
    net::Pop3RetrLimits limits;
    limits.maxBytes = m_env.maxMessageBytes;
    qint64 deadlineMs = m_env.messageDeadlineMs;
    if (item.size >= 0) {
        // Line ends and dot-stuffing make the stored size differ a little
        // from the announced one; twice the size plus 1 MiB is far beyond that.
        limits.maxBytes = std::min(limits.maxBytes, item.size * 2 + 1024 * 1024);
        deadlineMs += item.size / 64;
    }
    limits.deadline = QDeadlineTimer(deadlineMs);
    if (!m_jobDeadline.isForever() && m_jobDeadline.deadline() < limits.deadline.deadline())
        limits.deadline = m_jobDeadline;
    auto r = m_session->retr(number, file, limits);
    const bool written = r && file.flush();
    // A large message starts on its way to the disk now, while the next ones
    // arrive; for a small one that costs more than it saves (the commit's
    // flushes, run side by side, write it just as well).
    if (written && r.value() >= writebackFrom)
        startWriteback(file.handle());
    file.close();
    if (!written) {
        const QString why = r ? file.errorString() : m_session->lastFailureText();
        error(104, QStringLiteral("Retrieve of message %1 failed. %2").arg(number).arg(why),
              JobProgramFrame::Notify::ConsoleOnly);
        QFile::remove(partPath);
        return false;
    }
    m_console.writeLine(QStringLiteral("  Retrieved Message #%1 as %2%3").arg(number).arg(base, ext::Downloaded),
                        ConsoleColour::Green);
    if (m_pending.isEmpty())
        m_batchAge.start();
    m_pending.append({item, base});
    m_pendingBytes += r.value();
    // A batch is committed at once when it is large or has waited a while,
    // so that a slow mailbox records (and deletes) its messages as it goes;
    // when RETR replies are still coming, once they are read (no more are
    // sent ahead meanwhile), as the DELE commands must wait for them.
    if (commitDue() && m_session->retrsAhead() == 0 && !commit())
        return false;
    return true;
}

bool Fetcher::commitDue() const
{
    return !m_pending.isEmpty()
           && (m_pending.size() >= batchSize || m_pendingBytes >= batchBytes || m_batchAge.hasExpired(batchMs));
}

// Sends RETR ahead for the messages of the listing from `index` on that the
// loop of fetchListing will fetch (the same rules), up to `retrsAhead` on
// their way and never past the end of the current batch.
void Fetcher::sendAhead(const QList<Listed> &listing, qsizetype index, QHash<QString, int> ambiguousSeen)
{
    if (!m_sendAhead || !m_session->pipelining() || !m_session->isConnected() || commitDue()
        || m_jobDeadline.hasExpired())
        return;
    if (m_session->retrsAhead() > retrsAhead / 2)
        return; // the current message is among those on their way
    const int room = std::min<qsizetype>(retrsAhead - m_session->retrsAhead(),
                                          batchSize - m_pending.size() - m_session->retrsAhead());
    if (room <= 0 || (m_session->retrsAhead() == 0 && index <= m_sentThrough))
        return; // a retry of a message sent ahead earlier: it goes on its own
    QList<int> numbers;
    qsizetype j = index;
    for (; j < listing.size() && numbers.size() < room; ++j) {
        const Listed &item = listing.at(j);
        if (item.ambiguous && item.sharedKey.isEmpty()) {
            if (ambiguousSeen[item.uid]++ < m_storedAmbiguous.value(item.uid))
                continue;
        } else if (taken(item)) {
            continue;
        }
        if (m_givenUp.contains(itemKey(item)) || j <= m_sentThrough)
            continue;
        numbers.append(item.number);
    }
    if (!numbers.isEmpty() && m_session->sendRetrAhead(numbers))
        m_sentThrough = j - 1;
}

// Makes the downloaded batch final: the files are flushed to the disk, then
// recorded in the ledger (the moment a message counts as taken), then renamed
// to ".EML"; only then are the messages deleted on the server. A run cut
// short before the ledger write leaves ".TXT" files that the next start
// deletes (the server still has the messages: no DELE was sent for them);
// one cut short after it leaves ".TXT" files that the next start renames.
bool Fetcher::commit()
{
    if (m_pending.isEmpty())
        return deleteCommitted();
    const MessageFolder drop(m_job.mailDropDir);
    QList<UidLedger::Entry> entries;
    QStringList written;
    for (const Pending &p : std::as_const(m_pending)) {
        entries.append({p.item.uid, p.baseName, p.item.ambiguous, p.item.sharedKey});
        written.append(drop.pathFor(p.baseName, ext::Downloading));
    }
    Result<void> done = syncFiles(written, m_job.mailDropDir);
    if (done)
        done = m_ledger.add(entries);
    if (!done) {
        for (const Pending &p : std::as_const(m_pending))
            QFile::remove(drop.pathFor(p.baseName, ext::Downloading));
        m_pending.clear();
        m_pendingBytes = 0;
        m_commitFailed = true;
        error(5, QStringLiteral("Invalid mail drop directory in job file") + QStringLiteral(": ") + done.error());
        return false;
    }
    QList<QPair<QString, QString>> moves;
    for (const Pending &p : std::as_const(m_pending))
        moves.append({drop.pathFor(p.baseName, ext::Downloading), p.baseName + ext::Downloaded});
    // Not flushed again: a rename lost with the power leaves a ".TXT" that
    // the ledger lists, which the next start renames.
    renameBatch(moves, m_job.mailDropDir, fs::Existing::Keep);
    m_retrieved += int(m_pending.size());
    for (const Pending &p : std::as_const(m_pending)) {
        if (p.item.ambiguous)
            m_storedAmbiguous[p.item.uid] += 1;
        m_toDelete.append(p.item.number);
    }
    m_pending.clear();
    m_pendingBytes = 0;
    return deleteCommitted();
}

// DELE for the messages stored and flushed so far. DELE only marks a message;
// the server deletes it at QUIT.
bool Fetcher::deleteCommitted()
{
    if (!m_job.deleteFromServer || m_toDelete.isEmpty()) {
        m_toDelete.clear();
        return true;
    }
    const QList<int> numbers = std::exchange(m_toDelete, {});
    if (!m_session || !m_session->isConnected())
        return true; // a lost session: the next one marks them again
    auto refused = m_session->deleAll(numbers);
    if (!refused) {
        error(105, QStringLiteral("Unable to delete message %1.  %2").arg(numbers.first()).arg(m_session->lastFailureText()));
        return true;
    }
    for (const auto &[number, reply] : refused.value())
        error(105, QStringLiteral("Unable to delete message %1.  %2").arg(number).arg(reply));
    return true;
}

Fetcher::Outcome Fetcher::fetch(const Listed &item)
{
    const QString key = itemKey(item);
    for (;;) {
        const int tries = ++m_attempts[key];
        const int aheadBefore = m_session->retrsAhead();
        if (attempt(item))
            return Outcome::Done;
        if (aheadBefore > 1 && !m_session->isConnected())
            m_sendAhead = false;
        if (m_commitFailed)
            return Outcome::Stop;
        const net::Pop3Failure failure = m_session->lastFailure();
        if (failure == net::Pop3Failure::TooLarge || failure == net::Pop3Failure::Deadline) {
            // Trying again would end the same way: the message stays on the
            // server, and the others are fetched over a new connection.
            m_givenUp.insert(key);
            m_frame.SendToScheduler(QStringLiteral("  Message %1 left on the server: %2")
                                        .arg(item.uid, m_session->lastFailureText()),
                                    LogLevelError);
            // A new session, also when the job's time is up: it deletes what
            // is stored and ends with QUIT.
            return relogin() ? Outcome::Relisted : Outcome::Stop;
        }
        bool relisted = false;
        if (!recover()) {
            if (!relogin())
                return Outcome::Stop;
            relisted = true;
        }
        m_console.setColour(ConsoleColour::LightMagenta);
        if (tries < m_env.maxAttempts) {
            m_console.writeLine(QStringLiteral(": Retry # %1").arg(tries));
            m_console.restore();
            if (relisted)
                return Outcome::Relisted;
            continue;
        }
        m_givenUp.insert(key);
        m_console.writeLine(QStringLiteral("* Retry limit exceeded"));
        m_frame.SendToScheduler(QStringLiteral("  Retry limit exceeded for message ") + item.uid, LogLevelError);
        m_console.restore();
        return relisted ? Outcome::Relisted : Outcome::Done;
    }
}

// Works through the listing line by line, each message by the number its
// UIDL line gives. A new session (after a lost one) brings a new listing, and
// the work goes on over that.
void Fetcher::fetchListing()
{
    for (;;) {
        bool relisted = false;
        QHash<QString, int> ambiguousSeen;
        const QList<Listed> listing = m_listing;
        m_sentThrough = -1;
        for (qsizetype index = 0; index < listing.size(); ++index) {
            const Listed &item = listing.at(index);
            if (item.ambiguous && item.sharedKey.isEmpty()) {
                // Messages of this id stored by this run before a new session
                // come first in the listing, as the numbers keep their order.
                if (ambiguousSeen[item.uid]++ < m_storedAmbiguous.value(item.uid))
                    continue;
            } else if (taken(item)) {
                // Taken by an earlier run (or earlier in this one): never
                // downloaded twice. It is stored and flushed, so it may go.
                m_console.writeLine(QStringLiteral("  Message #%1 already retrieved as %2%3")
                                        .arg(item.number)
                                        .arg(takenAs(item), ext::Downloaded));
                m_toDelete.append(item.number);
                continue;
            }
            if (m_givenUp.contains(itemKey(item)))
                continue;
            if (m_jobDeadline.hasExpired()) {
                error(104, QStringLiteral("Retrieve of message %1 failed. The job took longer than %2 seconds; "
                                          "the rest stays on the server.")
                               .arg(item.number)
                               .arg(m_env.jobDeadlineMs / 1000));
                m_session->abandonRetrsAhead();
                return;
            }
            {
                QHash<QString, int> seen = ambiguousSeen;
                if (item.ambiguous)
                    --seen[item.uid]; // the current item is counted already
                sendAhead(listing, index, std::move(seen));
            }
            const Outcome outcome = fetch(item);
            if (outcome == Outcome::Stop) {
                m_commitFailed = true;
                m_session->abandonRetrsAhead();
                return;
            }
            if (outcome == Outcome::Relisted) {
                relisted = true;
                break;
            }
        }
        if (!relisted)
            return;
    }
}

void Fetcher::run()
{
    auto lock = MailDropLock::take(m_job.mailDropDir, m_env.dropLockWaitMs, m_env.sleep);
    if (!lock) {
        error(5, QStringLiteral("Invalid mail drop directory in job file") + QStringLiteral(": ") + lock.error());
        return;
    }
    m_dropLock = std::move(lock).value();
    recoverLeftovers();
    if (auto r = m_ledger.load(); !r) {
        error(5, QStringLiteral("Invalid mail drop directory in job file"));
        return;
    }
    if (m_env.revealSecret) {
        auto password = m_env.revealSecret(m_job.storedPassword);
        if (!password) {
            // Never a log-in with an empty or wrong password instead.
            error(101, QStringLiteral("Login to %1 failed.  The stored password cannot be opened: %2")
                           .arg(hostOf(m_job.server), password.error()));
            return;
        }
        m_password = password.value();
    } else {
        m_password = m_job.storedPassword;
    }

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
        (void)m_ledger.noteListing({}, m_env.clock());
    } else if (readListing()) {
        m_total = int(m_listing.size());
        QStringList keys;
        for (const Listed &item : std::as_const(m_listing))
            keys << (item.sharedKey.isEmpty() ? UidLedger::key(item.uid) : item.sharedKey);
        (void)m_ledger.noteListedKeys(keys, m_env.clock());
        fetchListing();
        if (m_commitFailed) {
            // No QUIT: the server forgets the deletions of this session, and
            // nothing is deleted that was not stored.
            (void)commit();
            m_session->disconnect();
            return;
        }
    }
    // Messages kept on the server: the last commit sends nothing, so the
    // server ends the session while the batch is flushed. (Deleting, the
    // DELE commands wait for the flush and QUIT for them.)
    const bool quitDuringCommit = !m_job.deleteFromServer;
    const Result<void> quitSent = quitDuringCommit ? m_session->sendQuit() : Result<void>{};
    if (!commit()) {
        m_session->disconnect();
        return;
    }
    const bool quitted = quitDuringCommit ? quitSent && m_session->finishQuit() : bool(m_session->quit());
    if (!quitted)
        error(106, QStringLiteral("Error logging off. %1").arg(m_session->lastFailureText()));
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
