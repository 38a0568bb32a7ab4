#include "mailfolders.h"

#include <mime/mimemessage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::mail {

namespace {

void listPattern(const QString &folder, const QString &extension, MsgState state, QList<MailFileRow> &rows)
{
    QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (!name.endsWith(extension, Qt::CaseInsensitive))
            continue;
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

} // namespace

QList<MailFileRow> listOutbox(const QString &folder)
{
    QList<MailFileRow> rows;
    listPattern(folder, QStringLiteral(".KVE"), MsgState::Pending, rows);
    listPattern(folder, QStringLiteral(".OUT"), MsgState::Sending, rows);
    listPattern(folder, QStringLiteral(".KVF"), MsgState::Error, rows);
    return rows;
}

QList<MailFileRow> listDeleted(const QString &folder)
{
    QList<MailFileRow> rows;
    listPattern(folder, QStringLiteral(".KVE"), MsgState::Pending, rows);
    for (MailFileRow &r : rows)
        r.msgStateSt.clear();
    return rows;
}

} // namespace kv::mail
