/*
 * Reads and changes known issues, their notes and their links to inquiries in the tables BUGS,
 * INQUIRY and INQUIRY_BUGS. The database functions work on the caller's connection and hand a
 * failed statement's error straight back. They contain no transaction of their own, so a caller
 * whose changes must hold together has to put one around them. A few text helpers build note
 * entries and dialog wording without touching the database.
 */
#include "buglinks.h"

#include <db/connection.h>
#include <db/recordset.h>

namespace kv::bugs {

namespace {
// Copies the current record under upper-case column names, so callers can use one spelling
// whatever case the engine reports.
BugRow rowOf(db::RecordSet &r)
{
    BugRow row;
    const QStringList names = r.fieldNames();
    for (int i = 0; i < names.size(); ++i)
        row.insert(names[i].toUpper(), r.value(i));
    return row;
}
} // namespace

Result<BugRow> loadBug(db::Connection &connection, qint64 bugsId)
{
    auto rows = connection.query(QStringLiteral("SELECT * FROM BUGS WHERE BUGS_ID = :id"), {{QStringLiteral(":id"), bugsId}});
    if (!rows)
        return rows.failure();
    if ((*rows)->eof())
        return makeError(ErrorKind::NotFound, QStringLiteral("Known issue %1 was not found.").arg(bugsId));
    return rowOf(**rows);
}

Result<qint64> findBugByName(db::Connection &connection, const QString &bugName)
{
    auto id = connection.scalar(QStringLiteral("SELECT BUGS_ID FROM BUGS WHERE BUGNAME = :name"), {{QStringLiteral(":name"), bugName}});
    if (!id)
        return id.failure();
    // A null result is taken as no match. The name is compared as given, without the trimming that
    // findInquiryByNumber does.
    if (id->isNull())
        return makeError(ErrorKind::NotFound, QStringLiteral("Unable to locate a known issue containing the number ") + bugName);
    return id->toLongLong();
}

Result<void> setBugFlag(db::Connection &connection, qint64 bugsId, int flag)
{
    if (flag < 0 || flag > 7)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("%1 is not a flag of a known issue.").arg(flag));
    // Flag 0 means none and is stored as a typed NULL, while 1 to 7 are stored as they are. A
    // search for issues without a flag therefore has to look for NULL.
    auto done = connection.execute(QStringLiteral("UPDATE BUGS SET USERFLAG = :flag WHERE BUGS_ID = :id"),
                                   {{QStringLiteral(":flag"), flag == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(flag)},
                                    {QStringLiteral(":id"), bugsId}});
    if (!done)
        return done.failure();
    // An update that matches no row is not an error for the database, so the count is what reveals
    // a missing issue.
    if (*done == 0)
        return makeError(ErrorKind::NotFound, QStringLiteral("Known issue %1 was not found.").arg(bugsId));
    return {};
}

const QList<NoteField> &noteFields()
{
    static const QList<NoteField> fields{{"ISSUENOTE", "Issue Notes"},
                                         {"RESOLUTION", "Resolution Notes"},
                                         {"TECHNOTES", "Technical Notes"},
                                         {"RELEASENOTES", "Release Notes"}};
    return fields;
}

// Puts the newest entry on top and leaves the earlier text unchanged. Stamp "S", typed "A" and
// previous "B" give "S", "A" and "B" on three lines. A line break is added only where the text so
// far does not end with one, and a first entry gets none after the typed text.
QString addedNoteText(const QString &previous, const QString &stamp, const QString &typed)
{
    QString entry = stamp;
    if (!entry.endsWith(QLatin1Char('\n')))
        entry += QStringLiteral("\r\n");
    entry += typed;
    if (previous.isEmpty())
        return entry;
    if (!entry.endsWith(QLatin1Char('\n')))
        entry += QStringLiteral("\r\n");
    return entry + previous;
}

// Makes the caption singular for the title: "Release Notes" becomes "Add Release Note". A caption
// without the word gets it appended, so "History" becomes "Add History Note".
QString addNoteTitle(const QString &caption)
{
    QString title = caption;
    title.replace(QStringLiteral("Notes"), QStringLiteral("Note"), Qt::CaseInsensitive);
    if (!title.toUpper().contains(QLatin1String("NOTE")))
        title += QStringLiteral(" Note");
    return QStringLiteral("Add ") + title;
}

Result<void> saveBugNote(db::Connection &connection, qint64 bugsId, const QString &column, const QString &text)
{
    // The column name goes into the statement as text because a bound parameter cannot stand for a
    // column. It must therefore match one of noteFields() exactly, including case, before the
    // statement is built.
    bool known = false;
    for (const NoteField &f : noteFields())
        known = known || column == QLatin1String(f.column);
    if (!known)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("%1 is not a note of a known issue.").arg(column));
    // An empty note is stored as NULL, so clearing a note leaves no empty string behind.
    auto done = connection.execute(QStringLiteral("UPDATE BUGS SET %1 = :text WHERE BUGS_ID = :id").arg(column),
                                   {{QStringLiteral(":text"), text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text)},
                                    {QStringLiteral(":id"), bugsId}});
    if (!done)
        return done.failure();
    if (*done == 0)
        return makeError(ErrorKind::NotFound, QStringLiteral("Known issue %1 was not found.").arg(bugsId));
    return {};
}

