/*
 * Builds test mail from a sequence number alone, so a test can make a message again later and
 * compare it byte for byte with what was stored. The number picks the kind by remainder, and
 * messageFor() puts the text together from a shared header block, seeded filler bytes and base64
 * lines. The number also goes into the subject, the Message-ID and a marker header, which ties a
 * message to its origin. Expected attachment counts are kept by hand in a separate switch, so a
 * change to a message's parts has to be made there too.
 */
#include "mailcorpus.h"

#include <QStringList>

namespace kvtest::mailin {

namespace {

// Wraps at 76 characters, the MIME limit, which hold 57 bytes. The GIF part's 106 bytes give 144
// characters, so one line of 76 and one of 68. Non-empty output ends in a line break, which lets
// callers append a boundary directly.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    for (int i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// Gives repeatable binary data: seq 1 starts with 31, 38, 45. As 7 is odd, the pattern runs
// through all 256 byte values before it repeats.
QByteArray filler(int seq, int size)
{
    QByteArray out;
    out.reserve(size);
    for (int i = 0; i < size; ++i)
        out += char((seq * 31 + i * 7) & 0xff);
    return out;
}

// Ends after the Content-Type line without the blank line that closes the headers. Callers can
// thus add more headers, but must supply that blank line before the body.
QByteArray head(int seq, const QByteArray &subject, const QByteArray &contentType, bool withTo = true)
{
    QByteArray h = "Return-Path: <sender" + QByteArray::number(seq) + "@example.org>\r\n"
                   "From: \"Customer " + QByteArray::number(seq) + "\" <customer" + QByteArray::number(seq)
        + "@example.org>\r\n";
    if (withTo)
        h += "To: Help Desk <support@example.com>\r\n";
    h += "Subject: " + subject + "\r\n"
         "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\n"
         "Message-ID: <seq" + QByteArray::number(seq) + "@test.example.org>\r\n"
        + seqMarker(seq) + "\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: " + contentType + "\r\n";
    return h;
}

} // namespace

// Kinds repeat in a cycle of Kind::Count. The number should not be negative, as a negative
// remainder names no kind and falls to the default branches below.
Kind kindOf(int seq) { return Kind(seq % int(Kind::Count)); }

// Pads to five digits, so 7 gives 00007 and the marker of 1 is not a prefix of that of 10. Longer
// numbers stay whole. The caller adds the line break.
QByteArray seqMarker(int seq) { return "X-Kv-Seq: " + QByteArray::number(seq).rightJustified(5, '0'); }

// Nested counts the inner screen.png and the outer log.txt. RelatedInline counts the two parts
// with an attachment disposition but not the inline logo.gif.
int attachmentCount(int seq)
{
    switch (kindOf(seq)) {
    case Kind::PdfAttachment: return 1;
    case Kind::Nested: return 2;
    case Kind::RelatedInline: return 2;
    case Kind::Broken: return 0;
    default: return 0;
    }
}

// Equal arguments give equal bytes. The padding enlarges one base64 part in PdfAttachment, Nested
// and RelatedInline, and has no effect on the other kinds.
QByteArray messageFor(int seq, int padding)
{
    const QByteArray n = QByteArray::number(seq);
    // The closing x keeps one boundary from being the start of another: b1x does not begin b12x,
    // as b1 would.
    const QByteArray b = "b" + n + "x";
    switch (kindOf(seq)) {
    case Kind::Plain:
        // The body has a line with a single dot and one that starts with two. POP3 ends a message
        // with a lone dot and doubles leading dots, so these lines show whether transfer keeps
        // them.
        return head(seq, "Plain question " + n, "text/plain; charset=us-ascii")
            + "Content-Transfer-Encoding: 7bit\r\n\r\nHello,\r\nmy printer does not print.\r\n.\r\n..leading dots\r\n";
    case Kind::Html:
        return head(seq, "HTML question " + n, "text/html; charset=utf-8")
            + "Content-Transfer-Encoding: quoted-printable\r\n\r\n<html><body><p>Gr=C3=BC=C3=9Fe from "
            + n + "</p></body></html>\r\n";
    case Kind::Alternative:
        return head(seq, "Alternative " + n, "multipart/alternative; boundary=\"" + b + "\"") + "\r\n--" + b
            + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nplain body\r\n--" + b
            + "\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>html body</p>\r\n--" + b + "--\r\n";
    case Kind::PdfAttachment:
        return head(seq, "Invoice " + n, "multipart/mixed; boundary=\"" + b + "\"") + "\r\n--" + b
            + "\r\nContent-Type: text/plain\r\n\r\nSee the attached invoice.\r\n--" + b
            + "\r\nContent-Type: application/pdf; name=\"invoice" + n + ".pdf\"\r\n"
              "Content-Disposition: attachment; filename=\"invoice" + n + ".pdf\"\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n"
            + base64Lines("%PDF-1.4\n" + filler(seq, 600 + padding)) + "--" + b + "--\r\n";
    case Kind::Nested: {
        // The prefixes go in front, so a line such as --inb1x cannot be taken for the outer --b1x.
        const QByteArray inner = "in" + b, alt = "alt" + b;
        return head(seq, "Nested " + n, "multipart/mixed; boundary=\"" + b + "\"") + "\r\n--" + b
            + "\r\nContent-Type: multipart/alternative; boundary=\"" + alt + "\"\r\n\r\n--" + alt
            + "\r\nContent-Type: text/plain\r\n\r\ntext\r\n--" + alt
            + "\r\nContent-Type: text/html\r\n\r\n<b>html</b>\r\n--" + alt + "--\r\n--" + b
            + "\r\nContent-Type: multipart/mixed; boundary=\"" + inner + "\"\r\n\r\n--" + inner
            + "\r\nContent-Type: text/plain\r\n\r\ninner note\r\n--" + inner
            + "\r\nContent-Type: image/png; name=\"screen.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            + base64Lines("\x89PNG\r\n\x1a\n" + filler(seq, 300 + padding)) + "--" + inner + "--\r\n--" + b
            + "\r\nContent-Type: text/plain; charset=utf-8; name=\"log.txt\"\r\n"
              "Content-Disposition: attachment; filename=\"log.txt\"\r\n\r\nline one\r\nline two\r\n--"
            + b + "--\r\n";
    }
    case Kind::EncodedHeaders: {
        QByteArray subject;
        // Each word is 52 characters long, within the limit of 75 for encoded words. Decoders drop
        // the folded white space between adjacent words, so the blank at the end of the encoded
        // text is what separates the repeats.
        for (int i = 0; i < 12; ++i)
            subject += QByteArray(i ? "\r\n " : "") + "=?UTF-8?B?" + QByteArray("Größenänderung der Tabelle ").toBase64() + "?=";
        QByteArray h = head(seq, subject + " " + n, "text/plain; charset=utf-8");
        // The search text must match the To line in head() exactly; if the two drift apart, the
        // replacement silently does nothing and the long recipient list is lost.
        h.replace("To: Help Desk <support@example.com>\r\n",
                  "To: =?ISO-8859-1?Q?J=F6rg_M=FCller_der_Zweite_mit_einem_sehr_langen_Namen?= <support@example.com>,\r\n"
                  " second@example.com, third@example.com\r\nCc: copy@example.com\r\n");
        return h + "Content-Transfer-Encoding: 8bit\r\n\r\nSchöne Grüße\r\n";
    }
    case Kind::RelatedInline: {
        const QByteArray rel = "rel" + b;
        // The last attachment's name holds parent-folder steps and a tab. A quoted string halves
        // each backslash pair, so the steps decode to single backslashes.
        return head(seq, "Related " + n, "multipart/mixed; boundary=\"" + b + "\"") + "\r\n--" + b
            + "\r\nContent-Type: multipart/related; boundary=\"" + rel + "\"\r\n\r\n--" + rel
            + "\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:logo" + n + "\">\r\n--" + rel
            + "\r\nContent-Type: image/gif; name=\"logo.gif\"\r\nContent-ID: <logo" + n
            + ">\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines("GIF89a" + filler(seq, 100)) + "--" + rel
            + "--\r\n--" + b
            + "\r\nContent-Type: application/octet-stream; name=\"=?UTF-8?Q?r=C3=A9sum=C3=A9?=.doc\"\r\n"
              "Content-Disposition: attachment; filename=\"=?UTF-8?Q?r=C3=A9sum=C3=A9?=.doc\"\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n"
            + base64Lines(filler(seq + 1, 200 + padding)) + "--" + b
            + "\r\nContent-Type: application/octet-stream\r\n"
              "Content-Disposition: attachment; filename=\"..\\\\..\\\\evil\tname.exe\"\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n"
            + base64Lines(filler(seq + 2, 50)) + "--" + b + "--\r\n";
    }
    case Kind::Broken:
    default:
        // Written without head(), since it leaves out To and puts raw 8-bit bytes in From and
        // Subject with no charset. The base64 part holds characters outside the alphabet, and the
        // last part has no closing boundary.
        return "From: Br\xf6ken <broken" + n + "@example.org>\r\nSubject: broken \xe9 " + n + "\r\nMessage-ID: <seq" + n
            + "@test.example.org>\r\n" + seqMarker(seq)
            + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b
            + "\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n@@not base64 at all!!\r\n--"
            + b + "\r\nContent-Type: text/plain\r\n\r\ncut short without the closing boundary\r\n";
    }
}

} // namespace kvtest::mailin
