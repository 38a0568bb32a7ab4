#pragma once

#include "mailaddress.h"
#include "mimemessage.h"

#include <core/result.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace kv::mime {

// A file to attach. With a contentId the part is an inline picture referred to
// as "cid:<contentId>" by the HTML body (it goes into a multipart/related with
// the HTML); otherwise it is an attachment of the message.
struct MailAttachment {
    QString fileName;
    QString contentType;  // "type/subtype"; "application/octet-stream" when empty
    QByteArray data;
    QString contentId;
};

// Everything a new message is made of. Texts are Unicode; the builder picks the
// charsets and transfer encodings so the message is 7-bit clean.
struct MessageDraft {
    MailAddress from;
    QList<MailAddress> to;
    QList<MailAddress> cc;
    QList<MailAddress> bcc;
    QList<MailAddress> replyTo;
    QString subject;
    QDateTime date;            // invalid: now
    QString messageId;         // empty: a new one is made; without brackets
    QString inReplyTo;         // without brackets
    QStringList references;    // without brackets
    QList<QPair<QString, QString>> extraHeaders;
    QString plainText;         // the body; with htmlText as well it becomes multipart/alternative
    QString htmlText;
    QList<MailAttachment> attachments;
};

// Whether blind-copy recipients appear in the built message's header. The post
// office keeps them out of the message (they travel in a companion file), so
// Omit is the default.
enum class BccHeader { Omit, Keep };

Result<MimeMessage> buildMessage(const MessageDraft &draft, BccHeader bcc = BccHeader::Omit);

} // namespace kv::mime
