/*
 * Moves an installation from an old server folder to a new one: database, linked files and mail
 * folders, plus the data links and stored paths that name them. readRegistry() has to run first,
 * because it sets both folders and opens the connection that loadConfigurationPaths() and
 * countOldLinks() read from. Those two fill the fields behind the ...Movable() questions. The
 * moves copy through copyFileChecked(), which never replaces an existing target, and leave the old
 * files in place; the old database is only renamed. Links and mail settings are then changed
 * through the new server's data link.
 */
#include "migration.h"

#include <core/atomicfile.h>
#include <db/recordset.h>
#include <fs/fileresolver.h>
#include <registry/registry.h>
#include <serverfolder/serverfolder.h>
#include <settings/globalsettingstable.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kv::migrate {

namespace {

// Reads errno, so call it straight after the failing system call, before anything else can change
// the value.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Turns backslashes into slashes so that stored Windows paths and local ones compare by prefix:
// C:\Mail\In becomes C:/Mail/In. Case is left alone; callers compare without regard to it.
QString normalised(QString path)
{
    path.replace(u'\\', u'/');
    return path;
}

// The folder's settings keys, group and name.
std::pair<QString, QString> settingOf(Folder f)
{
    switch (f) {
    case Folder::Inbox:
        return {QStringLiteral("POSTOFFICE"), QStringLiteral("Inbox")};
    case Folder::Outbox:
        return {QStringLiteral("POSTOFFICE"), QStringLiteral("Outbox")};
    case Folder::Sent:
        return {QStringLiteral("POSTOFFICE"), QStringLiteral("Sent")};
    case Folder::Deleted:
        return {QStringLiteral("POSTOFFICE"), QStringLiteral("Deleted")};
    case Folder::Linked:
        break;
    }
    // Linked breaks out of the switch to get here, so the function returns a value on every path.
    return {QStringLiteral("Links"), QStringLiteral("MainDir")};
}

// Gives the value of the first line whose name matches, ignoring case and blanks around the name.
// A missing name and an empty value both come back as an empty string, which
// loadConfigurationPaths() takes as "use the default".
QString lineValue(const QString &text, const QString &name)
{
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// Replaces the value on every line with that name, or appends a line when there is none; the other
// lines keep their order. With "Inbox=/a" and "Sent=/b", setting Inbox to /c gives "Inbox=/c" and
// "Sent=/b". Line ends all become CR LF.
QString withLine(const QString &text, const QString &name, const QString &value)
{
    // Splitting an empty text would give one empty line, and the result would then start with a
    // blank line.
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    bool set = false;
    for (QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            line = line.left(eq) + u'=' + value;
            set = true;
        }
    }
    if (!set)
        lines << name + u'=' + value;
    return lines.join(QStringLiteral("\r\n"));
}

// A data link file's text and whether it was UTF-16 (the usual form).
struct UdlText {
    QString text;
    bool utf16 = false;
};

Result<UdlText> readUdl(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // The bytes FF FE mark UTF-16. They are skipped and the rest is counted in two-byte units: a
    // file of 10 bytes holds (10 - 2) / 2 = 4 units. Without the mark the text is read as UTF-8.
    if (bytes.startsWith("\xff\xfe"))
        return UdlText{QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2), true};
    return UdlText{QString::fromUtf8(bytes), false};
}

// Writes the text back in the encoding readUdl() found, mark included, so that a changed data link
// keeps its form.
Result<void> writeUdl(const QString &path, const UdlText &udl)
{
    QByteArray bytes;
    if (udl.utf16) {
        bytes = QByteArray("\xff\xfe", 2);
        bytes.append(reinterpret_cast<const char *>(udl.text.utf16()), udl.text.size() * 2);
    } else {
        bytes = udl.text.toUtf8();
    }
    return writeFileAtomically(path, bytes);
}

// Sets "Data Source" in the init string's line, keeping every other piece in its place.
Result<void> pointDataLinkAt(const QString &path, const QString &dataSource)
{
    auto udl = readUdl(path);
    if (!udl)
        return udl.failure();
    QStringList lines = udl->text.split(QStringLiteral("\r\n"));
    bool found = false;
    for (QString &line : lines) {
        // Only the connection string line is changed; header and comment lines pass through as
        // they are.
        if (!line.startsWith(QLatin1String("Provider="), Qt::CaseInsensitive))
            continue;
        QStringList pieces = line.split(u';');
        bool set = false;
        for (QString &piece : pieces) {
            // The part before the first "=" is the piece's name, and it is put back with its own
            // spelling. "Provider=P;data source=/a;Mode=Read" becomes "Provider=P;data
            // source=/b;Mode=Read". A string without the piece gets it at the end.
            if (piece.section(u'=', 0, 0).trimmed().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0) {
                piece = piece.section(u'=', 0, 0) + u'=' + dataSource;
                set = true;
            }
        }
        if (!set)
            pieces << QStringLiteral("Data Source=") + dataSource;
        line = pieces.join(u';');
        found = true;
    }
    // Returns before writing, so a file without a connection string stays untouched.
    if (!found)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("%1 holds no connection string.").arg(path));
    udl->text = lines.join(QStringLiteral("\r\n"));
    return writeUdl(path, *udl);
}

