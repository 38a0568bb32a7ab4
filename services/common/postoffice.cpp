/*
 * Names the mail folders and the message files in them, and moves messages along by renaming,
 * moving or copying those files. A message is known by its base name, the part before the first
 * dot, while the extension carries its state. MessageFolder looks up the source by base name and
 * extension, builds the target path from the same base name and hands both to the file functions,
 * so a message keeps its base name throughout. The free functions make base names for the
 * different origins of a message.
 */
#include "postoffice.h"

#include "datetimenumber.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cstring>

namespace kv::services {

PostOfficeFolders PostOfficeFolders::from(const PostOfficeSettings &settings, const ServerFolder &serverFolder,
                                          const QString &schedulerProgramDir, const QString &linksMainDir)
{
    PostOfficeFolders f;
    const QString &server = serverFolder.path();
    f.inbox = settings.inboxDir;
    f.out = settings.outboxDir;
    f.sent = settings.sentDir;
    f.deleted = settings.deletedDir;
    // A blank setting means the Links folder under the server folder; any other value is trimmed
    // and passed through localPath first.
    f.links = linksMainDir.trimmed().isEmpty() ? server + QStringLiteral("Links/")
                                               : fs::withTrailingSeparator(serverFolder.localPath(linksMainDir.trimmed()));
    f.mailDrop = fs::withTrailingSeparator(schedulerProgramDir) + QStringLiteral("EMail/");
    f.jobQueue = server + QStringLiteral("JOBQUEUE/");
    return f;
}

QString messageBaseName(const QString &fileName)
{
    QString name = fileName;
    // Either kind of separator ends the folder part, and a missing one counts as -1. Thus
    // C:\Out\A1.OUT.bak gives A1, and a name starting with a dot gives an empty text.
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    return name.section(QLatin1Char('.'), 0, 0);
}

QString pop3BaseName(const QDateTime &downloadTime, int serverNumber)
{
    // 17 digits of time, then the server number padded to three: server 7 adds 007. The padding
    // keeps the length at 20 up to server 999.
    return downloadTime.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
           + QStringLiteral("%1").arg(serverNumber, 3, 10, QLatin1Char('0'));
}

QString clientBaseName(const QDateTime &sendTime)
{
    const double number = toDateTimeNumber(sendTime);
    quint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(number));
    // Copies the bits of the double without converting its value; they are then written as 16 hex
    // digits. A number of 45000.5 gives 40E5F91000000000.
    std::memcpy(&bits, &number, sizeof(bits));
    return QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0')).toUpper();
}

QString escalationBaseName()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

MessageFolder::MessageFolder(QString folder, const fs::FileResolver &resolver)
    : m_folder(fs::withTrailingSeparator(folder)), m_resolver(resolver)
{
}

std::optional<QString> MessageFolder::find(const QString &baseName, const QString &extension) const
{
    // An empty name or one with a separator counts as not found, which keeps the lookup in this
    // folder and also guards changeState, moveTo and copyTo, as they call find first.
    if (baseName.isEmpty() || baseName.contains(QLatin1Char('/')) || baseName.contains(QLatin1Char('\\')))
        return std::nullopt;
    return m_resolver.find(m_folder, baseName + extension);
}

QString MessageFolder::pathFor(const QString &baseName, const QString &extension) const
{
    return m_folder + baseName + extension;
}

QStringList MessageFolder::list(const QString &extension) const
{
    QStringList files;
    QStringList entries = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Names from pop3BaseName begin with the time at a fixed width, so this order puts the
    // earliest download first.
    entries.sort(Qt::CaseSensitive);
    for (const QString &entry : entries)
        if (entry.size() > extension.size() && entry.endsWith(extension, Qt::CaseInsensitive)
            && !messageBaseName(entry).isEmpty() && entry.indexOf(QLatin1Char('.')) == entry.size() - extension.size())
            files << m_folder + entry;
    return files;
}

Result<QString> MessageFolder::changeState(const QString &baseName, const QString &from, const QString &to,
                                           fs::Existing existing) const
{
    const auto source = find(baseName, from);
    if (!source)
        return makeError(ErrorKind::NotFound, QStringLiteral("No %1%2 in %3").arg(baseName, from, m_folder));
    const QString target = pathFor(baseName, to);
    // The source is the path find returned, not one rebuilt from the base name; existing settles
    // what happens when the target is already there.
    if (auto r = fs::renameFile(*source, target, existing); !r)
        return r.failure();
    return target;
}

Result<QString> MessageFolder::moveTo(const MessageFolder &target, const QString &baseName, const QString &from,
                                      const QString &to, fs::Existing existing) const
{
    const auto source = find(baseName, from);
    if (!source)
        return makeError(ErrorKind::NotFound, QStringLiteral("No %1%2 in %3").arg(baseName, from, m_folder));
    const QString destination = target.pathFor(baseName, to);
    if (auto r = fs::moveFile(*source, destination, existing); !r)
        return r.failure();
    return destination;
}

Result<QString> MessageFolder::copyTo(const MessageFolder &target, const QString &baseName, const QString &from,
                                      const QString &to, fs::Existing existing) const
{
    const auto source = find(baseName, from);
    if (!source)
        return makeError(ErrorKind::NotFound, QStringLiteral("No %1%2 in %3").arg(baseName, from, m_folder));
    const QString destination = target.pathFor(baseName, to);
    if (auto r = fs::copyFile(*source, destination, existing); !r)
        return r.failure();
    return destination;
}

QString uniqueClientBaseName(const MessageFolder &outFolder, QDateTime sendTime)
{
    for (;;) {
        const QString name = clientBaseName(sendTime);
        bool used = false;
        // With the dot included, a longer name that merely begins with the same characters does
        // not count as used. A file with any extension, or with none, does.
        const QString prefix = name + QLatin1Char('.');
        for (const QString &entry : QDir(outFolder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (entry.startsWith(prefix, Qt::CaseInsensitive)
                || entry.compare(name, Qt::CaseInsensitive) == 0)
                used = true;
        if (!used)
            return name;
        // Changes only the local copy of the time; the folder is read again for the next name.
        // Nothing is created, so the name stays free until the caller writes a file.
        sendTime = sendTime.addMSecs(1);
    }
}

} // namespace kv::services
