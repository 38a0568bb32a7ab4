#pragma once
// What the viewer proxy takes from a message: the inquiry number in a
// subject, the sender's domain, reply and forward subjects, recipients of a
// reply to all, and the quoted text a reply or forward starts with.
#include <QString>
#include <QStringList>

namespace kv::mail {

// The first inquiry number in `text`: digits, "-" and four characters that
// read as an integer ("RE: Inquiry 1234-0007 closed" gives "1234-0007");
// empty when there is none. Without digits before the "-" the result starts
// with the "-".
QString ExtractInquiryNumber(const QString &text);

// The new-inquiry search's preset: "@" and the domain of the sender
// ("Ann <ann@example.org>" gives "@example.org"; no "@" gives "@").
QString senderSearchDomain(const QString &from);
// The domain compared between messages linked together (text after the
// first "@" up to the next one).
QString senderDomain(const QString &from);

QString replySubject(const QString &subject);
QString forwardSubject(const QString &subject);

struct ReplyAddresses {
    QString to;
    QString cc;
};
// Reply to all: the sender first, then the other To addresses, and the CC
// list; addresses containing `managedAddress` (any case) are left out.
ReplyAddresses replyAllAddresses(const QString &from, const QStringList &to, const QStringList &cc, const QString &managedAddress);

// The quoted body of a reply or forward: the header block in front of (or
// inside the BODY of) the HTML, or nine lines in front of plain text. Header
// values are escaped in HTML.
QString quoteHtml(const QString &html, const QString &to, const QString &from, const QString &subject, const QString &date);
QString quotePlain(const QString &text, const QString &to, const QString &from, const QString &subject, const QString &date);

} // namespace kv::mail