Result<QByteArray> hashFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData() reads the device to its end and returns false if it can't, so a partly read file
    // never yields a hash.
    if (!hash.addData(&file))
        return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return hash.result();
}

} // namespace

// Asks whether another process holds a lock on any part of the file, without taking one. A file
// that can't be opened counts as not in use; copyFileChecked() then reports the failure when it
// opens the file itself.
bool fileInUse(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    // A write lock conflicts with read locks too, so the probe also finds processes that only
    // read. F_GETLK sets l_type to F_UNLCK when nothing stands in the way.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0; // the whole file and beyond (databases lock bytes past its end)
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Copies into a temporary file beside the target, forces it to disk, gives it the final name and
// then compares the source's hash with that of the bytes written. The target's name therefore
// appears only on a fully written file. On an early return the temporary file removes itself.
Result<void> copyFileChecked(const QString &from, const QString &to)
{
    if (fileInUse(from))
        return makeError(ErrorKind::Conflict, migratetexts::inUse().arg(from));
    // exists() follows links and is false for a symbolic link that points nowhere, hence the
    // second test.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return makeError(ErrorKind::Conflict, QStringLiteral("%1: %2").arg(to, migratetexts::fileExists()));
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(from, source.errorString()));
    // Must be in the target's own folder: link() can't give a file a name on another file system.
    QTemporaryFile temporary(QFileInfo(to).absolutePath() + QStringLiteral("/.kvmigrate-XXXXXX"));
    if (!temporary.open())
        return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(to, temporary.errorString()));
    QCryptographicHash written(QCryptographicHash::Sha256);
    for (;;) {
        const QByteArray chunk = source.read(1 << 20);
        // An empty chunk means either the end or a read error; the check of source.error() after
        // the loop tells them apart.
        if (chunk.isEmpty())
            break;
        written.addData(chunk);
        if (temporary.write(chunk) != chunk.size())
            return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(to, temporary.errorString()));
    }
    if (source.error() != QFile::NoError)
        return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(from, source.errorString()));
    // flush() first hands Qt's buffer to the system, because fsync() only covers data the system
    // already has.
    if (!temporary.flush() || ::fsync(temporary.handle()) != 0)
        return makeError(ErrorKind::Io, QStringLiteral("%1: %2").arg(to, systemError()));
    temporary.setPermissions(source.permissions());
    // link() gives the file its name only when no file has it: an existing
    // target is never overwritten, even one that appeared meanwhile.
    if (::link(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(to).constData()) != 0) {
        // Kept at once, since the calls that build the message may change errno.
        const int code = errno;
        return makeError(ErrorKind::Conflict,
                         QStringLiteral("%1: %2").arg(to, code == EEXIST ? migratetexts::fileExists() : QString::fromLocal8Bit(std::strerror(code))));
    }
    // The source must still be what was copied.
    auto again = hashFile(from);
    // A source that can't be read again is treated like a changed one: the copy goes.
    if (!again || *again != written.result()) {
        QFile::remove(to);
        return makeError(ErrorKind::Conflict, QStringLiteral("%1 changed while it was copied; the copy was removed.").arg(from));
    }
    return {};
}

QString replacePrefix(const QString &path, const QString &oldPrefix, const QString &newPrefix)
{
    const QString p = normalised(path);
    QString prefix = normalised(oldPrefix);
    // The closing slash keeps C:/Old from matching C:/Older/a.doc.
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    if (!p.startsWith(prefix, Qt::CaseInsensitive))
        return path;
    QString target = normalised(newPrefix);
    if (!target.endsWith(u'/'))
        target += u'/';
    return target + p.mid(prefix.size());
}

TData::TData(registry::Registry &registry, Clock clock) : m_registry(registry), m_clock(std::move(clock)) {}

