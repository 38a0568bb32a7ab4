#pragma once
// The Sent listing: rows of EMAILSENTBOX of the last days, and the in-memory
// tables the Outbox, Sent and Deleted listings are shown from.
#include "mailfolders.h"

#include <core/result.h>
#include <db/recordset.h>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kv::db { class Connection; }

namespace kv::mail {

struct SentRow {
    int id = 0;          // key of the list
    QDateTime dateSent;
    QString msgTo;       // cut to 50
    QString subject;     // cut to 80
    int sourceId = 0;    // SENTBOX_ID
    QString filename;    // cut to 60
};

// The cut-off of the Sent listing: `today` at midnight minus `days` days.
QDateTime sentCutOff(const QDate &today, int days);

// EMAILSENTBOX rows sent at or after the cut-off. The cut-off is a bound
// parameter, so each engine compares it by its own date-time type.
Result<QList<SentRow>> listSent(db::Connection &connection, const QDateTime &cutOff);

// tblMailFiles: File_Id, FileName, Subject, MsgTo, MsgFrom, DateField, MsgState, MsgStateSt.
db::RecordSet mailFilesTable(const QList<MailFileRow> &rows);
// tblSentbox: ID, DateSent, MsgTo, Subject, SourceId, Filename.
db::RecordSet sentTable(const QList<SentRow> &rows);

} // namespace kv::mail
