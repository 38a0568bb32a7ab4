#include "checksent.h"

#include "sentboxrow.h"
#include "sentfiling.h"

#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>
#include <services/common/postoffice.h>
#include <db/connection.h>
#include <fs/fileops.h>
#include <fs/fileresolver.h>
#include <fs/storedpath.h>
#include <mime/mimemessage.h>

#include <QFile>
#include <QFileInfo>

namespace kv::services {

namespace k = jobkeys;

namespace {

// A folder value of the job file that must name an existing folder.
std::optional<QString> existingFolder(const QString &stored)
{
    if (stored.trimmed().isEmpty())
        return std::nullopt;
    const QString local = fs::withTrailingSeparator(fs::localPathFromStored(stored));
    if (!QFileInfo(local).isDir())
        return std::nullopt;
    return local;
}

class CheckSentJob {
public:
    CheckSentJob(const CheckSentOptions &options, JobProgramFrame &frame) : m_options(options), m_frame(frame) {}
    int run(const QStringList &arguments);

private:
    bool start(const QStringList &arguments);
    void fileFailed(const QString &baseName);
    void fileSent(const QString &baseName);
    // Whether a row for the file may exist already (a rerun of a job whose
    // checker was cut short after moving the message).
    enum class Existing { New, Check };
    // True when the row is written (or was there already).
    bool recordSent(const QString &baseName, const QString &filedPath, Existing existing);
    void error(int code, const QString &text) { m_frame.errorLine(code, text); }