// The path found on disk wins; otherwise a path in the usual spelling is built, so callers get a
// name to test or to show in an error. The folder must end in a slash, as the name is simply
// appended.
QString TData::oldDataLink() const
{
    return fs::defaultFileResolver().find(m_oldDir, QStringLiteral("configuration/kvconfig4.udl")).value_or(m_oldDir + QStringLiteral("Configuration/KvConfig4.udl"));
}

QString TData::newDataLink() const
{
    return fs::defaultFileResolver().find(m_newDir, QStringLiteral("configuration/kvconfig.udl")).value_or(m_newDir + QStringLiteral("Configuration/KvConfig.udl"));
}

// Stored paths are as the old server's clients saw them; its registry entry maps them to local
// ones. Without such an entry only the slashes change.
QString TData::localOld(const QString &stored) const
{
    auto old = ServerFolder::fromRegistry(m_registry, migratetexts::oldKey());
    return old ? old->localPath(stored) : normalised(stored);
}

// A missing old server is no error: m_oldDir stays empty and the ...Movable() questions then
// answer no. A missing new server is one.
Result<void> TData::readRegistry()
{
    m_started = now();
    auto old = ServerFolder::fromRegistry(m_registry, migratetexts::oldKey());
    m_oldDir = old ? old->path() : QString();
    auto fresh = ServerFolder::fromRegistry(m_registry, migratetexts::newKey());
    if (!fresh)
        return fresh.failure();
    m_newDir = fresh->path();
    std::optional<Result<std::shared_ptr<db::Connection>>> opened;
    if (!m_oldDir.isEmpty() && QFileInfo(oldDataLink()).isFile())
        opened = db::Connection::openUdl(oldDataLink());
    // The new server's database is used for the analysis when the old data link is absent or won't
    // open.
    if (!opened || !*opened)
        opened = db::Connection::openUdl(newDataLink());
    if (!*opened)
        return opened->failure();
    m_analysis = **opened;
    return {};
}

// Needs the connection from readRegistry(), and so must run before copyDatabase() drops it. A
// missing settings group reads as empty text, which leads to the default folders.
Result<void> TData::loadConfigurationPaths()
{
    auto group = [this](const QString &key) -> Result<QString> {
        auto value = GlobalSettingsTable(*m_analysis).groupData(key);
        if (!value)
            return value.failure();
        return value->value_or(QString());
    };
    auto postOffice = group(QStringLiteral("POSTOFFICE"));
    if (!postOffice)
        return postOffice.failure();
    auto links = group(QStringLiteral("Links"));
    if (!links)
        return links.failure();
    m_sendMethod = lineValue(*postOffice, QStringLiteral("SENDMETHOD"));
    const QString names[] = {QStringLiteral("INBOX"), QStringLiteral("OUTBOX"), QStringLiteral("SENT"), QStringLiteral("DELETED")};
    const QString defaults[] = {QStringLiteral("PostOfficeBoxes/In/"), QStringLiteral("PostOfficeBoxes/Out/"),
                                QStringLiteral("PostOfficeBoxes/Sent/"), QStringLiteral("PostOfficeBoxes/Deleted/")};
    // The index doubles as the Folder value, so names and defaults must keep the order Inbox,
    // Outbox, Sent, Deleted of that enum.
    for (int i = 0; i < 4; ++i) {
        const QString value = lineValue(*postOffice, names[i]);
        m_folders[i] = value.isEmpty() ? (m_oldDir.isEmpty() ? QString() : m_oldDir + defaults[i]) : localOld(value);
    }
    const QString linked = lineValue(*links, QStringLiteral("MainDir"));
    m_folders[int(Folder::Linked)] = linked.isEmpty() ? (m_oldDir.isEmpty() ? QString() : m_oldDir + QStringLiteral("Links/")) : localOld(linked);
    return {};
}

Result<int> TData::countOldLinks()
{
    // Reset first, so that linksMovable() answers no if the query fails.
    m_oldLinks = 0;
    if (m_oldDir.isEmpty())
        return 0;
    auto rows = m_analysis->query(QStringLiteral("SELECT LINKFILENAME FROM LINKS"));
    if (!rows)
        return rows.failure();
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
        if (normalised(localOld((*rows)->value(0).toString())).startsWith(m_oldDir, Qt::CaseInsensitive))
            ++m_oldLinks;
    return m_oldLinks;
}

// An existing kelvaro5.mdb in the new folder rules the move out, as copyDatabase() would refuse
// that target.
bool TData::databaseMovable() const
{
    return !m_oldDir.isEmpty() && m_oldDir != m_newDir && !fs::defaultFileResolver().find(m_newDir, QStringLiteral("kelvaro5.mdb")) &&
           fs::defaultFileResolver().find(m_oldDir, QStringLiteral("kelvaro4.mdb"));
}

