#pragma once

#include <core/result.h>

#include <QDateTime>
#include <QString>

namespace kv::db {
class Connection;
}
namespace kv::mime {
class MimeMessage;
}

namespace kv::services {

// The columns the importer sets in the EMAILINBOX row of one received message.
struct InboxRow {
    QString emailMessage; // the Inbox file name (base name + ".kve")
    bool attachments = false;
    QString emailTo;
    QString emailFrom;
    QDateTime dateReceived;
    QString subject;
};

// The text with every line break and other control character (one an
// encoded word decoded to) replaced by a blank.
QString oneLine(QString text);

// The row of a message: the first To address ("(not specified)" when there is
// none), the From header, the decoded subject (both on one line), and whether it has attachments
// (a uuencoded file in its text, or a direct sub-part of the top part that is
// neither text, multipart nor message).
InboxRow inboxRowFor(const mime::MimeMessage &message, const QString &inboxFileName, const QDateTime &received);

// The widths of the text columns as the database stores them.
int columnWidth(const char *column);

// Every text value cut to its column's width, so that a long header never
// stops the import.
InboxRow fittedToColumns(InboxRow row);

// Updates the row(s) of that file name, or inserts one when there is none, so
// that importing a file again never adds a second row. Values are bound.
// `knownAbsent`: the caller has just found no row and no file of that name,
// and puts its file in place first under a name no other file has, so only
// the insert is made.
Result<void> writeInboxRow(db::Connection &connection, const InboxRow &row, bool knownAbsent = false);

} // namespace kv::services
