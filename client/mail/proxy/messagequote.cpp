/*
 * Builds the subject, recipients and quoted text a reply or forward starts with, and reads the
 * inquiry number and the sender's domain out of received mail. The functions share no state: each
 * takes strings and returns new ones. The search preset is built on the plain domain function,
 * while reply-to-all and the HTML quote lean on the mime and mailview helpers.
 */
#include "messagequote.h"

#include <mailview/emailviewer.h>
#include <mime/mailaddress.h>

namespace kv::mail {

// Tries one dash at a time and cuts the text after each rejected one, so every pass is shorter and
// the loop ends. In "A-B 12-0034" the "B 12" after the first dash is no number, the text becomes
// "B 12-0034", and the result is "12-0034".
QString ExtractInquiryNumber(const QString &text)
{
    QString t = text;
    qsizetype dash = -1;
    for (;;) {
        dash = t.indexOf(QLatin1Char('-'));
        if (dash < 0)
            return {};
        if (t.size() - dash - 1 >= 4) {
            bool ok = false;
            t.mid(dash + 1, 4).trimmed().toInt(&ok);
            if (ok && !t.mid(dash + 1, 4).contains(QLatin1Char(' ')))
                break;
        }
        t = t.mid(dash + 1);
    }
    const QString four = t.mid(dash + 1, 4);
    const QString before = t.left(dash);
    // Walks back over the digits touching the dash; because of the cuts above they cannot reach
    // past a rejected dash.
    qsizetype start = before.size();
    while (start > 0 && before.at(start - 1).isDigit())
        --start;
    return before.mid(start) + QLatin1Char('-') + four;
}

QString senderDomain(const QString &from)
{
    const qsizetype at = from.indexOf(QLatin1Char('@'));
    if (at < 0)
        return {};
    const QString rest = from.mid(at + 1);
    const qsizetype next = rest.indexOf(QLatin1Char('@'));
    return next < 0 ? rest : rest.left(next);
}

QString senderSearchDomain(const QString &from)
{
    QString domain = senderDomain(from);
    const qsizetype close = domain.indexOf(QLatin1Char('>'));
    if (close >= 0)
        domain = domain.left(close);
    return QLatin1Char('@') + domain;
}

// A subject that has the prefix in any case comes back unchanged, so repeated replies do not stack
// it; "FW: x" still becomes "RE: FW: x".
QString replySubject(const QString &subject)
{
    return subject.left(3).compare(QLatin1String("RE:"), Qt::CaseInsensitive) == 0 ? subject : QStringLiteral("RE: ") + subject;
}

QString forwardSubject(const QString &subject)
{
    return subject.left(3).compare(QLatin1String("FW:"), Qt::CaseInsensitive) == 0 ? subject : QStringLiteral("FW: ") + subject;
}

ReplyAddresses replyAllAddresses(const QString &from, const QStringList &to, const QStringList &cc, const QString &managedAddress)
{
    // A blank managed address has to bypass the test: every string contains the empty one, so the
    // whole list would be dropped.
    auto keep = [&managedAddress](const QStringList &list) {
        QStringList out;
        for (const QString &a : list)
            if (managedAddress.trimmed().isEmpty() || !a.contains(managedAddress.trimmed(), Qt::CaseInsensitive))
                out << a;
        return out;
    };
    // Each entry is one mailbox; written as a mailbox (a name quoted only
    // where it needs it) so the composer's address split reads it back.
    auto mailboxes = [](const QStringList &list) {
        QList<mime::MailAddress> out;
        for (const QString &entry : list)
            out += mime::parseAddressList(entry);
        return mime::joinAddresses(out);
    };
    const QStringList others = keep(to);
    ReplyAddresses r;
    // The sender goes in as given, without the filter; the separator is added only when another
    // address follows.
    r.to = others.isEmpty() ? from : from + QStringLiteral(", ") + mailboxes(others);
    r.cc = mailboxes(keep(cc));
    return r;
}

QString quoteHtml(const QString &html, const QString &to, const QString &from, const QString &subject, const QString &date)
{
    QString text = html;
    if (text.count(QLatin1String("<BODY>")) > 1)
        text = mailview::mergeBodies(text);
    // One arg() call with all four values fills the places in a single pass, so a "%1" inside a
    // subject stays plain text.
    const QString block =
        QStringLiteral("<br/><br/><hr/><div style=\"background-color: #DCDCDC;\tborder: 1px solid gray;\">"
                       "<table style=\"font-family: sans-serif; font-size: 10pt; background-color: #DCDCDC;\tborder: 1px solid gray;\">"
                       "<tr><td width=65><b>To:</b></td><td>%1</td></tr>"
                       "<tr><td width=65><b>From:</b></td><td>%2</td></tr>"
                       "<tr><td width=65><b>Subject:</b></td><td>%3</td></tr>"
                       "<tr><td width=65><b>Date:</b></td><td>%4</td></tr></table></div><br/>")
            .arg(to.toHtmlEscaped(), from.toHtmlEscaped(), subject.toHtmlEscaped(), date.toHtmlEscaped());
    // Searched without the ">" so that a tag with attributes matches too; if the tag is missing or
    // never closed, the block goes in front of everything.
    const qsizetype body = text.indexOf(QLatin1String("<BODY"), 0, Qt::CaseInsensitive);
    if (body >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), body);
        if (close >= 0)
            return text.left(close + 1) + block + text.mid(close + 1);
    }
    return block + text;
}

QString quotePlain(const QString &text, const QString &to, const QString &from, const QString &subject, const QString &date)
{
    QStringList lines;
    // The empty last entry and the line end added after the join leave one blank line between the
    // "=" rule and the text.
    lines << QString() << QString() << QString(41, QLatin1Char('-')) << QStringLiteral("To:      ") + to
          << QStringLiteral("From:    ") + from << QStringLiteral("Subject: ") + subject << QStringLiteral("Date:    ") + date
          << QString(41, QLatin1Char('=')) << QString();
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + text;
}

} // namespace kv::mail
