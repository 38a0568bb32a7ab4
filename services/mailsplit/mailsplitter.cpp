#include "mailsplitter.h"

#include "attachmentarchive.h"

#include <common/jobfile.h>
#include <common/postoffice.h>
#include <common/maindata.h>
#include <core/atomicfile.h>
#include <fs/cleanfilename.h>
#include <fs/fileops.h>
#include <fs/storedpath.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::services {

namespace {

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// A temporary name in the message's folder that no reader of the post office
// looks for (hidden, and with no message extension at its end).
QString temporaryPath(const QFileInfo &message, const QString &extension)
{
    return message.absolutePath() + QStringLiteral("/.") + messageBaseName(message.fileName()) + extension
        + QStringLiteral(".part");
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
    if (auto r = fs::copyFile(path, originalPath, fs::Existing::Replace); !r)
        return giveUp(r.error());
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
    frame.banner({QString::fromUtf8("þKVMAILSPLIT - Version 5.0.0.0")});

    QStringList files;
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
            for (const QString &stored : JobFile(located.value()).importedFiles())
                addFile(files, console, fs::localPathFromStored(stored));
        } else {
            files << argument;
        }
    }

    MailSplitTotals totals;
    for (const QString &file : files)
        splitMessageFile(file, console, totals);
    if (totals.count > 0)
        frame.SendToScheduler(QStringLiteral("Extracted %1 attachments containing %2 bytes saving %3 bytes")
                                  .arg(totals.count)
                                  .arg(totals.bytes)
                                  .arg(totals.saved),
                              2);
    return 0;
}

} // namespace kv::services
