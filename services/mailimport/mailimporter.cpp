#include "mailimporter.h"

#include "inboxname.h"
#include "inboxrow.h"

#include <services/common/jobfile.h>
#include <services/common/postoffice.h>
#include <services/common/schedulernotices.h>
#include <services/common/splitqueue.h>
#include <db/connection.h>
#include <fs/fileops.h>
#include <ini/inifile.h>
#include <pop3/filesync.h>
#include <pop3/maildroplock.h>
#include <fs/storedpath.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace kv::services {

namespace {

const QString importedSection = QStringLiteral("IMPORTED");
const QString countKey = QStringLiteral("Count");

QString folderFromJob(const ini::IniFile &ini, const QString &section, const QString &key)
{
    const QString value = ini.readString(section, key, QString()).trimmed();
    if (value.isEmpty())
        return {};
    const QString path = fs::localPathFromStored(value);
    return QFileInfo(path).isDir() ? fs::withTrailingSeparator(path) : QString();
}

// The job file: the argument itself when it names a file, else the file of
// that name in the job queue folder.
QString jobFilePath(const QString &serverDir, const QString &argument, QString *tried)
{
    if (QFileInfo(argument).isFile())
        return QFileInfo(argument).absoluteFilePath();
    const QString queue = jobQueueFolder(serverDir);
    *tried = QDir(queue).filePath(argument.trimmed());
    auto located = locateJobFile(queue, argument);
    return located ? located.value() : QString();
}


// ".<base>.kve.<pid>-<random>.part": hidden, with no message extension at its
// end, and naming the process that made it.
QString importerTemporaryPath(const QString &inbox, const QString &base)
{
    return inbox + QLatin1Char('.') + base + ext::Received + QLatin1Char('.') + QString::number(::getpid())
        + QLatin1Char('-') + QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".part");
}

// Copies an importer left behind when it was killed: a process of that id
// no longer runs. Only the importer's own temporaries match.
void sweepDeadImporterCopies(const QString &inbox)
{
    // ".<base>.kve.<pid>-<random>.part", and what a killed importer left of
    // a split queue on its way in (".kvsplit-todo.<pid>-<random>.<suffix>").
    static const QRegularExpression pattern(QStringLiteral("^(?:\\..+\\.kve\\.(\\d+)-[0-9a-f]+\\.part|\\.kvsplit-todo\\.(\\d+)-[0-9a-f]+\\..+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString &name : QDir(inbox).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const pid_t pid = pid_t((match.captured(1).isEmpty() ? match.captured(2) : match.captured(1)).toLongLong());
        if (pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid, 0) == 0 || errno == EPERM)
            continue;
        QFile::remove(inbox + name);
    }
}

// One drop file on its way into the Inbox.
struct Staged {
    QString dropPath;
    QString temporaryPath; // a copy in the Inbox under a name no reader looks for
    QString inboxPath;
    bool linked = false; // the Inbox name is a second name of the drop file, made by this run
    bool again = false;  // the Inbox holds this message already: no copy
    InboxRow row;
};

// Takes back what a batch placed in the Inbox before any of its rows was
// written: the copies under their temporary names, and the second names it
// gave to drop files that stay (only while they still name the drop file).
void discardPlaced(const QList<Staged> &batch)
{
    for (const Staged &s : batch) {
        if (s.again)
            continue;
        if (!s.linked) {
            QFile::remove(s.temporaryPath);
            continue;
        }
        if (sameFile(s.inboxPath, s.dropPath))
            QFile::remove(s.inboxPath);
    }
}

constexpr int batchSize = 500;

// What the row and the console lines of a drop file take from its message.
struct Decoded {
    InboxRow row;   // without its file name and time
    QStringList to; // the To addresses, one line each
};

