#include "mailsplitter.h"

#include "attachmentarchive.h"

#include <services/common/jobfile.h>
#include <services/common/postoffice.h>
#include <services/common/splitqueue.h>
#include <services/common/maindata.h>
#include <core/atomicfile.h>
#include <core/productversion.h>
#include <filelock/netfilelock.h>
#include <fs/cleanfilename.h>
#include <fs/fileops.h>
#include <fs/storedpath.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <vector>

namespace kv::services {

namespace {

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// A temporary name in the message's folder that no reader of the post office
// looks for (hidden, and with no message extension at its end). Everything a
// splitter writes before it is complete starts with ".kvsplit." (the files
// the writers it uses make on their way in as well), so that a later run
// that holds the folder's lock knows it for a dead run's leftover.
QString temporaryPath(const QFileInfo &message, const QString &extension)
{
    return message.absolutePath() + QStringLiteral("/.kvsplit.") + messageBaseName(message.fileName()) + extension
        + QStringLiteral(".part");
}

const QString splitLockName = QStringLiteral("KVMAILSPLIT.LCK");

// Leftovers of splitters that were killed: this run holds the folder's lock,
// so no living splitter is writing them. Names of earlier versions too
// (".<base>.kve.part", ".<base>.ATT.part").
void sweepDeadSplitterFiles(const QString &folder)
{
    static const QRegularExpression older(QStringLiteral("^\\.[^.]+\\.(kve|att)\\.part$"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(QLatin1String(".kvsplit.")) || name.startsWith(QLatin1String(".~.kvsplit."))
            || older.match(name).hasMatch())
            QFile::remove(QDir(folder).filePath(name));
    }
}

// Takes the splitter lock of a folder, waiting while another splitter works
// there; nullptr when it stays taken or the folder cannot hold one.
TFileLock *lockFolder(const QString &folder, int waitMs)
{
    for (int waited = 0;; waited += 100) {
        TFileLockAttempt attempt = NetFileLockTry(QDir(folder).filePath(splitLockName));
        if (attempt.lock)
            return attempt.lock;
        if (attempt.failure != TFileLockFailure::HeldByOther || waited >= waitMs)
            return nullptr;
        QThread::msleep(100);
    }
}

void addFile(QStringList &files, Console &console, const QString &path)
{
    files << path;
    console.writeLine(QStringLiteral("+File ") + quoted(QFileInfo(path).fileName()) + QStringLiteral(" added to list."));
}

} // namespace

void splitMessageFile(const QString &path, Console &console, MailSplitTotals &totals)
{
    const QFileInfo info(path);
    console.writeLine(QStringLiteral("#Processing ") + info.fileName());
    if (!info.isFile()) {
        console.writeLine(QStringLiteral(" Unable to locate file."));
        return;
    }
    auto parsed = mime::MimeMessage::parseFile(path);
    console.writeLine(QStringLiteral(" Decoding"));
    if (!parsed) {
        console.writeLine(QStringLiteral(" Unable to decode message.  Skipping"));
        return;
    }
    mime::MimeMessage message = std::move(parsed.value());
    if (!message.structure().hasChildren()) {
        console.writeLine(QStringLiteral(" No sub-parts identified.  Skipping"));
        return;
    }

    const QList<mime::DetachedPart> taken = message.takeAttachments(
        [&](const mime::MimePart &part, int level, int position, bool isAttachment) {
            const QString where = QStringLiteral(" %1.%2: ").arg(level).arg(position);
            if (!isAttachment) {
                console.writeLine(where + QStringLiteral("Normal MIME type, not extracted."));
                return;
            }
            console.writeLine(where + QStringLiteral("Found Attached File ") + quoted(fs::cleanFileName(part.fileName)));
            console.writeLine(QStringLiteral("   Decoding ... Saving ... Removing ... Done."));
            console.writeLine(where + QStringLiteral("Removed from message and placed in Storage."));
        });
    if (taken.isEmpty())
        return;

    const QString base = messageBaseName(info.fileName());
    const MessageFolder folder(info.absolutePath());
    const QString archivePath = folder.find(base, ext::Attachments).value_or(folder.pathFor(base, ext::Attachments));
    const QString originalPath = folder.find(base, ext::Original).value_or(folder.pathFor(base, ext::Original));
    const QString archiveTemp = temporaryPath(info, ext::Attachments);
    const QString messageTemp = temporaryPath(info, ext::Received);

    auto giveUp = [&](const QString &why) {
        QFile::remove(archiveTemp);
        QFile::remove(messageTemp);
        console.writeLine(QStringLiteral(" ") + why + QStringLiteral("  The message keeps its attachments."));
    };
    // 1. The new archive and the new message, complete, under temporary names.
    if (auto r = writeAttachmentArchive(archiveTemp, taken, archivePath); !r)
        return giveUp(r.error());
    if (auto r = writeFileAtomically(messageTemp, message.toBytes(mime::LineEnding::CrLf)); !r)
        return giveUp(r.error());
    // 2. The message as received is kept as ".ORIG" (a complete copy; the
    //    message itself stays in place until its replacement is ready).
    const QString originalTemp = temporaryPath(info, ext::Original);
    if (auto r = fs::copyFile(path, originalTemp, fs::Existing::Replace); !r)
        return giveUp(r.error());
    if (auto r = fs::renameFile(originalTemp, originalPath, fs::Existing::Replace); !r) {
        QFile::remove(originalTemp);
        return giveUp(r.error());
    }
    // 3. The archive, then the message: a message without attachments is never
    //    in place before the archive that holds them.
    if (auto r = fs::renameFile(archiveTemp, archivePath, fs::Existing::Replace); !r)
        return giveUp(r.error());
    if (auto r = fs::renameFile(messageTemp, path, fs::Existing::Replace); !r)
        return giveUp(r.error());

    for (const mime::DetachedPart &part : taken) {
        ++totals.count;
        totals.bytes += part.content.size();
        totals.saved += part.part.encodedSize - part.content.size();
    }
}

int runMailSplit(const QStringList &arguments, JobProgramFrame &frame, const MailSplitEnvironment &environment)
{
    Console &console = frame.console();
    frame.banner({QString::fromUtf8("þKVMAILSPLIT - Version ") + product::fileVersion()});

    QStringList files;
    QStringList extraFolders;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString argument = arguments[i];
        if (argument.compare(QLatin1String("/S"), Qt::CaseInsensitive) == 0 && i + 1 < arguments.size()) {
            const QString folder = fs::localPathFromStored(arguments[++i]);
            console.writeLine(QStringLiteral("=Adding Directory ") + quoted(arguments[i]) + QStringLiteral(" to process list."));
            const QDir dir(folder);
            for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
                if (f.suffix().compare(QLatin1String("kve"), Qt::CaseInsensitive) == 0)
                    addFile(files, console, f.absoluteFilePath());
        } else if (argument.compare(QLatin1String("/J"), Qt::CaseInsensitive) == 0 && i + 1 < arguments.size()) {
            const QString jobName = arguments[++i];
            console.writeLine(QStringLiteral("=Adding Job File ") + quoted(jobName));
            auto server = environment.serverDir ? environment.serverDir()
                                                : Result<QString>(makeError(ErrorKind::NotConfigured, NoServerConfigureMessage));
            if (!server) {
                showStartupError(NoServerConfigureMessage);
                return 1;
            }
            auto located = locateJobFile(jobQueueFolder(server.value()), jobName);
            if (!located)
                continue;
            const JobFile job(located.value());
            for (const QString &stored : job.importedFiles())
                addFile(files, console, fs::localPathFromStored(stored));
            // The job's Inbox is worked in even when this job imported nothing:
            // earlier jobs may have left messages queued there.
            const QString inbox = job.ini().readString(QStringLiteral("kvimpemail"), QStringLiteral("emailinbox"), QString()).trimmed();
            if (!inbox.isEmpty())
                extraFolders << QDir::cleanPath(QFileInfo(fs::localPathFromStored(inbox)).absoluteFilePath());
        } else {
            files << argument;
        }
    }

