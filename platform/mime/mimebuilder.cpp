/*
 * Turns a draft into a GMime message: attachments become parts first, then the headers are set,
 * then the body tree is assembled from the inside out. A draft with plain text, HTML, one inline
 * picture and one file ends up as mixed(alternative(plain, related(html, picture)), file), and
 * layers that are not needed are left out. Parts travel as raw pointers owned by whoever holds
 * them, so each one must be handed to a multipart or unreferenced exactly once. The one failure
 * comes from an attachment's content type and is reported before the message exists.
 */
#include "mimebuilder.h"

#include "mimemessage_p.h"

#include <algorithm>

namespace kv::mime {

using namespace detail;

namespace {

// Adds to the header instead of replacing it, so the list order is kept and an empty list leaves
// the header absent.
void addMailboxes(GMimeMessage *message, GMimeAddressType type, const QList<MailAddress> &addresses)
{
    for (const MailAddress &a : addresses) {
        // A name without an address cannot form a mailbox, so such an entry is skipped.
        if (a.address.trimmed().isEmpty())
            continue;
        const QByteArray name = a.name.trimmed().toUtf8();
        const QByteArray address = a.address.trimmed().toUtf8();
        g_mime_message_add_mailbox(message, type, name.isEmpty() ? nullptr : name.constData(), address.constData());
    }
}

// The longest line of the text in octets, line ends not counted.
qsizetype longestLine(const QByteArray &text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    // The index runs one past the last octet so that a final line without a line end is counted
    // too. For "ab\r\ncde" the CR gives 2, the LF gives an empty line of 0, and the end gives 7 -
    // 4 = 3.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return longest;
}

// The longest line SMTP allows, without its CR LF.
constexpr qsizetype kMaxLineOctets = 998;

GMimeObject *textPart(const char *subtype, const QString &text)
{
    GMimeTextPart *part = g_mime_text_part_new_with_subtype(subtype);
    const QByteArray utf8 = text.toUtf8();
    // GMime picks the smallest charset that holds the text (us-ascii,
    // iso-8859-1, ..., utf-8) and converts it.
    g_mime_text_part_set_text(part, utf8.constData());
    // The encoding has to be chosen after the text is set, because GMime looks at the content to
    // find one that fits 7-bit transport.
    g_mime_object_encode(GMIME_OBJECT(part), GMIME_ENCODING_CONSTRAINT_7BIT);
    // Plain ASCII passes as 7bit whatever the length of its lines, but
    // servers refuse lines over 998 octets: such text is quoted-printable,
    // which breaks lines with soft line breaks and reads back unchanged.
    const GMimeContentEncoding encoding = g_mime_part_get_content_encoding(GMIME_PART(part));
    // Quoted-printable and base64 wrap their own output, so the length matters just for the other
    // encodings. One ASCII line of 1200 octets starts as 7bit and is switched here.
    if (encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE && encoding != GMIME_CONTENT_ENCODING_BASE64
        && longestLine(utf8) > kMaxLineOctets)
        g_mime_part_set_content_encoding(GMIME_PART(part), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return GMIME_OBJECT(part);
}

// Returns a part the caller owns. The type is checked before anything is allocated, so the error
// return has nothing to release.
Result<GMimeObject *> filePart(const MailAttachment &attachment)
{
    QString type = attachment.contentType.trimmed().toLower();
    if (type.isEmpty())
        type = QStringLiteral("application/octet-stream");
    const qsizetype slash = type.indexOf(QLatin1Char('/'));
    // Rejects a missing slash (index -1), an empty half such as "/png" or "image/", and any inner
    // space, which also catches "text/plain; charset=x". " Image/PNG " passes as "image" and
    // "png".
    if (slash <= 0 || slash == type.size() - 1 || type.contains(QLatin1Char(' ')))
        return makeError(QStringLiteral("The attachment %1 has an invalid content type \"%2\".")
                             .arg(attachment.fileName, attachment.contentType));
    const QByteArray media = type.left(slash).toUtf8();
    const QByteArray sub = type.mid(slash + 1).toUtf8();
    GMimePart *part = g_mime_part_new_with_type(media.constData(), sub.constData());
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(attachment.data.constData(), size_t(attachment.data.size())));
    // DEFAULT says that the stream holds raw bytes. The base64 set below applies when the part is
    // written out; naming it here would make GMime decode the data first.
    GPtr<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), attachment.contentId.isEmpty() ? "attachment" : "inline");
    if (!attachment.fileName.isEmpty()) {
        const QByteArray name = attachment.fileName.toUtf8();
        g_mime_part_set_filename(part, name.constData());
    }
    if (!attachment.contentId.isEmpty()) {
        // GMime puts the angle brackets around the id itself, so a bracketed id is reduced to its
        // inner text to avoid doubling them.
        QString id = attachment.contentId.trimmed();
        if (id.startsWith(QLatin1Char('<')) && id.endsWith(QLatin1Char('>')))
            id = id.mid(1, id.size() - 2);
        const QByteArray cid = id.toUtf8();
        g_mime_object_set_content_id(GMIME_OBJECT(part), cid.constData());
    }
    return GMIME_OBJECT(part);
}

// Consumes the caller's reference to each part: adding takes a reference of its own and the old
// one is dropped. The returned multipart belongs to the caller.
GMimeObject *multipart(const char *subtype, const QList<GMimeObject *> &parts)
{
    GMimeMultipart *m = g_mime_multipart_new_with_subtype(subtype);
    for (GMimeObject *p : parts) {
        g_mime_multipart_add(m, p);
        g_object_unref(p);
    }
    return GMIME_OBJECT(m);
}

