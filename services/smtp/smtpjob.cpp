#include "smtpjob.h"

#include "emailsupport.h"
#include "smtptranscript.h"

#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>
#include <services/common/postoffice.h>
#include <fs/fileresolver.h>
#include <fs/storedpath.h>
#include <net/smtpsession.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <vector>

namespace kv::services {

namespace k = jobkeys;

namespace {

struct Prepared {
    QString listedName; // the job's MSG value: the key of its status mark
    TEmailSupport message;
};

// One send job from its job file to its transcript.
class SmtpJob {
public:
    SmtpJob(const SmtpJobOptions &options, JobProgramFrame &frame) : m_options(options), m_frame(frame) {}

    int run(const QStringList &arguments);

private:
    bool start(const QStringList &arguments);
    bool login();
    // False ends the job: the session could not be opened again, or a mark
    // could not be written.
    bool sendOne(const Prepared &item);
    void finish();
    void error(int code, const QString &text, JobProgramFrame::ExitEffect effect = JobProgramFrame::ExitEffect::Fails)
    {
        m_transcript.addError(code, text);
        m_frame.errorLine(code, text, JobProgramFrame::Notify::Scheduler, effect);
    }
    // The reply of the last command for the transcript: the server's text,
    // or what went wrong when nothing came back.
    QString replyText(const QString &failure = {}) const
    {
        const net::SmtpReply &reply = m_session->lastReply();
        return reply.code != 0 ? reply.text().trimmed() : failure;
    }
    QString replyLine(const QString &failure = {}) const
    {
        const net::SmtpReply &reply = m_session->lastReply();
        return reply.code != 0 ? reply.lastLine() : failure;
    }