    // Every folder the run works in: its lock is held for the run, stale
    // temporaries of dead runs are swept, and the messages an importer queued
    // there and no splitter finished are split as well.
    QStringList folders;
    for (const QString &folder : std::as_const(extraFolders))
        if (QFileInfo(folder).isDir() && !folders.contains(folder))
            folders << folder;
    for (const QString &file : std::as_const(files)) {
        const QString folder = QDir::cleanPath(QFileInfo(file).absolutePath());
        if (!folders.contains(folder))
            folders << folder;
    }
    std::vector<TFileLock *> locks;
    QStringList queues;
    QSet<QString> listed;
    for (const QString &file : std::as_const(files))
        listed.insert(QFileInfo(file).absoluteFilePath());
    for (const QString &folder : std::as_const(folders)) {
        TFileLock *lock = lockFolder(folder, environment.lockWaitMs);
        if (!lock)
            continue; // another splitter works there; its queue waits for the next run
        locks.push_back(lock);
        sweepDeadSplitterFiles(folder);
        for (const QString &queue : splitQueuesIn(folder)) {
            queues << queue;
            for (const QString &queued : readSplitQueue(queue)) {
                const QString path = QFileInfo(queued).absoluteFilePath();
                if (listed.contains(path))
                    continue;
                listed.insert(path);
                files << path;
                console.writeLine(QStringLiteral("+File ") + quoted(QFileInfo(path).fileName()) + QStringLiteral(" added to list."));
            }
        }
    }

    MailSplitTotals totals;
    for (const QString &file : std::as_const(files)) {
        const QString folder = QDir::cleanPath(QFileInfo(file).absolutePath());
        if (!QFileInfo(folder).isDir() || std::any_of(locks.begin(), locks.end(), [&](TFileLock *l) {
                return QDir::cleanPath(QFileInfo(l->Name()).absolutePath()) == folder;
            }))
            splitMessageFile(file, console, totals);
        else
            console.writeLine(QStringLiteral("#Processing ") + QFileInfo(file).fileName()
                              + QStringLiteral(" Another splitter works in this folder.  Skipping"));
    }
    // Done with every queued message (split, or nothing to split).
    for (const QString &queue : std::as_const(queues))
        QFile::remove(queue);
    for (TFileLock *lock : locks)
        lock->Release();
    if (totals.count > 0)
        frame.SendToScheduler(QStringLiteral("Extracted %1 attachments containing %2 bytes saving %3 bytes")
                                  .arg(totals.count)
                                  .arg(totals.bytes)
                                  .arg(totals.saved),
                              2);
    return 0;
}

} // namespace kv::services