bool TData::linksMovable() const { return !m_oldDir.isEmpty() && m_oldDir != m_newDir && m_oldLinks > 0; }

bool TData::folderUnderOld(Folder f) const
{
    const QString path = m_folders[int(f)];
    // The added slash lets the old folder itself count as lying under m_oldDir, which ends in one.
    return !m_oldDir.isEmpty() && !path.isEmpty() && (normalised(path) + u'/').startsWith(m_oldDir, Qt::CaseInsensitive);
}

bool TData::emailMovable() const
{
    if (m_oldDir.isEmpty() || m_oldDir == m_newDir || m_sendMethod.compare(QLatin1String("POSTOFFICE"), Qt::CaseInsensitive) != 0)
        return false;
    for (Folder f : {Folder::Inbox, Folder::Outbox, Folder::Sent, Folder::Deleted, Folder::Linked})
        if (folderUnderOld(f))
            return true;
    return false;
}

// Uses the start time while there is one, so repeated calls in one run give the same name even
// when the minute changes in between.
QString TData::renamedDatabaseName() const
{
    return QStringLiteral("kelvaro4_") + (m_started.isValid() ? m_started : now()).toString(QStringLiteral("yyyyMMddHHmm")) +
           QStringLiteral(".mdb");
}

Result<void> TData::copyDatabase()
{
    const auto from = fs::defaultFileResolver().find(m_oldDir, QStringLiteral("kelvaro4.mdb"));
    if (!from)
        return makeError(ErrorKind::NotFound, QStringLiteral("%1kelvaro4.mdb: No such file or directory").arg(m_oldDir));
    // The analysis may still hold the old database open.
    m_analysis.reset();
    return copyFileChecked(*from, m_newDir + QStringLiteral("kelvaro5.mdb"));
}

