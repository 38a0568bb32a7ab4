#pragma once

#include <core/result.h>
#include <mime/mailaddress.h>

#include <QDateTime>
#include <QList>
#include <QString>

namespace kv::db {
class Connection;
}
namespace kv::mime {
class MimeMessage;
}

namespace kv::services {

// Widths of the EMAILSENTBOX text columns as the table declares them. Values
// are cut to them before the insert, so a long address or name never makes a
// database that enforces the width refuse the row (which would leave a sent
// message without its record) and every row keeps the declared format.
namespace sentbox {
inline constexpr int FileNameWidth = 60;
inline constexpr int SubjectWidth = 80;
inline constexpr int ToWidth = 80;
inline constexpr int SubjectKept = 50; // the list shows the subject's first 50 characters
} // namespace sentbox

// One row of EMAILSENTBOX, the record of a sent message.
struct SentBoxRow {
    QString fileName; // the file name in the Sent folder
    QString subject;
    QString to;
    QDateTime dateSent;
};

// MSGTO: one address as it stands; several: the first + " (+<n-1> others) ".
// A message without To is shown by its Cc list the same way (empty when it
// has neither: it went to blind copies only).
QString sentBoxRecipients(const QList<mime::MailAddress> &to, const QList<mime::MailAddress> &cc);

// The row of a sent message, every value cut to its column.
SentBoxRow sentBoxRow(const QString &fileName, const mime::MimeMessage &message, const QDateTime &sent);

// Whether a row names the file (FILENAME, compared as the database compares text).
Result<bool> hasSentBoxRow(db::Connection &connection, const QString &fileName);

// Appends the row; the key SENTBOX_ID is given by the database.
Result<qint64> insertSentBoxRow(db::Connection &connection, const SentBoxRow &row);

} // namespace kv::services
