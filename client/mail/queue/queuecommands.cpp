/*
 * Carries out the mail commands by keeping message files, their companion files and the database
 * rows in step. File names coming from a listing or a row are resolved to real paths inside one
 * folder before anything is touched. Received messages are guarded by a user mark in their row and
 * Outbox edits by a lock file. Moving a received message writes a note first, then moves files,
 * then deletes the row, and removes the note last; the recovery method reads the same notes and
 * depends on that order.
 */
#include "queuecommands.h"

#include <db/connection.h>
#include <filelock/netfilelock.h>
#include <fs/fileops.h>
#include <mime/mailaddress.h>
#include <mime/mimemessage.h>
#include <prompter/prompter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace kv::mail {

namespace {

// Appended to the whole file name, not swapped for its extension, so "a.KVE" gives "a.KVE.MOVING".
// Recovery can cut it off again to get the exact message name, and the listings, which go by the
// ending, pass the note over.
const QString kJournal = QStringLiteral(".MOVING");

// The existing file of `name` in `folder`, any letter case; empty when none.
QString findIn(const QString &folder, const QString &name)
{
    // Only a bare file name is accepted. A separator or a dot name would let the result point
    // outside the folder, and callers go on to move or delete what is returned.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return {};
    // Plain concatenation, so `folder` must already end with a separator. The exact name is tried
    // first, which spares a directory scan and decides between two names that differ only in case.
    const QString exact = folder + name;
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    return {};
}

QString withExtension(const QString &fileName, const QString &extension)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is replaced: "a.b.KVF" with ".LOG" gives "a.b.LOG". A dot in first
    // place counts as part of the name, so ".KVE" with ".LOG" gives ".KVE.LOG" instead of an empty
    // base name.
    return (dot > 0 ? fileName.left(dot) : fileName) + extension;
}

// Moves `from` to `to`, replacing an older file of that name.
Result<void> moveReplacing(const QString &from, const QString &to)
{
    return fs::renameFile(from, to, fs::Existing::Replace);
}

Result<void> writeText(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the previous content whole. Both the move notes and the edited messages rely on this.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Error{QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()), ErrorKind::Io};
    return {};
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    // An unreadable file gives the same empty list as an empty one, so callers cannot tell the two
    // apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line).trimmed();
        if (!l.isEmpty())
            lines << l;
    }
    return lines;
}

} // namespace

