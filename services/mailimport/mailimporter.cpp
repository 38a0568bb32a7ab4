#include "mailimporter.h"

#include "inboxrow.h"

#include <common/jobfile.h>
#include <common/postoffice.h>
#include <common/schedulernotices.h>
#include <db/connection.h>
#include <fs/fileops.h>
#include <fs/storedpath.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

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

bool listed(const QStringList &files, const QString &path)
{
    for (const QString &f : files)
        if (f.compare(path, Qt::CaseInsensitive) == 0)
            return true;
    return false;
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

    const MessageFolder dropFolder(drop);
    const MessageFolder inboxFolder(inbox);
    QStringList alreadyListed = job.importedFiles();
    for (const QString &dropPath : dropFolder.list(ext::Downloaded)) {
        const QFileInfo info(dropPath);
        if (!info.isFile())
            continue;
        ++counter;
        const QString base = messageBaseName(info.fileName());
        const QString inboxName = base + ext::Received;
        const QString inboxPath = inboxFolder.pathFor(base, ext::Received);
        QString line = QStringLiteral("  Processing %1   [COPY]").arg(info.fileName());
        const QDateTime received = info.lastModified().toLocalTime();
        if (auto copied = fs::copyFile(dropPath, inboxPath, fs::Existing::Replace); !copied) {
            // The drop file stays for the next run; nothing refers to a copy
            // that is not there.
            console.writeLine(line + QStringLiteral(" [COPY FAILED] ") + copied.error(), ConsoleColour::Green);
            continue;
        }
        line += QStringLiteral(" [LOAD] [DECODE]");
        auto parsed = mime::MimeMessage::parseFile(dropPath);
        mime::MimeMessage message = parsed ? std::move(parsed.value()) : mime::MimeMessage();
        console.writeLine(line + QStringLiteral(" [DECODED]"), ConsoleColour::Green);

        const InboxRow row = inboxRowFor(message, inboxName, received);
        console.writeLine(QStringLiteral("  EMAILMESSAGE:  ") + info.fileName());
        console.writeLine(QStringLiteral("  ATTACHMENTS:   ") + (row.attachments ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
        const auto to = message.to();
        if (to.isEmpty())
            console.writeLine(QStringLiteral("  EMAILTO:       "));
        for (int i = 0; i < to.size(); ++i)
            console.writeLine((i == 0 ? QStringLiteral("  EMAILTO:       ") : QStringLiteral("                 "))
                              + to[i].toString().trimmed());
        console.writeLine(QStringLiteral("  EMAILFROM:     ") + row.emailFrom);
        console.writeLine(QStringLiteral("  DATERECEIVED:  ") + QLocale::system().toString(received, QLocale::ShortFormat));
        console.writeLine(QStringLiteral("  SUBJECT:       ") + row.subject);

        if (auto written = writeInboxRow(*env.database, row); !written) {
            // A database failure ends the run; the drop file stays and the
            // next run updates the row of the same file name.
            console.writeLine(written.error());
            return 1;
        }
        const QString listedPath = inbox + inboxName;
        if (!listed(alreadyListed, listedPath)) {
            if (auto added = job.addImportedFile(listedPath); !added) {
                console.writeLine(added.error());
                return 1;
            }
            alreadyListed << listedPath;
        }
        QFile::remove(dropPath);
    }
    (void)job.ini().writeInteger(importedSection, countKey, job.ini().readInteger(importedSection, countKey, 0));
    return finish();
}

} // namespace kv::services
