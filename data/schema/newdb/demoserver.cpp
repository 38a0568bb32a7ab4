/*
 * Builds a server folder around a new SQLite database and records it in a registry.
 * createDemoServerFolder drives the work: it makes the sub-folders, creates the database, stores
 * settings while the connection is open, then writes the demo files, the data link and last the
 * registry values. The link's existence marks a folder as set up, so it has to come after the
 * database. setUpDemoMailAccount adds the mail part through that same connection. registerMachine
 * stands apart and writes folder paths into a registry file its caller names. The first failure is
 * returned at once, and nothing here removes what was made before it.
 */
#include "demoserver.h"

#include "demofiles.h"

#include <db/connection.h>
#include <db/datalink.h>
#include <core/atomicfile.h>
#include <registry/iniregistry.h>
#include <secrets/secretbox.h>
#include <settings/globalsettingstable.h>
#include <registry/registry.h>
#include <serverfolder/serverfolder.h>

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QFileInfo>

namespace kv::newdb {

// Parents are not listed on their own, because the caller's mkpath makes PostOfficeBoxes along
// with PostOfficeBoxes/In. The status entry comes from statusRootFolder(), so the folder made here
// and the IspRootDir value name the same place.
QStringList serverSubFolders()
{
    return {QStringLiteral("Configuration"),          QStringLiteral("Database"),
            QStringLiteral("PostOfficeBoxes/In"),     QStringLiteral("PostOfficeBoxes/Out"),
            QStringLiteral("PostOfficeBoxes/Sent"),   QStringLiteral("PostOfficeBoxes/Deleted"),
            QStringLiteral("Links"),                  QStringLiteral("JOBQUEUE"),
            QStringLiteral("Reports"),                statusRootFolder()};
}

// Needs an open connection to a database that already has its settings table. The password is two
// random 64-bit numbers written in base 36 and joined: at most 13 digits each, so up to 26
// characters from 0-9 and a-z. The same text goes to the mail server's file and, sealed, into the
// settings, so the two must change together.
Result<void> setUpDemoMailAccount(db::Connection &connection, const QString &serverFolder)
{
    const QDir root(serverFolder);
    const QString peer = root.filePath(demoMailPeerFolder());
    if (!QDir().mkpath(peer + QStringLiteral("/mailbox")))
        return makeError(QStringLiteral("The folder %1 cannot be created.").arg(peer));
    // A password of its own for the demo mailbox, never a built-in one.
    const QString password = QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                                                 QByteArray::number(QRandomGenerator::system()->generate64(), 36));
    if (auto r = writeFileAtomically(peer + QStringLiteral("/password"), password.toUtf8() + '\n'); !r)
        return r;
    QFile::setPermissions(peer + QStringLiteral("/password"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Sealing takes the server folder as well as the password. On failure the POSTOFFICE group is
    // not touched, though the password file is already there.
    auto sealed = secrets::protectSecret(serverFolder, password);
    if (!sealed)
        return sealed.failure();
    // insertInitialRows has already stored a POSTOFFICE group holding SENDMETHOD alone, so this
    // list repeats that line and carries the whole group. The ports come from the same functions
    // the header offers, which keeps the settings in step with them.
    const QStringList lines = {QStringLiteral("SENDMETHOD=POSTOFFICE"),
                               QStringLiteral("MAILSERVER=127.0.0.1:%1").arg(demoPop3Port()),
                               QStringLiteral("MAILUSER=support"),
                               QStringLiteral("MAILPASSWORD=") + *sealed,
                               QStringLiteral("DeleteMsgsFromServer=True"),
                               QStringLiteral("SmtpServer=127.0.0.1:%1").arg(demoSmtpPort()),
                               QStringLiteral("UseSmtpLogon=0"),
                               QStringLiteral("ManagedEmailAddress=support@helpdesk.example")};
    // join() puts CR LF only between the lines; the one appended afterwards ends the last line
    // too, as in the other settings groups.
    auto r = GlobalSettingsTable(connection).replaceGroupData(QStringLiteral("POSTOFFICE"),
                                                              lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (!r)
        return r.failure();
    // A first message waiting in the mailbox.
    const QByteArray message = "From: Anna Adler <anna.adler@customer.example>\r\nTo: support@helpdesk.example\r\n"
                               "Subject: Invoices print blank since this morning\r\nMessage-ID: <demo-1@customer.example>\r\n"
                               "Date: " + QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toLatin1() +
                               "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                               "Hello,\r\nsince this morning every invoice prints as a blank page.\r\nAnna\r\n";
    // The message uses CR LF throughout, and the empty line after Content-Type separates the
    // headers from the body. Its date is the time of this run, in UTC.
    return writeFileAtomically(peer + QStringLiteral("/mailbox/0001-demo.eml"), message);
}

Result<void> registerMachine(const QString &file, const QString &serverFolder, const QString &clientFolder)
{
    if (serverFolder.trimmed().isEmpty())
        return makeError(QStringLiteral("No server folder was given."));
    // Only the directory part of the file's path is made here.
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return makeError(QStringLiteral("The folder %1 cannot be created.").arg(folder));
    {
        registry::IniRegistry machine(file);
        // The path is made absolute first, so that a reader's result does not depend on the
        // directory this program was started in.
        if (auto r = writeServerFolder(machine, ServerFolder::fromStored(QFileInfo(serverFolder).absoluteFilePath())); !r)
            return r;
        // A blank client folder is no error: ClientDir is then simply not written.
        if (!clientFolder.trimmed().isEmpty()) {
            if (auto r = machine.writeString(registry::productKey(), QStringLiteral("ClientDir"),
                                             QDir::toNativeSeparators(QFileInfo(clientFolder).absoluteFilePath()));
                !r)
                return r;
        }
    }
    // Readers trust the file only while nobody but its owner can change it.
    if (!QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther))
        return makeError(QStringLiteral("The permissions of %1 cannot be set.").arg(file));
    return {};
}

Result<QString> createDemoServerFolder(const DemoServerOptions &options)
{
    if (options.folder.trimmed().isEmpty())
        return makeError(QStringLiteral("No server folder was given."));
    // Made absolute once, because this path ends up in the MainDir setting, the registry and the
    // returned link path, all of which are read later from other working directories.
    const QDir root(QFileInfo(options.folder).absoluteFilePath());
    const QString udl = root.filePath(demoUdlRelativePath());
    if (QFileInfo::exists(udl))
        return makeError(QStringLiteral("%1 already exists; the server folder is set up already.").arg(udl));
    // mkpath also succeeds for a folder that exists, so a partly made server folder can be passed
    // in again.
    for (const QString &sub : serverSubFolders()) {
        if (!root.mkpath(sub))
            return makeError(QStringLiteral("The folder %1 cannot be created.").arg(root.filePath(sub)));
    }

    db::DataLink link;
    link.provider = db::Provider::SQLite;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = options.absoluteDataSource ? QDir::toNativeSeparators(root.filePath(QStringLiteral("Database/Kelvaro.db")))
                                                 : demoDataSource();
    // The database first: a data link is only left behind for a complete database.
    auto parsed = db::parseInitString(db::buildInitString(link), QFileInfo(udl).absolutePath());
    if (!parsed)
        return parsed.failure();
    // Checked on the parsed link, whose data source is resolved against the link's folder: with
    // /srv/demo, "..\Database\Kelvaro.db" seen from /srv/demo/Configuration is
    // /srv/demo/Database/Kelvaro.db. createDatabase alone would open an existing file and refuse
    // it only if it held tables.
    if (QFileInfo::exists(parsed->dataSource))
        return makeError(QStringLiteral("%1 already exists.").arg(parsed->dataSource));
    auto created = createDatabase(*parsed, options.database);
    if (!created)
        return created.failure();
    // Screen captures and linked files go to the folder the settings name.
    if (auto r = GlobalSettingsTable(**created).addGroupStamped(
            QStringLiteral("Links"), QStringLiteral("MainDir=%1\r\n").arg(root.filePath(QStringLiteral("Links"))),
            newDatabaseProgram(), QDateTime());
        !r)
        return r.failure();
    // Has to run before the reset below, since it writes settings through the open connection.
    if (options.demoFiles) {
        if (auto r = setUpDemoMailAccount(**created, root.absolutePath()); !r)
            return r.failure();
    }
    // Gives up the connection; the remaining steps write only files and registry values.
    created->reset();
    if (options.demoFiles) {
        if (auto r = writeDemoReports(root.absolutePath()); !r)
            return r.failure();
        if (auto r = writeDemoContactPrompts(root.absolutePath()); !r)
            return r.failure();
    }

    // Writes the unparsed link, so a relative data source stays relative in the file.
    if (auto r = db::writeDataLink(udl, link); !r)
        return r.failure();
    // Comes last, so that the registry is not pointed at a folder whose database or data link
    // could not be made.
    if (options.registry) {
        if (auto r = writeServerFolder(*options.registry, ServerFolder::fromStored(root.absolutePath())); !r)
            return r.failure();
        // The status publisher's root: the installed status folder with its theme.
        if (auto r = options.registry->writeString(registry::productKey(), QStringLiteral("IspRootDir"),
                                                   root.filePath(statusRootFolder()));
            !r)
            return r.failure();
    }
    return udl;
}

} // namespace kv::newdb