QStringList commaTextEntries(const QString &text)
{
    QStringList entries;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            // Inside quotes a doubled quote stands for one literal quote, and the extra step over
            // the second keeps it from ending the quoted part. The text "a ""b""" within outer
            // quotes thus yields a "b" as one entry.
            if (quoted && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                current += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            entries << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // The last entry has no comma after it and is added here. Empty ones are dropped afterwards,
    // so "a,,b," gives two entries. With an unclosed quote, the rest of the text, commas included,
    // ends up in this entry.
    entries << current.trimmed();
    entries.removeAll(QString());
    return entries;
}

QString toCommaText(const QStringList &entries)
{
    QStringList out;
    for (QString e : entries) {
        // These are the characters that would make commaTextEntries split or alter the entry when
        // reading it back. Doe, Ann becomes one quoted entry rather than two.
        if (e.contains(QLatin1Char(' ')) || e.contains(QLatin1Char(',')) || e.contains(QLatin1Char('"')))
            e = QLatin1Char('"') + e.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        out << e;
    }
    return out.join(QLatin1Char(','));
}

EmailQueueCommands::EmailQueueCommands(QueueCommandServices services) : m_services(std::move(services))
{
    // The methods use both pointers without testing them again, so a missing one is refused here.
    // The callbacks are optional and are tested where they are called.
    if (!m_services.connection || !m_services.prompter)
        throw kv::Exception(QStringLiteral("The E-mail commands need a database connection and a prompter."));
}

QString EmailQueueCommands::operIdOf(int usersId) const
{
    auto rs = m_services.connection->query(QStringLiteral("SELECT OperID FROM Users WHERE Users_ID = :Users_ID"),
                                           {{QStringLiteral(":Users_ID"), usersId}});
    // A failed query and an unknown user both fall back to the number, so a message about who
    // holds an e-mail can still be shown.
    if (!rs || (*rs)->isEmpty())
        return QString::number(usersId);
    return (*rs)->value(0).toString();
}

QString EmailQueueCommands::inboxFile(const QString &name) const
{
    // The In folder comes first: when both folders hold the name, its copy is the one opened or
    // moved.
    QString file = findIn(m_services.folders.inbox, name);
    if (file.isEmpty())
        file = findIn(m_services.folders.out, name);
    return file;
}

// Looks up the row, finds the file, takes the user mark, shows the message and gives the mark
// back. A message that is gone or held by someone else is reported through the prompter and counts
// as success; the failures returned are database errors and a missing file.
Result<void> EmailQueueCommands::OpenInbox(int inboxId)
{
    auto &db = *m_services.connection;
    auto rs = db.query(QStringLiteral("SELECT EMAILMESSAGE, FLAG, USERLOCKED FROM EMAILINBOX WHERE EMAILINBOX_ID = :id"),
                       {{QStringLiteral(":id"), inboxId}});
    if (!rs)
        return rs.failure();
    if ((*rs)->isEmpty()) {
        m_services.prompter->information(QStringLiteral("Information"),
                                         QStringLiteral("Unable to open this e-mail\r\nPlease refresh the e-mail queue as it may no "
                                                        "longer exist in the database"));
        return {};
    }
    const QString name = (*rs)->value(0).toString();
    const int flag = (*rs)->value(1).toInt();
    const int holder = (*rs)->value(2).toInt();
    // This early test only serves a quick answer, as another workstation can still take the mark
    // after the read. The user's own mark passes, so a message left marked by the same user can be
    // opened again.
    if (holder > 0 && holder != m_services.usersId) {
        m_services.prompter->information(QStringLiteral("Information"), QStringLiteral("%1 has this e-mail open").arg(operIdOf(holder)));
        return {};
    }
    // The file is looked for before the mark is taken, so a missing file leaves the row unmarked
    // and still unread. The update that follows clears bit 0 and keeps the colour: 0x0301 is
    // stored as 0x0300.
    const QString file = inboxFile(name);
    if (file.isEmpty())
        return Error{QStringLiteral("Unable to locate %1 in E-Mail inbox.").arg(name), ErrorKind::NotFound};
    // Taken with one conditional statement: of two workstations opening the
    // message at once, only one marks it.
    auto taken = db.execute(QStringLiteral("UPDATE EMAILINBOX SET USERLOCKED = :me, FLAG = :flag WHERE EMAILINBOX_ID = :id "
                                           "AND (USERLOCKED IS NULL OR USERLOCKED <= 0 OR USERLOCKED = :me2)"),
                            {{QStringLiteral(":me"), m_services.usersId},
                             {QStringLiteral(":flag"), flag & ~1},
                             {QStringLiteral(":id"), inboxId},
                             {QStringLiteral(":me2"), m_services.usersId}});
    if (!taken)
        return taken.failure();
    // No row changed, so the condition did not hold any more. The holder is read again because the
    // value from the first query is older than that change.
    if (*taken == 0) {
        auto again = db.query(QStringLiteral("SELECT USERLOCKED FROM EMAILINBOX WHERE EMAILINBOX_ID = :id"), {{QStringLiteral(":id"), inboxId}});
        const int other = again && !(*again)->isEmpty() ? (*again)->value(0).toInt() : 0;
        m_services.prompter->information(QStringLiteral("Information"), QStringLiteral("%1 has this e-mail open").arg(operIdOf(other)));
        return {};
    }
    // Runs after the mark is set and before the viewer opens, so the listing already shows the
    // message as read and held while the user looks at it.
    if (m_services.relist)
        m_services.relist();
    bool left = false;
    if (m_services.viewInbox) {
        // Without this release an exception from the viewer would leave the message marked as
        // open. The exception itself still reaches the caller.
        try {
            left = m_services.viewInbox(file, inboxId);
        } catch (...) {
            (void)db.execute(QStringLiteral("UPDATE EMAILINBOX SET USERLOCKED = 0 WHERE EMAILINBOX_ID = :id AND USERLOCKED = :me"),
                             {{QStringLiteral(":id"), inboxId}, {QStringLiteral(":me"), m_services.usersId}});
            throw;
        }
    }
    // When the message left the inbox there is no mark to give back. The condition on the user's
    // own number keeps this from clearing a mark that somebody else holds by now.
    if (!left) {
        auto released = db.execute(QStringLiteral("UPDATE EMAILINBOX SET USERLOCKED = 0 WHERE EMAILINBOX_ID = :id AND USERLOCKED = :me"),
                                   {{QStringLiteral(":id"), inboxId}, {QStringLiteral(":me"), m_services.usersId}});
        if (!released)
            return released.failure();
    }
    return {};
}

Result<void> EmailQueueCommands::OpenFile(MailFolder folder, const QString &fileName)
{
    const QString file = findIn(m_services.folders.folder(folder), fileName);
    if (file.isEmpty()) {
        m_services.prompter->information(QStringLiteral("Information"), QStringLiteral("Unable to locate %1 in E-Mail inbox.").arg(fileName));
        return {};
    }
    if (m_services.viewFile)
        m_services.viewFile(folder, file);
    return {};
}

Result<void> EmailQueueCommands::moveReceived(int inboxId, const QString &fileName, const QString &target, bool keepOrig)
{
    const QString source = inboxFile(fileName);
    // A missing message file does not stop the command: nothing is moved, but the row is still
    // deleted. The In folder then stands in as the source so that the note is complete.
    const QString sourceFolder = source.isEmpty() ? m_services.folders.inbox : QFileInfo(source).absolutePath() + QLatin1Char('/');
    const QString name = source.isEmpty() ? fileName : QFileInfo(source).fileName();
    // The note first: from here on a crash leaves enough to finish the move.
    const QString journal = m_services.folders.inbox + name + kJournal;
    // The note has three lines: row id, target folder and source folder. The source is recorded
    // because the message may come from the Out folder, although notes are kept in the In folder.
    // If the note cannot be written, nothing is moved.
    if (auto noted = writeText(journal, QStringLiteral("%1\n%2\n%3\n").arg(inboxId).arg(target, sourceFolder).toUtf8()); !noted)
        return noted;
    if (!source.isEmpty()) {
        // `target` is joined directly to the name and so must end with a separator. A failure here
        // or at the ".ATT" file returns with the note still in place, which lets
        // finishInterruptedMoves settle the row later.
        if (auto moved = moveReplacing(source, target + name); !moved)
            return moved;
        const QString att = findIn(sourceFolder, withExtension(name, QStringLiteral(".ATT")));
        if (!att.isEmpty())
            if (auto moved = moveReplacing(att, target + QFileInfo(att).fileName()); !moved)
                return moved;
        const QString orig = findIn(sourceFolder, withExtension(name, QStringLiteral(".ORIG")));
        if (!orig.isEmpty()) {
            // Neither outcome for the ".ORIG" copy is checked, so trouble with it does not keep
            // the row from being deleted.
            if (keepOrig)
                (void)moveReplacing(orig, target + QFileInfo(orig).fileName());
            else
                QFile::remove(orig);
        }
    }
    if (m_services.afterMove)
        m_services.afterMove();
    // The row goes only after the files have moved. In the reverse order a crash in between would
    // leave a file in the inbox with no row pointing to it.
    auto deleted = m_services.connection->execute(QStringLiteral("DELETE FROM EMAILINBOX WHERE EMAILINBOX_ID = :id"),
                                                  {{QStringLiteral(":id"), inboxId}});
    if (!deleted)
        return deleted.failure();
    // Removed last, since up to this point it is the record that the row still has to go. A failed
    // delete returns before this line and keeps it.
    QFile::remove(journal);
    return {};
}

Result<int> EmailQueueCommands::finishInterruptedMoves()
{
    // Counts the notes dealt with, including those where nothing had moved and only the note was
    // dropped.
    int finished = 0;
    const QStringList notes = QDir(m_services.folders.inbox).entryList({QStringLiteral("*") + kJournal}, QDir::Files | QDir::Hidden);
    for (const QString &note : notes) {
        const QString path = m_services.folders.inbox + note;
        const QStringList lines = readLines(path);
        const QString name = note.left(note.size() - kJournal.size());
        // value() gives an empty text for a line that is absent, so an empty note yields id 0 and
        // no target. It then fails the test below and is removed without touching the database.
        const int id = lines.value(0).toInt();
        const QString target = lines.value(1);
        const QString sourceFolder = lines.value(2, m_services.folders.inbox);
        // Both places are checked because the target may hold an older file of the same name. Only
        // a message gone from its source and present in the target counts as moved; if it is still
        // in the source, its row must stay.
        const bool stillThere = !findIn(sourceFolder, name).isEmpty();
        const bool moved = !target.isEmpty() && !findIn(target, name).isEmpty();
        if (!stillThere && moved && id > 0) {
            // The file arrived; its row goes as the move meant.
            auto deleted = m_services.connection->execute(QStringLiteral("DELETE FROM EMAILINBOX WHERE EMAILINBOX_ID = :id"),
                                                          {{QStringLiteral(":id"), id}});
            // Returning here keeps the note, so a later run tries the same row again. Notes
            // further down the list wait for that run too.
            if (!deleted)
                return deleted.failure();
            // A store the move had not reached yet follows its message.
            const QString att = findIn(sourceFolder, withExtension(name, QStringLiteral(".ATT")));
            if (!att.isEmpty())
                (void)moveReplacing(att, target + QFileInfo(att).fileName());
        }
        // Otherwise nothing had moved: the message stays received.
        QFile::remove(path);
        ++finished;
    }
    return finished;
}

Result<bool> EmailQueueCommands::DeleteInbox(const QList<int> &inboxIds)
{
    if (inboxIds.isEmpty())
        return false;
    if (!m_services.prompter->confirm(QStringLiteral("Confirm"), QStringLiteral("Are you sure you wish to delete the selected messages?")))
        return false;
    auto &db = *m_services.connection;
    for (int id : inboxIds) {
        auto rs = db.query(QStringLiteral("SELECT EMAILMESSAGE, USERLOCKED FROM EMAILINBOX WHERE EMAILINBOX_ID = :id"),
                           {{QStringLiteral(":id"), id}});
        if (!rs)
            return rs.failure();
        // The row is already gone, for example deleted from another workstation, so there is
        // nothing left to do for this id.
        if ((*rs)->isEmpty())
            continue;
        const QString name = (*rs)->value(0).toString();
        const int holder = (*rs)->value(1).toInt();
        // Unlike OpenInbox, this also refuses a message marked by the current user, as it may be
        // open in a viewer. The rest of the selection is still handled.
        if (holder >= 1) {
            // Someone has it open: its files and its row stay.
            m_services.prompter->information(QStringLiteral("Information"), QStringLiteral("%1 has this e-mail open").arg(operIdOf(holder)));
            continue;
        }
        auto moved = moveReceived(id, name, m_services.folders.deleted, true);
        if (!moved) {
            const int code = errno;
            const auto answer = m_services.prompter->message(
                prompt::Kind::Error, QStringLiteral("Error"),
                QStringLiteral("Unable to delete this e-mail file\r\nError Code %1\r\nError Message: %2\r\nWould you like to delete the "
                               "e-mail record from the e-mail queue?")
                    .arg(code)
                    .arg(moved.error()),
                prompt::Buttons::YesNo);
            // Any answer but Yes ends the whole run: messages deleted before this one stay deleted
            // and the later ones are not touched.
            if (answer != prompt::Answer::Yes)
                return false;
            QFile::remove(m_services.folders.inbox + name + kJournal);
            auto deleted = db.execute(QStringLiteral("DELETE FROM EMAILINBOX WHERE EMAILINBOX_ID = :id"), {{QStringLiteral(":id"), id}});
            if (!deleted)
                return deleted.failure();
        }
    }
    return true;
}

Result<bool> EmailQueueCommands::DeleteFiles(MailFolder folder, const QStringList &fileNames, const QList<int> &sentIds)
{
    if (fileNames.isEmpty())
        return false;
    if (!m_services.prompter->confirm(QStringLiteral("Confirm"), QStringLiteral("Are you sure you wish to delete the selected messages?")))
        return false;
    const QString from = m_services.folders.folder(folder);
    // An index is used because `sentIds` runs parallel to `fileNames`: entry i of both must
    // describe the same message.
    for (int i = 0; i < fileNames.size(); ++i) {
        const QString &name = fileNames.at(i);
        const QString source = findIn(from, name);
        // In the Deleted folder this is final, so the files are removed instead of moved. The
        // companions are looked up from the listed name, so they go even when the message file
        // itself is already missing.
        if (folder == MailFolder::Deleted) {
            if (!source.isEmpty())
                QFile::remove(source);
            for (const char *ext : {".ORIG", ".ATT"}) {
                const QString companion = findIn(from, withExtension(name, QLatin1String(ext)));
                if (!companion.isEmpty())
                    QFile::remove(companion);
            }
            continue;
        }
        if (!source.isEmpty())
            (void)moveReplacing(source, m_services.folders.deleted + QFileInfo(source).fileName());
        // The size test lets callers leave `sentIds` out, in which case files move and no row is
        // deleted.
        if (folder == MailFolder::Sent && i < sentIds.size()) {
            auto deleted = m_services.connection->execute(QStringLiteral("DELETE FROM EMAILSENTBOX WHERE SENTBOX_ID = :id"),
                                                          {{QStringLiteral(":id"), sentIds.at(i)}});
            if (!deleted)
                return deleted.failure();
        }
    }
    return true;
}

void EmailQueueCommands::Resend(const QStringList &fileNames)
{
    for (const QString &name : fileNames) {
        const QString source = findIn(m_services.folders.sent, name);
        if (source.isEmpty())
            continue;
        // Copied under a temporary name and renamed, so the send job never
        // takes half a message.
        const QString target = m_services.folders.out + QFileInfo(source).fileName();
        // The temporary name lies in the Out folder itself, so the last step is a rename within
        // one folder. It ends in ".tmp", which also keeps it out of the Outbox listing.
        const QString temp = m_services.folders.out + QStringLiteral(".resend-") + QFileInfo(source).fileName() + QStringLiteral(".tmp");
        // QFile::copy refuses to overwrite, so a leftover from an earlier interrupted attempt
        // would block this message every time.
        QFile::remove(temp);
        if (QFile::copy(source, temp) && !moveReplacing(temp, target))
            QFile::remove(temp);
    }
}

void EmailQueueCommands::Resubmit(const QStringList &fileNames)
{
    for (const QString &name : fileNames) {
        // With several rows selected the command is enabled whatever their states, so Pending and
        // Sending files can arrive here and are passed over.
        if (!name.endsWith(QLatin1String(".KVF"), Qt::CaseInsensitive))
            continue;
        const QString source = findIn(m_services.folders.out, name);
        if (source.isEmpty())
            continue;
        // The log describes the failed attempt and would otherwise still be shown by the header
        // editor. Changing ".KVF" to ".KVE" afterwards is what makes the listing show the message
        // as Pending again.
        const QString log = findIn(m_services.folders.out, withExtension(name, QStringLiteral(".LOG")));
        if (!log.isEmpty())
            QFile::remove(log);
        (void)fs::renameFile(source, m_services.folders.out + withExtension(QFileInfo(source).fileName(), QStringLiteral(".KVE")),
                             fs::Existing::Keep);
    }
}

Result<void> EmailQueueCommands::EditHeader(const QString &fileName)
{
    const QString path = m_services.folders.out + fileName;
    TFileLockAttempt attempt = NetFileLockTry(withExtension(path, QStringLiteral(".LCK")));
    if (!attempt.lock) {
        m_services.prompter->warning(QStringLiteral("Warning"),
                                     QStringLiteral("Unable to lock message.  Another user currently has this message open."));
        return {};
    }
    // Gives the lock back on every way out below, including early returns and exceptions. It is
    // declared after `attempt`, so it is destroyed before it.
    struct Release {
        TFileLock *lock;
        ~Release() { lock->Release(); }
    } release{attempt.lock};
    // Looked up only once the lock is held, because the file may have been renamed or removed
    // since the listing was made.
    const QString file = findIn(m_services.folders.out, fileName);
    if (file.isEmpty()) {
        m_services.prompter->warning(QStringLiteral("Warning"), QStringLiteral("EMail message file no longer exists."));
        return {};
    }
    auto message = mime::MimeMessage::parseFile(file);
    if (!message)
        return message.failure();
    auto entries = [](const QList<mime::MailAddress> &list) {
        QStringList out;
        for (const mime::MailAddress &a : list)
            out << (a.name.isEmpty() ? a.address : QStringLiteral("%1 <%2>").arg(a.name, a.address));
        return out;
    };
    HeaderEdit edit;
    edit.to = toCommaText(entries(message->to()));
    edit.cc = toCommaText(entries(message->cc()));
    // Bcc addresses are kept in a file of their own, one to a line, and are not read from the
    // message headers.
    const QString bccPath = findIn(m_services.folders.out, withExtension(QFileInfo(file).fileName(), QStringLiteral(".BCC")));
    if (!bccPath.isEmpty())
        edit.bcc = toCommaText(readLines(bccPath));
    const QString logPath = findIn(m_services.folders.out, withExtension(QFileInfo(file).fileName(), QStringLiteral(".LOG")));
    if (!logPath.isEmpty())
        edit.log = readLines(logPath).join(QLatin1Char('\n'));
    if (!m_services.editHeader)
        return {};
    // Until the editor returns a result nothing has been written, so a cancel leaves the message
    // and its companions as they were.
    const auto edited = m_services.editHeader(edit);
    if (!edited)
        return {};
    const QStringList to = commaTextEntries(edited->to), cc = commaTextEntries(edited->cc), bcc = commaTextEntries(edited->bcc);
    if (!bcc.isEmpty()) {
        QByteArray lines;
        for (const QString &a : bcc)
            lines += a.toUtf8() + "\r\n";
        const QString target = bccPath.isEmpty() ? withExtension(file, QStringLiteral(".BCC")) : bccPath;
        // Bcc is written before the message, so if this fails the message file has not been
        // changed yet.
        if (auto written = writeText(target, lines); !written)
            return written;
    }
    // One entry is one mailbox, whatever its display name holds.
    auto mailboxes = [](const QStringList &list) {
        QList<mime::MailAddress> out;
        for (const QString &entry : list) {
            // The last "<" is taken because a display name may hold one too. From Doe, Ann <x> the
            // name is Doe, Ann and the rest "x>" loses its final character to give x. An entry
            // without a closing ">" is taken as a bare address.
            const qsizetype open = entry.lastIndexOf(QLatin1Char('<'));
            if (open >= 0 && entry.trimmed().endsWith(QLatin1Char('>'))) {
                QString name = entry.left(open).trimmed();
                if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                    name = name.mid(1, name.size() - 2);
                out.append({name, entry.mid(open + 1).trimmed().chopped(1).trimmed()});
            } else {
                out.append({QString(), entry.trimmed()});
            }
        }
        return mime::joinAddresses(out);
    };
    // An emptied field removes its header altogether instead of leaving one without a value.
    if (to.isEmpty())
        message->removeHeader(QStringLiteral("To"));
    else
        message->setHeader(QStringLiteral("To"), mailboxes(to));
    if (cc.isEmpty())
        message->removeHeader(QStringLiteral("Cc"));
    else
        message->setHeader(QStringLiteral("Cc"), mailboxes(cc));
    // The whole message is written again with CRLF line ends, in place of the file found above and
    // while the lock is still held.
    return writeText(file, message->toBytes(mime::LineEnding::CrLf));
}

void EmailQueueCommands::LinkInquiry(const QList<int> &inboxIds)
{
    if (inboxIds.isEmpty() || !m_services.linkMessages)
        return;
    QStringList keys;
    for (int id : inboxIds)
        keys << QString::number(id);
    // Keys are passed as one text without blanks: ids 12 and 15 become "12,15".
    m_services.linkMessages(keys.join(QLatin1Char(',')));
}

} // namespace kv::mail
