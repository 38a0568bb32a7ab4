/*
 * Reads the recently sent mail from the database and turns listing rows into in-memory record
 * sets. A caller gets its limit from sentCutOff, passes it to listSent and hands the resulting
 * rows to sentTable; mailFilesTable does the same conversion for rows that come from elsewhere.
 * Both converters match values to fields by position, so the order of names and the order of
 * values must change together.
 */
#include "sentlisting.h"

#include <db/connection.h>
#include <db/values.h>

namespace kv::mail {

namespace {

QList<db::RecordSet::Field> fields(std::initializer_list<const char *> names)
{
    QList<db::RecordSet::Field> out;
    for (const char *n : names)
        out.append({QLatin1String(n), QLatin1String(n), QString()});
    return out;
}

} // namespace

// Counts back whole days from local midnight: on the 15th with 7 days the limit is the 8th at
// 00:00, so mail of the 15th itself is included as well.
QDateTime sentCutOff(const QDate &today, int days) { return QDateTime(today.addDays(-days), QTime(0, 0)); }

Result<QList<SentRow>> listSent(db::Connection &connection, const QDateTime &cutOff)
{
    auto rows = connection.query(QStringLiteral("SELECT * FROM EMAILSENTBOX where DATESENT >= :cutoff"),
                                 {{QStringLiteral(":cutoff"), cutOff}});
    if (!rows)
        return rows.failure();
    QList<SentRow> out;
    db::RecordSet &rs = **rows;
    // The query selects every column, so positions are looked up by name once, before the loop,
    // and do not depend on the column order of the table.
    const int dateSent = rs.indexOf(QStringLiteral("DATESENT"));
    const int msgTo = rs.indexOf(QStringLiteral("MSGTO"));
    const int subject = rs.indexOf(QStringLiteral("MSGSUBJECT"));
    const int sourceId = rs.indexOf(QStringLiteral("SENTBOX_ID"));
    const int filename = rs.indexOf(QStringLiteral("FILENAME"));
    out.reserve(rs.rowCount());
    for (rs.first(); !rs.eof(); rs.next()) {
        SentRow row;
        // Numbers rows from 1 in the order they arrive, so a key is valid for this listing alone;
        // sourceId is what identifies the record in the database.
        row.id = int(out.size()) + 1;
        row.dateSent = db::toDateTime(rs.value(dateSent));
        row.msgTo = rs.value(msgTo).toString().left(50);
        row.subject = rs.value(subject).toString().left(80);
        row.sourceId = rs.value(sourceId).toInt();
        row.filename = rs.value(filename).toString().left(60);
        out.append(row);
    }
    return out;
}

db::RecordSet mailFilesTable(const QList<MailFileRow> &rows)
{
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const MailFileRow &r : rows)
        values.append({r.fileId, r.fileName, r.subject, r.msgTo, r.msgFrom, r.dateField, int(r.msgState), r.msgStateSt});
    return db::RecordSet(fields({"File_Id", "FileName", "Subject", "MsgTo", "MsgFrom", "DateField", "MsgState", "MsgStateSt"}),
                         values);
}

db::RecordSet sentTable(const QList<SentRow> &rows)
{
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const SentRow &r : rows)
        values.append({r.id, r.dateSent, r.msgTo, r.subject, r.sourceId, r.filename});
    return db::RecordSet(fields({"ID", "DateSent", "MsgTo", "Subject", "SourceId", "Filename"}), values);
}

} // namespace kv::mail