    const CheckSentOptions &m_options;
    JobProgramFrame &m_frame;
    std::shared_ptr<db::Connection> m_db;
    QString m_dbFailure;
    std::unique_ptr<JobFile> m_job;
    std::unique_ptr<MessageFolder> m_out, m_sent;
    std::optional<QString> m_transcript;
    QStringList m_sentList;
    bool m_complete = false;
    int m_marked = 0;
};

void CheckSentJob::fileFailed(const QString &baseName)
{
    // Neither step is reported: the message stays as it was when one fails.
    (void)m_out->changeState(baseName, ext::InJob, ext::Failed, fs::Existing::Replace);
    if (m_transcript && !m_out->find(baseName, ext::FailedLog))
        (void)fs::copyFile(*m_transcript, m_out->pathFor(baseName, ext::FailedLog), fs::Existing::Keep);
}

bool CheckSentJob::start(const QStringList &arguments)
{
    const auto path = jobFileFromArguments(arguments, m_options.serverDir,
                                           [this](int code, const QString &text) { error(code, text); });
    if (!path)
        return false;
    m_job = std::make_unique<JobFile>(*path);
    const auto out = existingFolder(m_job->ini().readString(k::KvSmtp, k::OutboxDir, QString()));
    if (!out) {
        error(checkerr::InvalidOutbox, QStringLiteral("Invalid postoffice outbox directory in job file"));
        return false;
    }
    const auto sent = existingFolder(m_job->ini().readString(k::KvSmtp, k::SentDir, QString()));
    if (!sent) {
        error(checkerr::InvalidSentbox, QStringLiteral("Invalid postoffice sentbox directory in job file"));
        return false;
    }
    m_out = std::make_unique<MessageFolder>(*out);
    m_sent = std::make_unique<MessageFolder>(*sent);
    const QFileInfo jobInfo(*path);
    m_transcript = fs::defaultFileResolver().find(jobInfo.path(), jobInfo.completeBaseName() + ext::FailedLog);

    const int count = m_job->messageCount();
    for (int n = 1; n <= count; ++n) {
        const QString name = m_job->ini().readString(k::Email, k::MsgPrefix + QString::number(n), QString());
        if (!isBareFileName(name))
            continue; // an emptied or unusable entry: the list is incomplete
        if (m_job->isSent(name))
            m_sentList << name;
        else
            fileFailed(name);
    }
    m_complete = m_sentList.size() == count;
    return true;
}

void CheckSentJob::fileSent(const QString &baseName)
{
    if (!m_out->find(baseName, ext::InJob)) {
        // A run cut short after the move: the message is in the Sent folder
        // already. Its record and the removal of its ".BCC" are finished now.
        if (const auto filed = m_sent->find(baseName, ext::Pending)) {
            if (recordSent(baseName, *filed, Existing::Check))
                removeFilingNote(*m_out, baseName);
            return;
        }
        removeFilingNote(*m_out, baseName);
        error(checkerr::SentMessageMissing, QStringLiteral("Unable to locate sent message %1.out").arg(baseName));
        return;
    }
    // Out of the Out folder first: nothing after this can make it pending again.
    const auto moved = m_out->moveTo(*m_sent, baseName, ext::InJob, ext::Pending, fs::Existing::Replace);
    if (!moved) {
        removeFilingNote(*m_out, baseName);
        error(checkerr::MoveFailed, QStringLiteral("Unable to move sent message %1 to the sent folder. %2")
                                        .arg(baseName, moved.error()));
        // Failed rather than left in a job: the transcript beside it shows it went out.
        fileFailed(baseName);
        return;
    }
    if (recordSent(baseName, *moved, Existing::New))
        removeFilingNote(*m_out, baseName);
}

bool CheckSentJob::recordSent(const QString &baseName, const QString &filedPath, Existing existing)
{
    Console &console = m_frame.console();
    ++m_marked;
    if (const auto bcc = m_out->find(baseName, ext::Bcc))
        QFile::remove(*bcc);

    auto message = mime::MimeMessage::parseFile(filedPath);
    const mime::MimeMessage parsed = message ? std::move(*message) : mime::MimeMessage();
    console.writeLine(QStringLiteral("TO: ") + mime::joinAddresses(parsed.to()));
    console.writeLine(QStringLiteral("SUBJ: ") + parsed.subject());
    const SentBoxRow row = sentBoxRow(QFileInfo(filedPath).fileName(), parsed, m_options.now());
    if (!m_db) {
        error(checkerr::RowNotWritten,
              QStringLiteral("Sent message %1 was filed without its record. %2").arg(baseName, m_dbFailure));
        return false;
    }
    if (existing == Existing::Check) {
        auto present = hasSentBoxRow(*m_db, row.fileName);
        if (!present) {
            error(checkerr::RowNotWritten,
                  QStringLiteral("Sent message %1 was filed without its record. %2").arg(baseName, present.error()));
            return false;
        }
        if (present.value())
            return true; // recorded by the run that was cut short
    }
    if (auto inserted = insertSentBoxRow(*m_db, row); !inserted) {
        error(checkerr::RowNotWritten,
              QStringLiteral("Sent message %1 was filed without its record. %2").arg(baseName, inserted.error()));
        return false;
    }
    return true;
}

int CheckSentJob::run(const QStringList &arguments)
{
    Console &console = m_frame.console();
    m_frame.banner({QString::fromUtf8("þ Quenlix Kelvaro Check Sent Email Program"), versionLine(programVersion()),
                    QString()});

    const bool started = start(arguments);
    if (started) {
        // The database is needed only for the rows; without it the messages
        // are still filed, so none of them is sent twice.
        if (m_options.openDatabase) {
            auto opened = m_options.openDatabase();
            if (opened)
                m_db = std::move(*opened);
            else
                m_dbFailure = opened.error();
        } else {
            m_dbFailure = QStringLiteral("No database.");
        }
        if (!m_db)
            error(checkerr::DatabaseUnavailable, QStringLiteral("Unable to open the database. ") + m_dbFailure);

        if (m_sentList.isEmpty()) {
            console.writeLine(QString::fromUtf8("þ There are no sent messages to process"), ConsoleColour::Yellow);
        } else {
            // Every sent message gets its note before the first is filed, and
            // keeps it until its row is written: a run killed anywhere in the
            // list leaves the rest to the scheduler, which files them even
            // when the job file is gone by then.
            for (const QString &name : std::as_const(m_sentList))
                if (m_out->find(name, ext::InJob))
                    (void)writeFilingNote(*m_out, name, m_job->jobId());
            for (const QString &name : std::as_const(m_sentList))
                fileSent(name);
        }
    }

    console.writeLine(QStringLiteral("= Marked as sent %1 email messages.").arg(m_marked), ConsoleColour::LightGreen);
    if (m_marked > 0)
        (void)m_frame.notifier().sendLog(QStringLiteral("Marked as sent %1 email messages").arg(m_marked), 2);
    m_db.reset();

    if (started && m_complete) {
        console.writeLine(QString::fromUtf8("þ Complete list.  Safe to delete existing job."), ConsoleColour::LightGreen);
    } else {
        console.writeLine(QString::fromUtf8("þ Incomplete list.  Setting exit code to 2."), ConsoleColour::LightBlue);
        m_frame.setExitCode(2);
    }
    return m_frame.exitCode();
}

} // namespace

int runKvCheckSent(const QStringList &arguments, const CheckSentOptions &options, JobProgramFrame &frame)
{
    CheckSentJob job(options, frame);
    return job.run(arguments);
}

} // namespace kv::services