Result<QList<LinkedInquiry>> linkedInquiries(db::Connection &connection, qint64 bugsId)
{
    // The left join keeps a link whose inquiry is gone, so that it can be reported below instead
    // of silently dropping out. INQUIRY_ID is selected from both tables, which is why the values
    // are read by position; a change to the column list must be carried into those numbers.
    auto rows = connection.query(
        QStringLiteral("SELECT L.INQUIRY_BUGS_ID, L.INQUIRY_ID, L.ADDEDON, L.ADDEDBY, L.DONOTEMAIL, I.INQUIRY_ID, I.INQNO, I.CONCOM, "
                       "I.CONNAME, I.DESCR, I.CONEMAIL FROM INQUIRY_BUGS L LEFT JOIN INQUIRY I ON I.INQUIRY_ID = L.INQUIRY_ID "
                       "WHERE L.BUGS_ID = :id ORDER BY L.INQUIRY_BUGS_ID"),
        {{QStringLiteral(":id"), bugsId}});
    if (!rows)
        return rows.failure();
    QList<LinkedInquiry> out;
    db::RecordSet &r = **rows;
    for (; !r.eof(); r.next()) {
        LinkedInquiry l;
        l.linkId = r.value(0).toLongLong();
        l.inquiryId = r.value(1).toLongLong();
        // Position 5 is the key from INQUIRY itself, which is null when the join found nothing.
        // One such link fails the whole load, and no partial list is returned.
        if (r.value(5).isNull())
            return makeError(ErrorKind::NotFound, QStringLiteral("The linked inquiry %1 no longer exists.").arg(l.inquiryId));
        l.addedOn = r.value(2).toDateTime();
        l.addedBy = r.value(3).toString();
        // A NULL here converts to false, which counts as e-mail wanted.
        l.doNotEmail = r.value(4).toBool();
        // The texts are cut for the list, so they may be shorter than what INQUIRY stores and
        // should not be written back there.
        l.inqNo = r.value(6).toString().left(8);
        l.company = r.value(7).toString().left(30);
        l.contact = r.value(8).toString().left(30);
        l.descr = r.value(9).toString().left(80);
        l.email = r.value(10).toString();
        out << l;
    }
    return out;
}

// Checks the issue, then the inquiry, then an existing link, so the caller learns which of them
// stands in the way before anything is written. On success the result is the key of the new link
// row, which unlinkInquiry and setDoNotEmail expect, not the inquiry's key.
Result<qint64> linkInquiry(db::Connection &connection, qint64 bugsId, qint64 inquiryId, const QString &operId, const QDateTime &now)
{
    auto bug = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS WHERE BUGS_ID = :id"), {{QStringLiteral(":id"), bugsId}});
    if (!bug)
        return bug.failure();
    if (bug->toInt() == 0)
        return makeError(ErrorKind::NotFound, QStringLiteral("Known issue %1 was not found.").arg(bugsId));
    auto inquiry = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiryId}});
    if (!inquiry)
        return inquiry.failure();
    if (inquiry->toInt() == 0)
        return makeError(ErrorKind::NotFound, QStringLiteral("Inquiry %1 was not found.").arg(inquiryId));
    auto linked = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY_BUGS WHERE BUGS_ID = :bug AND INQUIRY_ID = :inq"),
                                    {{QStringLiteral(":bug"), bugsId}, {QStringLiteral(":inq"), inquiryId}});
    if (!linked)
        return linked.failure();
    if (linked->toInt() > 0)
        return makeError(ErrorKind::Conflict, QStringLiteral("The inquiry is linked to this known issue already."));
    // DONOTEMAIL is not given, so a new link starts with the column's default. The user's id is
    // cut to 8 characters.
    return connection.insert(QStringLiteral("INQUIRY_BUGS"), QStringLiteral("INQUIRY_BUGS_ID"),
                             {{QStringLiteral("BUGS_ID"), bugsId},
                              {QStringLiteral("INQUIRY_ID"), inquiryId},
                              {QStringLiteral("ADDEDBY"), operId.left(8)},
                              {QStringLiteral("ADDEDON"), now}});
}

Result<qint64> findInquiryByNumber(db::Connection &connection, const QString &inqNo)
{
    // Blanks around a typed number are dropped, so " 1234 " finds inquiry 1234.
    auto id = connection.scalar(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRY WHERE INQNO = :no"), {{QStringLiteral(":no"), inqNo.trimmed()}});
    if (!id)
        return id.failure();
    if (id->isNull())
        return makeError(ErrorKind::NotFound, QStringLiteral("Inquiry %1 was not found.").arg(inqNo.trimmed()));
    return id->toLongLong();
}

Result<void> unlinkInquiry(db::Connection &connection, qint64 linkId)
{
    // The number of deleted rows is not examined, so removing a link that is already gone counts
    // as success.
    auto done = connection.execute(QStringLiteral("DELETE FROM INQUIRY_BUGS WHERE INQUIRY_BUGS_ID = :id"), {{QStringLiteral(":id"), linkId}});
    if (!done)
        return done.failure();
    return {};
}

Result<void> setDoNotEmail(db::Connection &connection, qint64 linkId, bool doNotEmail)
{
    auto done = connection.execute(QStringLiteral("UPDATE INQUIRY_BUGS SET DONOTEMAIL = :flag WHERE INQUIRY_BUGS_ID = :id"),
                                   {{QStringLiteral(":flag"), doNotEmail},
                                    {QStringLiteral(":id"), linkId}});
    if (!done)
        return done.failure();
    return {};
}

QString unlinkQuestion(const QString &inqNo)
{
    return QStringLiteral("Are you sure you wish to unlink inquiry ") + inqNo + QStringLiteral("\r\nfrom this known issue?");
}

} // namespace kv::bugs