Result<void> TData::renameOldDatabase()
{
    const auto from = fs::defaultFileResolver().find(m_oldDir, QStringLiteral("kelvaro4.mdb"));
    if (!from)
        return makeError(ErrorKind::NotFound, QStringLiteral("%1kelvaro4.mdb: No such file or directory").arg(m_oldDir));
    if (fileInUse(*from))
        return makeError(ErrorKind::Conflict, migratetexts::inUse().arg(*from));
    const QString to = m_oldDir + renamedDatabaseName();
    // A second name first (refused when the name is taken), then the old one goes.
    if (::link(QFile::encodeName(*from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int code = errno;
        return makeError(ErrorKind::Conflict, QStringLiteral("Unable to rename %1 to %2: %3")
                                                  .arg(*from, to, code == EEXIST ? migratetexts::fileExists() : QString::fromLocal8Bit(std::strerror(code))));
    }
    // If the old name can't be removed, the new one is taken away again, so the database keeps
    // just its first name. The error text is fetched before that second unlink() can change errno.
    if (::unlink(QFile::encodeName(*from).constData()) != 0) {
        const QString why = systemError();
        ::unlink(QFile::encodeName(to).constData());
        return makeError(ErrorKind::Io, QStringLiteral("Unable to rename %1 to %2: %3").arg(*from, to, why));
    }
    return {};
}

// The server's data link comes first, as qnkv5.udl gets its full text. Programs/KvClient.udl keeps
// its own settings and only has its data source changed. Client files that aren't there are
// skipped, and qnkv4.udl is deleted last, once the others are written.
Result<void> TData::updateConnectionStrings()
{
    const QString dataSource = QDir::toNativeSeparators(m_newDir + QStringLiteral("kelvaro5.mdb"));
    const QString link = newDataLink();
    if (auto pointed = pointDataLinkAt(link, dataSource); !pointed)
        return pointed;
    auto updated = readUdl(link);
    if (!updated)
        return updated.failure();
    // The client's copies of the data link.
    if (auto client = fs::defaultFileResolver().find(m_newDir, QStringLiteral("qnkv5.udl")))
        if (auto copied = writeUdl(*client, *updated); !copied)
            return copied;
    if (auto client = fs::defaultFileResolver().find(m_newDir, QStringLiteral("Programs/KvClient.udl")))
        if (auto pointed = pointDataLinkAt(*client, dataSource); !pointed)
            return pointed;
    if (auto old = fs::defaultFileResolver().find(m_newDir, QStringLiteral("qnkv4.udl")))
        if (!QFile::remove(*old))
            return makeError(ErrorKind::Io, QStringLiteral("Unable to delete %1.").arg(*old));
    return {};
}

// Follows the new server's data link. When the database moves too, updateConnectionStrings() has
// to run before moveLinks() and moveFolder(), or they change whichever database the link still
// names.
Result<std::shared_ptr<db::Connection>> TData::openNew() const { return db::Connection::openUdl(newDataLink()); }

// Progress is reported before each row, skipped ones included, and once at the end with id 0:
// three rows give done 0, 1, 2 and then 3 of 3. The result counts only the rows changed. An error
// stops the run, with the earlier rows already updated.
Result<int> TData::moveLinks(const std::function<void(qint64, int, int)> &progress)
{
    auto connection = openNew();
    if (!connection)
        return connection.failure();
    auto rows = (*connection)->query(QStringLiteral("SELECT LINKS_ID, LINKFILENAME FROM LINKS ORDER BY LINKS_ID"));
    if (!rows)
        return rows.failure();
    int moved = 0;
    int done = 0;
    const int total = (*rows)->rowCount();
    for ((*rows)->first(); !(*rows)->eof(); (*rows)->next(), ++done) {
        const qint64 id = (*rows)->value(0).toLongLong();
        if (progress)
            progress(id, done, total);
        const QString local = normalised(localOld((*rows)->value(1).toString()));
        if (!local.startsWith(m_oldDir, Qt::CaseInsensitive))
            continue;
        const QString target = replacePrefix(local, m_oldDir, m_newDir);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return makeError(ErrorKind::Io, QStringLiteral("Unable to create the folder %1.").arg(QFileInfo(target).absolutePath()));
        // A link whose file is gone still gets its new path. Otherwise the copy comes before the
        // update, so the row never names a copy that failed.
        if (QFileInfo(local).isFile())
            if (auto copied = copyFileChecked(local, target); !copied)
                return copied.failure();
        auto stored = (*connection)->execute(QStringLiteral("UPDATE LINKS SET LINKFILENAME = :name WHERE LINKS_ID = :id"),
                                            {{QStringLiteral(":name"), target}, {QStringLiteral(":id"), id}});
        if (!stored)
            return stored.failure();
        ++moved;
    }
    if (progress)
        progress(0, total, total);
    return moved;
}

Result<void> TData::writeSetting(const QString &group, const QString &name, const QString &value)
{
    auto connection = openNew();
    if (!connection)
        return connection.failure();
    GlobalSettingsTable table(**connection);
    auto text = table.groupData(group);
    if (!text)
        return text.failure();
    // No such group yet: it is created with this one line. An existing group keeps its other lines
    // through withLine().
    if (!*text) {
        auto added = table.addGroup(group, name + u'=' + value);
        if (!added)
            return added.failure();
        return {};
    }
    auto changed = table.replaceGroupData(group, withLine(**text, name, value));
    if (!changed)
        return changed.failure();
    return {};
}

// A folder outside the old server is left alone and counts as success. Only the files directly in
// the folder are copied, not subfolders.
Result<void> TData::moveFolder(Folder f)
{
    if (!folderUnderOld(f))
        return {};
    const QString from = normalised(m_folders[int(f)]);
    const QString target = replacePrefix(from, m_oldDir, m_newDir);
    // Reached when the folder is the old server folder itself, given without its closing slash:
    // folderUnderOld() accepts it, but replacePrefix() finds no prefix and returns it unchanged.
    if (target.isEmpty() || target == from)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No new folder for %1.").arg(from));
    if (!QDir().mkpath(target))
        return makeError(ErrorKind::Io, QStringLiteral("Unable to create the folder %1.").arg(target));
    const QDir source(from);
    for (const QFileInfo &file : source.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (auto copied = copyFileChecked(file.absoluteFilePath(), QDir(target).filePath(file.fileName())); !copied)
            return copied;
    const auto [group, name] = settingOf(f);
    // Written only after all files are copied, so after a failed copy the setting still names the
    // old folder.
    if (auto written = writeSetting(group, name, target.endsWith(u'/') ? target : target + u'/'); !written)
        return written;
    m_folders[int(f)] = target;
    return {};
}

Result<void> TData::markMoved(const QString &computer, const QString &user)
{
    // The time is that of this call, not m_started. The text goes under the old server's key and
    // ends like "on PC7 by anna".
    return m_registry.writeString(migratetexts::oldKey(), QStringLiteral("Moved"),
                                  now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" on ") + computer +
                                      QStringLiteral(" by ") + user);
}

} // namespace kv::migrate