// Keeps both the instant and the sender's offset: 12:00 at +02:00 becomes 10:00 UTC and is then
// shown in a zone of 7200 seconds, again 12:00. The caller must unref the result.
GDateTime *toGDateTime(const QDateTime &when)
{
    const QDateTime value = when.isValid() ? when : QDateTime::currentDateTime();
    GTimeZone *zone = g_time_zone_new_offset(value.offsetFromUtc());
    GDateTime *utc = g_date_time_new_from_unix_utc(value.toSecsSinceEpoch());
    GDateTime *local = g_date_time_to_timezone(utc, zone);
    g_date_time_unref(utc);
    g_time_zone_unref(zone);
    return local;
}

// Each bracket is added on its own, so "a@x", "<a@x" and "<a@x>" all give "<a@x>".
QString bracketed(const QString &id)
{
    QString v = id.trimmed();
    if (!v.startsWith(QLatin1Char('<')))
        v.prepend(QLatin1Char('<'));
    if (!v.endsWith(QLatin1Char('>')))
        v.append(QLatin1Char('>'));
    return v;
}

} // namespace

Result<MimeMessage> buildMessage(const MessageDraft &draft, BccHeader bcc)
{
    ensureGMime();
    QList<GMimeObject *> files;
    QList<GMimeObject *> inlines;
    auto dropAll = [&] {
        for (GMimeObject *o : std::as_const(files))
            g_object_unref(o);
        for (GMimeObject *o : std::as_const(inlines))
            g_object_unref(o);
    };
    // If a later attachment is refused, the parts already made have no other owner yet and are
    // released by dropAll.
    for (const MailAttachment &attachment : draft.attachments) {
        Result<GMimeObject *> part = filePart(attachment);
        if (!part) {
            dropAll();
            return part.failure();
        }
        (attachment.contentId.isEmpty() ? files : inlines).append(*part);
    }

    GMimeMessage *message = g_mime_message_new(TRUE);
    MimeMessage result = BuilderAccess::wrap(message);

    addMailboxes(message, GMIME_ADDRESS_TYPE_FROM, {draft.from});
    addMailboxes(message, GMIME_ADDRESS_TYPE_REPLY_TO, draft.replyTo);
    addMailboxes(message, GMIME_ADDRESS_TYPE_TO, draft.to);
    addMailboxes(message, GMIME_ADDRESS_TYPE_CC, draft.cc);
    if (bcc == BccHeader::Keep)
        addMailboxes(message, GMIME_ADDRESS_TYPE_BCC, draft.bcc);

    const QByteArray subject = draft.subject.toUtf8();
    g_mime_message_set_subject(message, subject.constData(), nullptr);
    GDateTime *date = toGDateTime(draft.date);
    g_mime_message_set_date(message, date);
    g_date_time_unref(date);

    // A new id takes its domain from the text after the first "@" of the sender, "x" for "a@x", or
    // "localhost" when there is none. A given id is passed without brackets, since GMime adds
    // them.
    if (draft.messageId.trimmed().isEmpty()) {
        QString domain = draft.from.address.section(QLatin1Char('@'), 1).trimmed();
        if (domain.isEmpty())
            domain = QStringLiteral("localhost");
        const QByteArray fqdn = domain.toUtf8();
        GString_ id(g_mime_utils_generate_message_id(fqdn.constData()));
        g_mime_message_set_message_id(message, id.get());
    } else {
        QString id = draft.messageId.trimmed();
        if (id.startsWith(QLatin1Char('<')) && id.endsWith(QLatin1Char('>')))
            id = id.mid(1, id.size() - 2);
        const QByteArray raw = id.toUtf8();
        g_mime_message_set_message_id(message, raw.constData());
    }
    if (!draft.inReplyTo.trimmed().isEmpty())
        result.setHeader(QStringLiteral("In-Reply-To"), bracketed(draft.inReplyTo));
    if (!draft.references.isEmpty()) {
        QStringList refs;
        for (const QString &r : draft.references)
            refs.append(bracketed(r));
        result.setHeader(QStringLiteral("References"), refs.join(QLatin1Char(' ')));
    }
    // These are appended, so a name that is already set gets a second header and repeated names in
    // the list are kept.
    for (const auto &[name, value] : draft.extraHeaders)
        result.appendHeader(name, value);

    GMimeObject *body = nullptr;
    // With both texts empty this is still true, so the message gets an empty text/plain body.
    const bool hasPlain = !draft.plainText.isEmpty() || draft.htmlText.isEmpty();
    const bool hasHtml = !draft.htmlText.isEmpty();
    GMimeObject *html = hasHtml ? textPart("html", draft.htmlText) : nullptr;
    // The HTML goes first because the first part of a multipart/related is its root unless a
    // parameter says otherwise. The "type" parameter has to name the type of that root.
    if (html && !inlines.isEmpty()) {
        QList<GMimeObject *> related{html};
        related.append(inlines);
        // The references now belong to the multipart. Left in the list, the pictures would be
        // added again to the files further down.
        inlines.clear();
        html = multipart("related", related);
        g_mime_object_set_content_type_parameter(html, "type", "text/html");
    }
    // Alternatives go from plainest to richest, as readers show the last one they can handle.
    if (hasPlain && html)
        body = multipart("alternative", {textPart("plain", draft.plainText), html});
    else if (html)
        body = html;
    else
        body = textPart("plain", draft.plainText);
    // Inline pictures without an HTML body to show them become attachments.
    files.append(inlines);
    inlines.clear();
    if (!files.isEmpty()) {
        QList<GMimeObject *> mixed{body};
        mixed.append(files);
        files.clear();
        body = multipart("mixed", mixed);
    }
    // The message takes its own reference, so the one held here is dropped.
    g_mime_message_set_mime_part(message, body);
    g_object_unref(body);
    return result;
}

} // namespace kv::mime
