/*
 * Builds the EMAILINBOX row of a message and saves it. inboxRowFor takes the values from the
 * parsed message at full length, and writeInboxRow cuts them to the column widths itself, so
 * callers need not. The file name is the key that decides between updating and inserting.
 */
#include "inboxrow.h"

#include <services/common/textfit.h>
#include <db/connection.h>
#include <mime/mimemessage.h>
#include <schema/catalog.h>

namespace kv::services {

QString oneLine(QString text)
{
    // An encoded word may decode to CR or LF (or other control characters):
    // in a list column they would break the line, so each becomes a blank.
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return text;
}

InboxRow inboxRowFor(const mime::MimeMessage &message, const QString &inboxFileName, const QDateTime &received)
{
    InboxRow row;
    row.emailMessage = inboxFileName;
    row.dateReceived = received;
    const auto to = message.to();
    row.emailTo = to.isEmpty() ? QStringLiteral("(not specified)") : to.first().toString();
    row.emailFrom = oneLine(message.header(QStringLiteral("From")));
    row.subject = oneLine(message.subject());
    bool attachments = message.hasUuencodedFile();
    for (const QString &mediaType : message.childMediaTypes()) {
        // A part holding nothing but the media type is enough for isBinaryType to judge it; one
        // binary child sets the flag for good.
        mime::MimePart child;
        child.mediaType = mediaType;
        attachments = attachments || child.isBinaryType();
    }
    row.attachments = attachments;
    return row;
}

int columnWidth(const char *column)
{
    // The table is looked up at the first call and kept for later ones. A column the catalogue
    // does not know gives 0.
    static const schema::Table *table = schema::findTable("EMAILINBOX");
    const schema::Column *c = table ? table->column(QLatin1String(column)) : nullptr;
    return c ? c->storedSize : 0;
}

InboxRow fittedToColumns(InboxRow row)
{
    row.emailMessage = cutToWidth(row.emailMessage, columnWidth("EMAILMESSAGE"));
    row.emailTo = cutToWidth(row.emailTo, columnWidth("EMAILTO"));
    row.emailFrom = cutToWidth(row.emailFrom, columnWidth("EMAILFROM"));
    row.subject = cutToWidth(row.subject, columnWidth("SUBJECT"));
    return row;
}

Result<void> writeInboxRow(db::Connection &connection, const InboxRow &given, bool knownAbsent)
{
    // Cut before the update, so that its where clause looks for the name as stored; the uncut name
    // would miss a shortened one and add a second row.
    const InboxRow row = fittedToColumns(given);
    // PROCESSED is false in the update too: importing a message again marks its row as
    // unprocessed.
    const db::Params values{
        {QStringLiteral(":ATTACHMENTS"), row.attachments},
        {QStringLiteral(":EMAILTO"), row.emailTo},
        {QStringLiteral(":EMAILFROM"), row.emailFrom},
        {QStringLiteral(":DATERECEIVED"), row.dateReceived},
        {QStringLiteral(":PROCESSED"), false},
        {QStringLiteral(":SUBJECT"), row.subject},
    };
    db::Params update = values;
    update.append({QStringLiteral(":EMAILMESSAGE"), row.emailMessage});
    if (!knownAbsent) {
        auto changed = connection.execute(
            QStringLiteral("update EMAILINBOX set ATTACHMENTS = :ATTACHMENTS, EMAILTO = :EMAILTO, EMAILFROM = :EMAILFROM, "
                           "DATERECEIVED = :DATERECEIVED, PROCESSED = :PROCESSED, SUBJECT = :SUBJECT "
                           "where EMAILMESSAGE = :EMAILMESSAGE"),
            update);
        if (!changed)
            return changed.failure();
        // Zero changed rows means that the name has no row yet, and the insert follows. A failed
        // update has returned already and never leads to an insert.
        if (changed.value() > 0)
            return {};
    }
    return connection.insertRow(QStringLiteral("EMAILINBOX"), update);
}

} // namespace kv::services
