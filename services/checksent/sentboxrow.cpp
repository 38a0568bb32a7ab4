/*
 * Turns a sent message into its EMAILSENTBOX record, and looks up or inserts that record through
 * the caller's connection. Only sentBoxRow cuts the values; the two database functions use what
 * they are given, so names and rows should come from it.
 */
#include "sentboxrow.h"

#include <services/common/textfit.h>
#include <db/connection.h>
#include <mime/mimemessage.h>

namespace kv::services {

namespace {

QString listText(const QList<mime::MailAddress> &list)
{
    if (list.isEmpty())
        return {};
    if (list.size() == 1)
        return list.first().toString();
    // Three addresses give the first one followed by " (+2 others) ".
    return list.first().toString() + QStringLiteral(" (+%1 others) ").arg(list.size() - 1);
}

} // namespace

QString sentBoxRecipients(const QList<mime::MailAddress> &to, const QList<mime::MailAddress> &cc)
{
    return to.isEmpty() ? listText(cc) : listText(to);
}

SentBoxRow sentBoxRow(const QString &fileName, const mime::MimeMessage &message, const QDateTime &sent)
{
    SentBoxRow row;
    row.fileName = cutToWidth(fileName, sentbox::FileNameWidth);
    // The inner cut to 50 decides the result; the outer one takes effect only if SubjectKept is
    // raised above SubjectWidth.
    row.subject = cutToWidth(cutToWidth(message.subject(), sentbox::SubjectKept), sentbox::SubjectWidth);
    row.to = cutToWidth(sentBoxRecipients(message.to(), message.cc()), sentbox::ToWidth);
    row.dateSent = sent;
    return row;
}

Result<qint64> insertSentBoxRow(db::Connection &connection, const SentBoxRow &row)
{
    return connection.insert(QStringLiteral("EMAILSENTBOX"), QStringLiteral("SENTBOX_ID"),
                             {{QStringLiteral(":FILENAME"), row.fileName},
                              {QStringLiteral(":MSGSUBJECT"), row.subject},
                              {QStringLiteral(":MSGTO"), row.to},
                              {QStringLiteral(":DATESENT"), row.dateSent}});
}

// Pass the name as sentBoxRow cut it, or a longer one will not match its stored form. A failed
// query comes back as a failure, not as false, so it cannot lead to a second row.
Result<bool> hasSentBoxRow(db::Connection &connection, const QString &fileName)
{
    auto n = connection.scalar(QStringLiteral("select count(*) from EMAILSENTBOX where FILENAME = :f"),
                               {{QStringLiteral(":f"), fileName}});
    if (!n)
        return n.failure();
    return n.value().toInt() > 0;
}

} // namespace kv::services
