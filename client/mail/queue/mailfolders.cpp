/*
 * Builds the rows of the Out and Deleted listings by scanning a folder, reading each message found
 * and copying its headers into a row. A listing call filters names by extension and hands them to
 * the shared row builder, which appends to one growing list, so several scans form a single
 * numbering. The folder paths come from settings, with defaults below the server folder.
 */
#include "mailfolders.h"

#include <fs/storedpath.h>
#include <mime/mimemessage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::mail {

namespace {

void listPattern(const QString &folder, const QString &extension, MsgState state, QList<MailFileRow> &rows)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeIf([&](const QString &name) { return !name.endsWith(extension, Qt::CaseInsensitive); });
    appendMailFiles(folder, names, state, rows);
}

} // namespace

void appendMailFiles(const QString &folder, const QStringList &names, MsgState state, QList<MailFileRow> &rows)
{
    // The row number comes from the list's size, so a skipped file leaves no gap: after three
    // Pending rows the first Sending row gets 4.
    const QDir dir(folder);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // moved meanwhile
        const QByteArray bytes = file.readAll();
        const QDateTime modified = QFileInfo(file).lastModified();
        file.close();
        auto parsed = mime::MimeMessage::parse(bytes);
        MailFileRow row;
        row.fileId = int(rows.size()) + 1;
        row.fileName = name.left(60);
        // A file that does not parse still gets a row with its name, date and state, so it stays
        // visible and can be selected. Its header texts are just empty.
        if (parsed) {
            row.subject = parsed->subject().left(80);
            QStringList to;
            for (const auto &a : parsed->to())
                to << a.toString();
            row.msgTo = recipientsText(to).left(80);
            row.msgFrom = parsed->header(QStringLiteral("From")).left(80);
        }
        row.dateField = modified;
        row.msgState = state;
        row.msgStateSt = msgStateText(state);
        rows.append(row);
    }
}

QList<MailFileRow> listOutbox(const QString &folder)
{
    QList<MailFileRow> rows;
    listPattern(folder, QStringLiteral(".KVE"), MsgState::Pending, rows);
    listPattern(folder, QStringLiteral(".OUT"), MsgState::Sending, rows);
    listPattern(folder, QStringLiteral(".KVF"), MsgState::Error, rows);
    return rows;
}

QString MailFolderPaths::folder(MailFolder which) const
{
    switch (which) {
    case MailFolder::Inbox: return inbox;
    case MailFolder::Outbox: return out;
    case MailFolder::Sent: return sent;
    case MailFolder::Deleted: return deleted;
    }
    return {};
}

MailFolderPaths mailFolderPaths(const std::function<QString(const QString &)> &setting, const QString &serverFolder,
                                const std::function<QString(const QString &)> &toLocal)
{
    const QString server = fs::withTrailingSeparator(serverFolder);
    // A blank setting or a missing callback falls back to the default: INBOX unset with server
    // folder "/srv/" gives "/srv/PostOfficeBoxes/In/".
    auto one = [&](const char *key, const char *fallback) {
        const QString stored = setting ? setting(QLatin1String(key)).trimmed() : QString();
        if (stored.isEmpty())
            return server + QStringLiteral("PostOfficeBoxes/") + QLatin1String(fallback) + QLatin1Char('/');
        return fs::withTrailingSeparator(toLocal ? toLocal(stored) : fs::localPathFromStored(stored));
    };
    MailFolderPaths p;
    p.inbox = one("INBOX", "In");
    p.out = one("OUTBOX", "Out");
    p.sent = one("SENT", "Sent");
    p.deleted = one("DELETED", "Deleted");
    return p;
}

QList<MailFileRow> listDeleted(const QString &folder)
{
    QList<MailFileRow> rows;
    listPattern(folder, QStringLiteral(".KVE"), MsgState::Pending, rows);
    // The row builder fills in a state text for the state it is given. Here only the text is
    // cleared, and msgState itself remains Pending.
    for (MailFileRow &r : rows)
        r.msgStateSt.clear();
    return rows;
}

} // namespace kv::mail