    const SmtpJobOptions &m_options;
    JobProgramFrame &m_frame;
    SmtpTranscript m_transcript;
    std::unique_ptr<JobFile> m_job;
    QString m_host;
    QString m_user;
    QString m_password; // opened at start; never logged
    bool m_hasPassword = false;
    std::vector<Prepared> m_messages;
    std::unique_ptr<net::SmtpSession> m_session;
    int m_attempted = 0;
    int m_sent = 0;
    bool m_stop = false;
};

bool SmtpJob::start(const QStringList &arguments)
{
    const auto path = jobFileFromArguments(arguments, m_options.serverDir,
                                           [this](int code, const QString &text) { error(code, text); });
    if (!path)
        return false;
    m_job = std::make_unique<JobFile>(*path);

    const JobMailAccount account = m_job->mailAccount(k::KvSmtp);
    m_host = account.server.trimmed();
    if (m_host.isEmpty()) {
        error(smtperr::InvalidHost, QStringLiteral("Invalid email hostname in job file"));
        return false;
    }
    m_user = account.username;
    // The password is opened before anything else happens: a stored password
    // that cannot be opened (a wrong or damaged key) ends the job here with
    // the key's error, rather than the job going on to a login with some
    // other password or none.
    if (!account.storedPassword.isEmpty()) {
        Result<QString> password = m_options.revealPassword ? m_options.revealPassword(account.storedPassword)
                                                            : Result<QString>(account.storedPassword);
        if (!password) {
            error(smtperr::LoginFailed, QStringLiteral("The stored password of the account %1 on %2 cannot be opened. %3")
                                            .arg(m_user, m_host, password.error()));
            return false;
        }
        m_password = *password;
        m_hasPassword = true;
    }

    const MessageFolder out(fs::withTrailingSeparator(
        fs::localPathFromStored(m_job->ini().readString(k::KvSmtp, k::OutboxDir, QString()))));
    // A message listed twice (under one name, or with and without its
    // extension) is one message with one mark: it goes out once.
    QSet<QString> listedKeys;
    const QSet<QString> sent = m_job->sentKeys(); // one reading for the whole list
    for (const JobFile::ListedMessage &listed : m_job->listedMessages()) {
        const QString key = JobFile::statusKey(listed.name).trimmed().toCaseFolded();
        if (!isBareFileName(listed.name) || sent.contains(key) || listedKeys.contains(key))
            continue;
        listedKeys.insert(key);
        std::optional<QString> file = out.find(listed.name, ext::InJob);
        if (!file)
            file = fs::defaultFileResolver().find(out.path(), listed.name); // a notice listed with its extension
        if (!file)
            continue; // a listed message without a file is passed over
        auto prepared = TEmailSupport::Create(*file);
        if (!prepared) {
            error(smtperr::UnreadableMessage,
                  QStringLiteral("Unable to read message %1. %2").arg(listed.name, prepared.error()),
                  JobProgramFrame::ExitEffect::Keeps);
            continue;
        }
        m_messages.push_back({listed.name, std::move(*prepared)});
    }

    m_frame.banner({QString::fromUtf8("þ Quenlix Kelvaro SMTP EMail Client - Version ") + programVersion()});
    m_frame.console().writeLine(QString());
    return true;
}

bool SmtpJob::login()
{
    m_frame.console().writeLine(QString::fromUtf8("þ Connecting to mail server"));
    m_transcript.add(QStringLiteral("[SMTP.LOGIN]"));
    net::SmtpSettings settings;
    settings.server = m_host;
    settings.tls = m_options.tls;
    settings.timeoutMs = m_options.timeoutMs;
    m_session = std::make_unique<net::SmtpSession>(settings);

    auto connected = m_session->connectToServer();
    if (!connected) {
        const QString failure = connected.error();
        m_transcript.addReply(replyText(failure));
        error(smtperr::LoginFailed, QStringLiteral("Login to %1 failed.  %2").arg(m_host, replyLine(failure)));
        m_session->disconnect();
        return false;
    }
    // Authentication when an account is given and the server offers a way.
    if ((!m_user.isEmpty() || m_hasPassword) && !m_session->authMechanisms().isEmpty()) {
        auto authenticated = m_session->authenticate(m_user, m_password);
        if (!authenticated) {
            const QString failure = authenticated.error();
            m_transcript.addReply(replyText(failure));
            if (m_session->lastReply().code >= 260) {
                // The server refused the account: its full reply, in red.
                m_frame.console().writeLine(replyText(failure), ConsoleColour::Red);
                (void)m_frame.notifier().sendLog(
                    QStringLiteral("Login to %1 refused.  %2").arg(m_host, replyLine(failure)), LogLevelError);
                m_frame.setExitCode(1);
            } else {
                error(smtperr::LoginFailed, QStringLiteral("Login to %1 failed.  %2").arg(m_host, replyLine(failure)));
            }
            (void)m_session->quit();
            m_session->disconnect();
            return false;
        }
    }
    m_transcript.addReply(replyText());
    return true;
}

bool SmtpJob::sendOne(const Prepared &item)
{
    const TEmailSupport &msg = item.message;
    Console &console = m_frame.console();
    m_transcript.add(QStringLiteral("#### %1 ####").arg(QFileInfo(msg.Filename()).fileName()));

    m_transcript.add(QStringLiteral("[SMTP.RESET]"));
    auto reset = m_session->rset();
    if (!reset && (m_session->lastReply().code == 421 || !m_session->isConnected())) {
        // The server ended the session between two messages (many servers
        // allow only so many messages per connection): this message has not
        // gone out, so it goes on a new session rather than failing.
        m_transcript.addReply(replyText(reset.error()));
        m_session->disconnect();
        if (!login())
            return false;
        m_transcript.add(QStringLiteral("[SMTP.RESET]"));
        reset = m_session->rset();
    }
    const QString resetFailure = reset ? QString() : reset.error();
    m_transcript.addReply(replyText(resetFailure));
    if (!reset)
        error(smtperr::ResetFailed, QStringLiteral("Unable to reset before message send. ") + replyLine(resetFailure),
              JobProgramFrame::ExitEffect::Keeps);
    ++m_attempted;
    console.writeLine(replyText(resetFailure));

    m_transcript.add(QStringLiteral("[SMTP.MAILFROM]"));
    auto from = m_session->mailFrom(msg.sender(), msg.text().size());
    m_transcript.addReply(replyText(from ? QString() : from.error())); // a refused sender fails every recipient

    int accepted = 0;
    struct Group {
        const QList<mime::MailAddress> &list;
        QString tag, noticePrefix;
        int level;
    };
    const Group groups[] = {
        {msg.TOList(), QStringLiteral("[SMTP.MAILTO]"), QStringLiteral("TO: "), 0},
        {msg.CCList(), QStringLiteral("[SMTP.MAILTO{cc}]"), QStringLiteral("CC: "), 0},
        {msg.BCCList(), QStringLiteral("[SMTP.MAILTO{bcc}]"), QStringLiteral("BCC: "), 2},
    };
    for (const Group &group : groups) {
        for (const mime::MailAddress &recipient : group.list) {
            const QString entry = recipient.toString();
            m_transcript.add(group.tag);
            auto rcpt = m_session->rcptTo(recipient.address);
            const QString failure = rcpt ? QString() : rcpt.error();
            m_transcript.addReply(replyText(failure));
            if (rcpt) {
                m_frame.SendToScheduler(group.noticePrefix + entry, group.level);
                console.writeLine(QStringLiteral("  ") + group.noticePrefix + entry);
                ++accepted;
            } else {
                error(smtperr::RecipientRefused,
                      QStringLiteral("Error processing email address %1. %2").arg(entry, replyLine(failure)),
                      JobProgramFrame::ExitEffect::Keeps);
            }
        }
    }

    m_transcript.add(QStringLiteral("[SMTP.MAILDATA]"));
    if (accepted == 0) {
        error(smtperr::NoValidRecipients, QStringLiteral("Message did not contain any valid recipients.  Message ignored."),
              JobProgramFrame::ExitEffect::Keeps);
        return true;
    }
    auto data = m_session->data(msg.text());
    const QString dataFailure = data ? QString() : data.error();
    m_transcript.addReply(replyText(dataFailure));
    if (!data) {
        error(smtperr::MessageRefused,
              QStringLiteral("Message %1 was not accepted by the server. %2").arg(msg.Name(), replyLine(dataFailure)),
              JobProgramFrame::ExitEffect::Keeps);
        return true;
    }
    ++m_sent;
    if (auto marked = m_job->markSent(item.listedName); !marked) {
        // Sent but not marked: stop before anything else goes out unmarked.
        error(smtperr::MarkFailed, QStringLiteral("Unable to mark message %1 as sent in the job file. %2")
                                       .arg(msg.Name(), marked.error()));
        return false;
    }
    if (QFileInfo(msg.Filename()).suffix().compare(QLatin1String("ESM"), Qt::CaseInsensitive) == 0)
        QFile::remove(msg.Filename());
    return true;
}

void SmtpJob::finish()
{
    Console &console = m_frame.console();
    console.setColour(ConsoleColour::LightGreen);
    if (m_frame.exitCode() == 0) {
        const QString summary = QStringLiteral("Sent %1 of %2 messages.").arg(m_sent).arg(m_attempted);
        if (m_attempted > 0)
            (void)m_frame.notifier().sendLog(summary, 3);
        console.writeLine(QStringLiteral("= ") + summary);
    }
    console.restore();
    if (m_job) {
        if (auto saved = m_transcript.save(SmtpTranscript::pathFor(m_job->path())); !saved)
            m_frame.SendToScheduler(QStringLiteral("Unable to save the transcript. ") + saved.error(),
                                    LogLevelError);
    }
}

int SmtpJob::run(const QStringList &arguments)
{
    if (start(arguments) && login()) {
        for (const Prepared &item : m_messages) {
            if (!m_session->isConnected() && !login())
                break; // the rest stay unmarked; the checker files them as failed
            m_frame.console().writeLine(QStringLiteral("- Processing Email Message ") + item.message.Name(),
                                        ConsoleColour::LightBlue);
            if (!sendOne(item))
                break;
        }
        if (m_session->isConnected())
            (void)m_session->quit();
        m_session->disconnect();
    }
    finish();
    return m_frame.exitCode();
}

} // namespace

int runKvSmtp(const QStringList &arguments, const SmtpJobOptions &options, JobProgramFrame &frame)
{
    SmtpJob job(options, frame);
    return job.run(arguments);
}

} // namespace kv::services