// Reads the messages of a batch on several threads, in the batch's order:
// the work of each is its own, and the rest of the import takes them one by
// one as they are ready, in that order.
class BatchDecoder {
public:
    explicit BatchDecoder(const QList<QFileInfo> &files) : m_files(files), m_decoded(size_t(files.size()))
    {
        m_ready = std::make_unique<std::atomic<bool>[]>(size_t(files.size()));
        // A thread for each 16 messages or so, no more than the processors.
        const qsizetype threads = std::clamp<qsizetype>(
            files.size() / 16, 1, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
        for (qsizetype t = 0; t < threads; ++t)
            m_workers.emplace_back([this] { work(); });
    }
    ~BatchDecoder()
    {
        m_stop = true;
        for (std::thread &worker : m_workers)
            worker.join();
    }
    BatchDecoder(const BatchDecoder &) = delete;
    BatchDecoder &operator=(const BatchDecoder &) = delete;

    // The message of files[i], once it is read.
    const Decoded &at(qsizetype i)
    {
        std::unique_lock lock(m_mutex);
        m_readyChanged.wait(lock, [&] { return m_ready[size_t(i)].load(); });
        return m_decoded[size_t(i)];
    }

private:
    void work()
    {
        for (qsizetype i = m_next++; i < m_files.size() && !m_stop; i = m_next++) {
            auto parsed = mime::MimeMessage::parseFile(m_files.at(i).filePath());
            const mime::MimeMessage message = parsed ? std::move(parsed.value()) : mime::MimeMessage();
            Decoded &d = m_decoded[size_t(i)];
            d.row = inboxRowFor(message, QString(), QDateTime());
            for (const mime::MailAddress &address : message.to())
                d.to.append(address.toString().trimmed());
            {
                std::lock_guard lock(m_mutex);
                m_ready[size_t(i)] = true;
            }
            m_readyChanged.notify_all();
        }
    }

    const QList<QFileInfo> &m_files;
    std::vector<Decoded> m_decoded;
    std::unique_ptr<std::atomic<bool>[]> m_ready;
    std::atomic<qsizetype> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::vector<std::thread> m_workers;
};

// Places the drop file in the Inbox (under its Inbox name, or a temporary
// name for a copy) and reads its row. The Inbox name is the drop file's base
// name unless another message has it (see inboxname.h); `claimed` holds the
// names of the batch so far.
// A database that cannot tell whether a name is taken ends the run, as a
// failed commit does.
Result<std::optional<Staged>> stage(const QFileInfo &info, const Decoded &decoded, const MessageFolder &inbox,
                                    const QLocale &locale, Console &console, db::Connection &database,
                                    const QSet<QString> &present, QSet<QString> &claimed, const KnownRows &known)
{
    const QString dropPath = info.filePath();
    QString line = QStringLiteral("  Processing %1   [COPY]").arg(info.fileName());
    Staged staged;
    staged.dropPath = dropPath;
    QString base;
    // On one file system the message gets its Inbox name at once, as a second
    // name of the drop file, whose content the fetcher has already flushed: a
    // link never replaces a file, deleting the drop file later frees nothing,
    // and a run that ends before the row is written leaves a name the next
    // run recognises as this very message and keeps (see inboxname.h).
    // A name another program took since the Inbox was listed moves the
    // message on to the next free one.
    for (int tries = 0;; ++tries) {
        auto name = inboxNameFor(dropPath, inbox, database, present, claimed, &known);
        if (!name) {
            // The drop file stays for the next run.
            console.writeLine(line + QStringLiteral(" [COPY FAILED]"), ConsoleColour::Green);
            return name.failure();
        }
        base = name.value().baseName;
        staged.inboxPath = inbox.pathFor(base, ext::Received);
        staged.again = name.value().again;
        if (staged.again)
            break;
        bool taken = false;
        staged.linked = linkFile(dropPath, staged.inboxPath, &taken).ok();
        if (!taken || tries == 8)
            break;
        claimed.insert(base.toUpper());
    }
    // Across file systems, a copy under a name of this run alone, created
    // exclusively (a copy never opens an existing file), and renamed to the
    // Inbox name at the commit: no other program's copy is ever overwritten,
    // renamed or removed by this one.
    bool copied = staged.again || staged.linked;
    for (int tries = 0; tries < 8 && !copied; ++tries) {
        staged.temporaryPath = importerTemporaryPath(inbox.path(), base);
        copied = copyUnsynced(dropPath, staged.temporaryPath).ok();
    }
    if (!copied) {
        // The drop file stays for the next run.
        console.writeLine(line + QStringLiteral(" [COPY FAILED]"), ConsoleColour::Green);
        return std::optional<Staged>();
    }
    claimed.insert(base.toUpper());
    // Decoded before, with the rest of its batch.
    console.writeLine(line + QStringLiteral(" [LOAD] [DECODE] [DECODED]"), ConsoleColour::Green);

    const QDateTime received = info.lastModified().toLocalTime();
    staged.row = decoded.row;
    staged.row.emailMessage = base + ext::Received;
    staged.row.dateReceived = received;
    console.writeLine(QStringLiteral("  EMAILMESSAGE:  ") + info.fileName());
    if (base.compare(messageBaseName(info.fileName()), Qt::CaseInsensitive) != 0)
        console.writeLine(QStringLiteral("  STORED AS:     ") + base + ext::Received
                          + QStringLiteral(" (another message has its name)"));
    console.writeLine(QStringLiteral("  ATTACHMENTS:   ") + (staged.row.attachments ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    const QStringList &to = decoded.to;
    if (to.isEmpty())
        console.writeLine(QStringLiteral("  EMAILTO:       "));
    for (int i = 0; i < to.size(); ++i)
        console.writeLine((i == 0 ? QStringLiteral("  EMAILTO:       ") : QStringLiteral("                 ")) + to[i]);
    console.writeLine(QStringLiteral("  EMAILFROM:     ") + staged.row.emailFrom);
    console.writeLine(QStringLiteral("  DATERECEIVED:  ") + locale.toString(received, QLocale::ShortFormat));
    console.writeLine(QStringLiteral("  SUBJECT:       ") + staged.row.subject);
    return std::optional<Staged>(std::move(staged));
}

Result<void> listInJob(const QList<Staged> &batch, JobFile &job, const QString &inbox);

// Makes a batch final, in the order that loses nothing: the copies are put in
// place and flushed to the disk; the rows are written in one transaction; the
// files are listed in the job file; only then are the drop files deleted.
Result<void> commitBatch(const QList<Staged> &batch, db::Connection &database, JobFile &job, const QString &inbox)
{
    if (batch.isEmpty())
        return {};
    // Each copy goes to a name no file has (an existing one is another
    // message's, which is never replaced); a copy that finds its name taken
    // after all stops the batch, and the next run picks a free name.
    QList<QPair<QString, QString>> moves;
    for (const Staged &s : batch)
        if (!s.again && !s.linked)
            moves.append({s.temporaryPath, QFileInfo(s.inboxPath).fileName()});
    const int renamed = moves.isEmpty() ? 0 : renameBatch(moves, inbox, fs::Existing::Keep);
    for (const Staged &s : batch) {
        if (s.again || s.linked)
            continue;
        if (renamed != moves.size() || QFile::exists(s.temporaryPath) || !QFile::exists(s.inboxPath)) {
            // No row without its file: the batch stops here, its drop files
            // stay for the next run.
            discardPlaced(batch);
            return makeError(QStringLiteral("Cannot rename %1 to %2").arg(s.temporaryPath, s.inboxPath));
        }
    }
    // Linked copies are as durable as their drop files already: only the new
    // names need flushing then.
    QStringList copies;
    for (const Staged &s : batch)
        if (!s.linked && !s.again)
            copies.append(s.inboxPath);
    if (auto r = syncFiles(copies, inbox); !r)
        return r;
    db::Transaction transaction(database);
    if (auto r = transaction.begin(); !r)
        return r;
    for (const Staged &s : batch)
        if (auto r = writeInboxRow(database, s.row, !s.again); !r)
            return r;
    if (auto r = transaction.commit(); !r)
        return r;
    // The batch waits for the splitter in the Inbox too, not only in this
    // job's list: a splitter that is killed or never runs leaves it to the
    // next one.
    QStringList queued;
    for (const Staged &s : batch)
        queued << inbox + s.row.emailMessage;
    // Both lists wait for the disk; they are written side by side, and the
    // drop files go only once both are in place.
    Result<void> splitQueue;
    std::thread queueWriter([&] { splitQueue = queueForSplitting(inbox, queued); });
    Result<void> listed = listInJob(batch, job, inbox);
    queueWriter.join();
    if (!splitQueue)
        return splitQueue;
    if (!listed)
        return listed;
    for (const Staged &s : batch)
        QFile::remove(s.dropPath);
    return {};
}

// Adds the Inbox files of a batch to the job file's list.
Result<void> listInJob(const QList<Staged> &batch, JobFile &job, const QString &inbox)
{
    ini::MemIniFile list(job.path());
    int count = list.readInteger(importedSection, countKey, 0);
    const QStringList listed = job.importedFiles();
    for (const Staged &s : batch) {
        const QString path = inbox + s.row.emailMessage;
        bool known = false;
        for (const QString &f : listed)
            known = known || f.compare(path, Qt::CaseInsensitive) == 0;
        if (known)
            continue;
        ++count;
        (void)list.writeString(importedSection, QStringLiteral("MSG") + QString::number(count), path);
    }
    (void)list.writeInteger(importedSection, countKey, count);
    return list.updateFile();
}

} // namespace

int runMailImport(const QStringList &arguments, JobProgramFrame &frame, const MailImportEnvironment &env)
{
    frame.setJobType(JobTypeEmailIn);
    Console &console = frame.console();
    frame.banner({QString::fromUtf8("þ Quenlix Kelvaro Email Import Program"), versionLine(programVersion()), QString()});

    int counter = 0;
    auto finish = [&] {
        console.writeLine(QStringLiteral("= Imported %1 email messages.").arg(counter), ConsoleColour::LightGreen);
        if (counter > 0)
            frame.SendToScheduler(QStringLiteral("Imported %1 email messages").arg(counter), 2);
        return frame.exitCode();
    };

    if (arguments.isEmpty() || arguments.first().trimmed().isEmpty()) {
        frame.errorLine(2, QStringLiteral("Missing required job parameter."));
        return finish();
    }
    QString tried = arguments.first();
    const QString jobPath = jobFilePath(env.serverDir, arguments.first(), &tried);
    if (jobPath.isEmpty()) {
        frame.errorLine(3, QStringLiteral("Job file %1 not found.").arg(tried));
        return finish();
    }
    JobFile job(jobPath);
    const QString inbox = folderFromJob(job.ini(), QStringLiteral("kvimpemail"), QStringLiteral("emailinbox"));
    if (inbox.isEmpty()) {
        frame.errorLine(4, QStringLiteral("Invalid postoffice inbox directory in job file"));
        return finish();
    }
    const QString drop = folderFromJob(job.ini(), QStringLiteral("kvpop3"), QStringLiteral("maildropdir"));
    if (drop.isEmpty()) {
        frame.errorLine(5, QStringLiteral("Invalid mail drop directory in job file"));
        return finish();
    }
    if (!env.database) {
        console.writeLine(QStringLiteral("No database connection"));
        return 1;
    }

    // The drop's lock: no fetcher fills it and no other importer empties it
    // meanwhile.
    auto lock = MailDropLock::take(drop, env.dropLockWaitMs);
    if (!lock) {
        frame.errorLine(5, QStringLiteral("Invalid mail drop directory in job file") + QStringLiteral(": ") + lock.error());
        return finish();
    }
    sweepDeadImporterCopies(inbox);
    const MessageFolder dropFolder(drop);
    const MessageFolder inboxFolder(inbox);
    const QStringList dropFiles = dropFolder.list(ext::Downloaded);
    const QLocale locale = QLocale::system();
    const QSet<QString> present = upperCaseNames(inbox);
    QSet<QString> claimed;
    for (qsizetype first = 0; first < dropFiles.size(); first += batchSize) {
        QList<Staged> batch;
        QList<QFileInfo> files;
        for (const QString &dropPath : dropFiles.mid(first, batchSize))
            if (const QFileInfo info(dropPath); info.isFile())
                files.append(info);
        BatchDecoder decoded(files);
        // The rows under the batch's own names, asked for at once.
        QStringList firstNames;
        for (const QFileInfo &info : files)
            firstNames << messageBaseName(info.fileName()) + ext::Received;
        auto known = knownRows(*env.database, firstNames);
        if (!known) {
            console.writeLine(known.error());
            return 1;
        }
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QFileInfo &info = files.at(i);
            ++counter;
            auto staged = stage(info, decoded.at(i), inboxFolder, locale, console, *env.database, present, claimed, known.value());
            if (!staged) {
                discardPlaced(batch);
                console.writeLine(staged.error());
                return 1;
            }
            if (staged.value())
                batch.append(std::move(*staged.value()));
        }
        if (auto r = commitBatch(batch, *env.database, job, inbox); !r) {
            // The run ends; the drop files of the batch stay and the next run
            // replaces their copies and updates the same rows.
            console.writeLine(r.error());
            return 1;
        }
    }
    // The job file always ends with its count, 0 when nothing came; one that
    // holds it already is not written again.
    const QString count = QString::number(job.ini().readInteger(importedSection, countKey, 0));
    (void)job.ini().change([&](ini::IniDocument &doc) {
        if (doc.value(importedSection, countKey) == count)
            return false;
        doc.setValue(importedSection, countKey, count);
        return true;
    });
    return finish();
}

} // namespace kv::services
