/*
 * Holds a mail message as a GMime tree and reads, searches, edits and writes it. Parsing builds
 * the tree from bytes and toBytes serialises its current state, which is also how copies are made.
 * Parts are addressed by paths of zero-based child indexes, and one pair of helpers makes a
 * multipart's children and the body of an enclosed message look alike to lookup, description,
 * search and detaching. A path is valid for the tree as it stands: removing a part shifts its
 * later siblings, so paths found earlier must be looked up again. Pointers obtained from the tree
 * are borrowed, except for parts taken out of a multipart.
 */
#include "mimemessage.h"

#include "mimemessage_p.h"

#include "attachmentname.h"

#include <core/atomicfile.h>

#include <QFile>
#include <QRegularExpression>

namespace kv::mime {

using namespace detail;

namespace {

// An enclosed message has one child, index 0, which is its body and not the message itself. If
// part 1 is an enclosed message with a multipart body, {1, 0} is that multipart and {1, 0, 2} its
// third part.
GMimeObject *childAt(GMimeObject *object, int index)
{
    if (!object || index < 0)
        return nullptr;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        if (index >= g_mime_multipart_get_count(multipart))
            return nullptr;
        return g_mime_multipart_get_part(multipart, index);
    }
    if (GMIME_IS_MESSAGE_PART(object) && index == 0) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        return inner ? g_mime_message_get_mime_part(inner) : nullptr;
    }
    return nullptr;
}

// Must agree with childAt: loops run to this count and pass each index there. An enclosed message
// without a body therefore counts 0.
int childCount(GMimeObject *object)
{
    if (!object)
        return 0;
    if (GMIME_IS_MULTIPART(object))
        return g_mime_multipart_get_count(GMIME_MULTIPART(object));
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        return inner && g_mime_message_get_mime_part(inner) ? 1 : 0;
    }
    return 0;
}

// An empty path gives the top part. Null means either a message without a body or a path that
// leads nowhere, and callers tell the two apart by testing whether the path is empty.
GMimeObject *objectAt(GMimeMessage *message, const PartPath &path)
{
    GMimeObject *object = message ? g_mime_message_get_mime_part(message) : nullptr;
    for (const int index : path) {
        object = childAt(object, index);
        if (!object)
            return nullptr;
    }
    return object;
}

// Removes line ends at the end only, so the folds inside a header value survive.
QString stripNewline(QString raw)
{
    while (raw.endsWith(QLatin1Char('\n')) || raw.endsWith(QLatin1Char('\r')))
        raw.chop(1);
    return raw;
}

// Built from the raw name and value, so the spelling, encoded words and folds stay as they stand
// in the message. The result has no final line end.
QString headerLine(GMimeHeader *header)
{
    const char *name = g_mime_header_get_raw_name(header);
    if (!name)
        name = g_mime_header_get_name(header);
    QString raw = stripNewline(fromUtf8(g_mime_header_get_raw_value(header)));
    // Normalise folded lines to CRLF so that callers can write them out as they are.
    raw.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // CR LF was reduced to LF just before, as otherwise an existing CR LF would turn into CR CR LF
    // here.
    raw.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // A raw value usually brings along the space after the colon. One is added when it does not,
    // so "x" gives "Name: x".
    if (!raw.isEmpty() && !raw.front().isSpace())
        raw.prepend(QLatin1Char(' '));
    return fromUtf8(name) + QLatin1Char(':') + raw;
}

QStringList headerLinesOf(GMimeObject *object)
{
    QStringList lines;
    GMimeHeaderList *list = object ? g_mime_object_get_header_list(object) : nullptr;
    if (!list)
        return lines;
    const int n = g_mime_header_list_get_count(list);
    for (int i = 0; i < n; ++i)
        lines.append(headerLine(g_mime_header_list_get_header_at(list, i)));
    return lines;
}

// Unfolds before decoding, so that encoded words split over several lines are seen as neighbours
// and joined without the fold between them.
QString decodedValue(GMimeHeader *header)
{
    const char *raw = g_mime_header_get_raw_value(header);
    if (!raw)
        return fromUtf8(g_mime_header_get_value(header)).trimmed();
    GString_ unfolded(g_mime_utils_header_unfold(raw));
    return takeUtf8(g_mime_utils_header_decode_text(parserOptions(), unfolded.get())).trimmed();
}

// Cuts at whichever separator comes last, as names may carry a path from either kind of system. In
// "x/y\z.txt" they are at 1 and 3, which leaves "z.txt"; a name ending in a separator becomes
// empty.
QString baseName(QString name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    return name.trimmed();
}

// Each bracket is optional on its own, and the second trim handles "< a@x >".
QString stripBrackets(QString id)
{
    id = id.trimmed();
    if (id.startsWith(QLatin1Char('<')))
        id.remove(0, 1);
    if (id.endsWith(QLatin1Char('>')))
        id.chop(1);
    return id.trimmed();
}

// Describes an object without changing it. A missing object counts as text/plain, the type a
// message has by default. With recursive set, the whole subtree is described and each child gets
// this path plus its index.
MimePart describe(GMimeObject *object, const PartPath &path, bool recursive)
{
    MimePart part;
    part.path = path;
    if (!object) {
        part.contentType = QStringLiteral("text/plain");
        part.mediaType = QStringLiteral("text");
        part.subType = QStringLiteral("plain");
        return part;
    }
    GMimeContentType *type = g_mime_object_get_content_type(object);
    part.mediaType = fromUtf8(type ? g_mime_content_type_get_media_type(type) : "text").toLower();
    part.subType = fromUtf8(type ? g_mime_content_type_get_media_subtype(type) : "plain").toLower();
    if (part.mediaType.isEmpty())
        part.mediaType = QStringLiteral("text");
    if (part.subType.isEmpty())
        part.subType = QStringLiteral("plain");
    part.contentType = part.mediaType + QLatin1Char('/') + part.subType;
    part.charset = fromUtf8(g_mime_object_get_content_type_parameter(object, "charset")).trimmed();
    // The file name of the disposition wins over the older "name" parameter of the content type,
    // which is used when the first is absent or blank.
    QString name = fromUtf8(g_mime_object_get_content_disposition_parameter(object, "filename"));
    if (name.trimmed().isEmpty())
        name = fromUtf8(g_mime_object_get_content_type_parameter(object, "name"));
    // Parameters that were not RFC 2231 encoded may still carry RFC 2047 words.
    if (name.contains(QLatin1String("=?"))) {
        const QByteArray utf8 = name.toUtf8();
        name = takeUtf8(g_mime_utils_header_decode_text(parserOptions(), utf8.constData()));
    }
    // The directory is cut off after decoding, because separators can be hidden inside an encoded
    // word.
    part.fileName = baseName(name);
    part.safeFileName = cleanAttachmentName(part.fileName, QString());
    part.contentId = stripBrackets(fromUtf8(g_mime_object_get_content_id(object)));
    part.disposition = fromUtf8(g_mime_object_get_disposition(object)).trimmed().toLower();
    part.headerLines = headerLinesOf(object);
    if (GMIME_IS_PART(object)) {
        part.transferEncoding = fromUtf8(g_mime_object_get_header(object, "Content-Transfer-Encoding")).trimmed().toLower();
        GMimeDataWrapper *wrapper = g_mime_part_get_content(GMIME_PART(object));
        GMimeStream *stream = wrapper ? g_mime_data_wrapper_get_stream(wrapper) : nullptr;
        // This is the length of the stored stream, with no transfer encoding undone. GMime reports
        // -1 for an unknown length, which becomes 0.
        if (stream) {
            const gint64 length = g_mime_stream_length(stream);
            part.encodedSize = length > 0 ? length : 0;
        }
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner) {
            // A null stream discards what it is given, so the message is measured with CR LF line
            // ends without being held in memory.
            GPtr<GMimeStream> stream(g_mime_stream_null_new());
            part.encodedSize = g_mime_object_write_to_stream(GMIME_OBJECT(inner), formatOptions(true), stream.get());
        }
    }
    if (recursive) {
        const int n = childCount(object);
        for (int i = 0; i < n; ++i) {
            PartPath childPath = path;
            childPath.append(i);
            part.children.append(describe(childAt(object, i), childPath, true));
        }
    } else if (childCount(object) > 0) {
        // Callers of a shallow description only test for children.
        part.children.append(MimePart());
    }
    return part;
}

// Gives the bytes a part stands for: a leaf with its transfer encoding undone, an enclosed message
// as its full text with CR LF line ends. Other objects give nothing, which is why content() and
// text() turn multiparts away first.
QByteArray decodedContent(GMimeObject *object)
{
    if (GMIME_IS_PART(object)) {
        GMimeDataWrapper *wrapper = g_mime_part_get_content(GMIME_PART(object));
        if (!wrapper)
            return {};
        GPtr<GMimeStream> out(g_mime_stream_mem_new());
        // Writing through the wrapper decodes base64 or quoted-printable; reading its stream
        // directly would give the encoded form.
        g_mime_data_wrapper_write_to_stream(wrapper, out.get());
        return streamBytes(out.get());
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (!inner)
            return {};
        GPtr<GMimeStream> out(g_mime_stream_mem_new());
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), formatOptions(true), out.get());
        return streamBytes(out.get());
    }
    return {};
}

// Line ends are reduced to LF after the charset is decoded, since in a charset such as UTF-16 the
// CR LF pair is not two adjacent bytes.
QString textOf(GMimeObject *object)
{
    const QByteArray bytes = decodedContent(object);
    QString text = decodeCharset(bytes, fromUtf8(g_mime_object_get_content_type_parameter(object, "charset")));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// Tests an object before its children and the children in order, so a match at {0, 1} comes before
// one at {1}. The search also enters enclosed messages. The found path is written on a match and
// otherwise left alone.
bool findDepthFirst(GMimeObject *object, const PartPath &path, const std::function<bool(GMimeObject *)> &match,
                    PartPath &found)
{
    if (!object)
        return false;
    if (match(object)) {
        found = path;
        return true;
    }
    const int n = childCount(object);
    for (int i = 0; i < n; ++i) {
        PartPath childPath = path;
        childPath.append(i);
        if (findDepthFirst(childAt(object, i), childPath, match, found))
            return true;
    }
    return false;
}

// Gives the type in lower case and without parameters, so callers must compare it with lower-case
// text.
QString mimeTypeOf(GMimeObject *object)
{
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (!type)
        return QStringLiteral("text/plain");
    return takeUtf8(g_mime_content_type_get_mime_type(type)).toLower();
}

} // namespace

// Starts with headers and no body, so the top part is null until one is set. The methods below use
// the message pointer without a check, so a Private must have its message before it is used.
MimeMessage::MimeMessage() : d(std::make_unique<Private>())
{
    ensureGMime();
    d->message.reset(g_mime_message_new(TRUE));
}

MimeMessage::MimeMessage(std::unique_ptr<Private> p) : d(std::move(p)) {}
// Defaulted here, where Private is a complete type, as unique_ptr needs that to delete it.
MimeMessage::~MimeMessage() = default;
// The source is left without its Private, so it may be assigned to or destroyed but not otherwise
// used.
MimeMessage::MimeMessage(MimeMessage &&) noexcept = default;
MimeMessage &MimeMessage::operator=(MimeMessage &&) noexcept = default;

// Blank input is refused before a parser is made. The memory stream copies the bytes, so the
// caller's buffer need not outlive the message.
Result<MimeMessage> MimeMessage::parse(const QByteArray &bytes)
{
    ensureGMime();
    if (bytes.trimmed().isEmpty())
        return makeError(QStringLiteral("The message is empty."));
    keepConvertersFor(bytes);
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    // The input is read as one message, not as a mailbox holding several.
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GMimeMessage *message = g_mime_parser_construct_message(parser.get(), parserOptions());
    if (!message)
        return makeError(QStringLiteral("The data is not a mail message: no header could be read."));
    auto p = std::make_unique<Private>();
    p->message.reset(message);
    return MimeMessage(std::move(p));
}

Result<MimeMessage> MimeMessage::parseFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("Cannot read the message file %1: %2").arg(path, file.errorString()));
    Result<MimeMessage> result = parse(file.readAll());
    // Errors from parse do not know the file, so the path is put in front.
    if (!result)
        return result.failure().reworded(QStringLiteral("%1: %2").arg(path, result.error()));
    return result;
}

// Makes an independent tree by writing the message and parsing it again, so its cost grows with
// the message size. If the text is refused by parse, the caller gets an empty message and no
// error.
MimeMessage MimeMessage::copy() const
{
    Result<MimeMessage> result = parse(toBytes(LineEnding::CrLf));
    if (result)
        return std::move(result).value();
    return MimeMessage();
}

// Gives the first occurrence. An absent header and one with a blank value both come back empty;
// hasHeader tells them apart.
QString MimeMessage::header(const QString &name) const
{
    const QStringList values = headerValues(name);
    return values.isEmpty() ? QString() : values.first();
}

// Collects each occurrence in message order, which matters for headers that repeat, such as
// Received.
QStringList MimeMessage::headerValues(const QString &name) const
{
    QStringList values;
    GMimeHeaderList *list = g_mime_object_get_header_list(GMIME_OBJECT(d->message.get()));
    const int n = list ? g_mime_header_list_get_count(list) : 0;
    for (int i = 0; i < n; ++i) {
        GMimeHeader *header = g_mime_header_list_get_header_at(list, i);
        if (fromUtf8(g_mime_header_get_name(header)).compare(name, Qt::CaseInsensitive) == 0)
            values.append(decodedValue(header));
    }
    return values;
}

bool MimeMessage::hasHeader(const QString &name) const
{
    const QByteArray n = name.toUtf8();
    GMimeHeaderList *list = g_mime_object_get_header_list(GMIME_OBJECT(d->message.get()));
    return list && g_mime_header_list_contains(list, n.constData());
}

QStringList MimeMessage::headerLines() const { return headerLinesOf(GMIME_OBJECT(d->message.get())); }

// The list belongs to the message, so it is not released here.
static QList<MailAddress> addressesOf(InternetAddressList *list)
{
    QList<MailAddress> out;
    appendAddresses(list, out);
    return out;
}

QList<MailAddress> MimeMessage::from() const { return addressesOf(g_mime_message_get_from(d->message.get())); }
QList<MailAddress> MimeMessage::to() const { return addressesOf(g_mime_message_get_to(d->message.get())); }
QList<MailAddress> MimeMessage::cc() const { return addressesOf(g_mime_message_get_cc(d->message.get())); }
QList<MailAddress> MimeMessage::bcc() const { return addressesOf(g_mime_message_get_bcc(d->message.get())); }
QList<MailAddress> MimeMessage::replyTo() const { return addressesOf(g_mime_message_get_reply_to(d->message.get())); }

QString MimeMessage::subject() const
{
    // GMime decodes the subject with the parser's fallback charsets.
    return fromUtf8(g_mime_message_get_subject(d->message.get())).trimmed();
}

// Keeps the offset written in the header along with the instant. GLib gives the offset in
// microseconds, so +02:00 is 7200000000 / 1000000 = 7200 seconds. Without a date the result is
// invalid.
QDateTime MimeMessage::date() const
{
    GDateTime *date = g_mime_message_get_date(d->message.get());
    if (!date)
        return {};
    const qint64 seconds = g_date_time_to_unix(date);
    const int offset = int(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND);
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, offset);
}

QString MimeMessage::messageId() const { return stripBrackets(fromUtf8(g_mime_message_get_message_id(d->message.get()))); }

// The header may hold more than an id, so GMime is asked to pick it out. If it finds none, the
// whole value without its outer brackets is returned.
QString MimeMessage::inReplyTo() const
{
    const QString value = header(QStringLiteral("In-Reply-To"));
    if (value.isEmpty())
        return {};
    const QByteArray utf8 = value.toUtf8();
    GString_ id(g_mime_utils_decode_message_id(utf8.constData()));
    return id ? fromUtf8(id.get()) : stripBrackets(value);
}

QStringList MimeMessage::references() const
{
    QStringList out;
    const QByteArray utf8 = header(QStringLiteral("References")).toUtf8();
    if (utf8.isEmpty())
        return out;
    GMimeReferences *refs = g_mime_references_parse(parserOptions(), utf8.constData());
    if (!refs)
        return out;
    const int n = g_mime_references_length(refs);
    // Each id is turned into a QString before the list that owns the characters is freed.
    for (int i = 0; i < n; ++i)
        out.append(fromUtf8(g_mime_references_get_message_id(refs, i)));
    g_mime_references_free(refs);
    return out;
}

// Replaces every occurrence with a single one.
void MimeMessage::setHeader(const QString &name, const QString &value)
{
    removeHeader(name);
    appendHeader(name, value);
}

void MimeMessage::appendHeader(const QString &name, const QString &value)
{
    const QByteArray n = name.toUtf8();
    const QByteArray v = value.toUtf8();
    g_mime_object_append_header(GMIME_OBJECT(d->message.get()), n.constData(), v.constData(), nullptr);
}

int MimeMessage::removeHeader(const QString &name)
{
    const QByteArray n = name.toUtf8();
    int removed = 0;
    // GMime removes one occurrence per call and reports false when none is left, so the loop
    // clears repeated headers and counts them.
    while (g_mime_object_remove_header(GMIME_OBJECT(d->message.get()), n.constData()))
        ++removed;
    return removed;
}

// The predicate sees each line as headerLine() builds it, with folds as CR LF, and is called from
// the last header to the first.
int MimeMessage::removeHeaderLinesIf(const std::function<bool(const QString &)> &predicate)
{
    GMimeHeaderList *list = g_mime_object_get_header_list(GMIME_OBJECT(d->message.get()));
    if (!list)
        return 0;
    int removed = 0;
    // Going backwards keeps the indexes still to come valid: removing 1 of 0, 1, 2 moves 2 down to
    // 1, which has already been tested.
    for (int i = g_mime_header_list_get_count(list) - 1; i >= 0; --i) {
        if (predicate(headerLine(g_mime_header_list_get_header_at(list, i)))) {
            g_mime_header_list_remove_at(list, i);
            ++removed;
        }
    }
    return removed;
}

MimePart MimeMessage::structure() const
{
    return describe(g_mime_message_get_mime_part(d->message.get()), {}, true);
}

// Reads just the types of the direct children and skips describe(), which would also decode names
// and measure content. A multipart with text/plain and image/png gives "text" and "image"; a top
// part without children gives an empty list.
QStringList MimeMessage::childMediaTypes() const
{
    GMimeObject *top = g_mime_message_get_mime_part(d->message.get());
    QStringList types;
    const int n = top ? childCount(top) : 0;
    for (int i = 0; i < n; ++i) {
        GMimeObject *child = childAt(top, i);
        GMimeContentType *type = child ? g_mime_object_get_content_type(child) : nullptr;
        QString media = fromUtf8(type ? g_mime_content_type_get_media_type(type) : "text").toLower();
        types.append(media.isEmpty() ? QStringLiteral("text") : media);
    }
    return types;
}

std::optional<MimePart> MimeMessage::part(const PartPath &path) const
{
    GMimeObject *object = objectAt(d->message.get(), path);
    // The empty path is valid even without a body and is then described as text/plain; any other
    // path must lead to a part.
    if (!object && !path.isEmpty())
        return std::nullopt;
    return describe(object, path, true);
}

// Counts from one for people reading the message: {0, 2} becomes "1.3".
static QString pathText(const PartPath &path)
{
    QStringList parts;
    for (const int i : path)
        parts.append(QString::number(i + 1));
    return parts.isEmpty() ? QStringLiteral("top") : parts.join(QLatin1Char('.'));
}

// A message without a body has empty content at the empty path; elsewhere a missing part is an
// error.
Result<QByteArray> MimeMessage::content(const PartPath &path) const
{
    GMimeObject *object = objectAt(d->message.get(), path);
    if (!object) {
        if (path.isEmpty())
            return QByteArray();
        return makeError(QStringLiteral("The message has no part %1.").arg(pathText(path)));
    }
    if (GMIME_IS_MULTIPART(object))
        return makeError(QStringLiteral("Part %1 is a multipart and has no content of its own.").arg(pathText(path)));
    return decodedContent(object);
}

Result<QString> MimeMessage::text(const PartPath &path) const
{
    GMimeObject *object = objectAt(d->message.get(), path);
    if (!object) {
        if (path.isEmpty())
            return QString();
        return makeError(QStringLiteral("The message has no part %1.").arg(pathText(path)));
    }
    if (GMIME_IS_MULTIPART(object))
        return makeError(QStringLiteral("Part %1 is a multipart and has no text of its own.").arg(pathText(path)));
    return textOf(object);
}

// Ignores case and parameters but otherwise needs the full type, so "text" alone matches no part
// of type text/plain.
std::optional<PartPath> MimeMessage::findFirst(const QString &contentType) const
{
    PartPath found;
    const QString wanted = contentType.toLower();
    if (findDepthFirst(g_mime_message_get_mime_part(d->message.get()), {},
                       [&](GMimeObject *o) { return mimeTypeOf(o) == wanted; }, found))
        return found;
    return std::nullopt;
}

// Because the search enters enclosed messages, the HTML may come from one of them when no earlier
// part matches.
QString MimeMessage::htmlBody() const
{
    const std::optional<PartPath> path = findFirst(QStringLiteral("text/html"));
    if (!path)
        return {};
    return text(*path).valueOr(QString());
}

QString MimeMessage::plainBody() const
{
    GMimeObject *top = g_mime_message_get_mime_part(d->message.get());
    if (!top)
        return {};
    const QString type = mimeTypeOf(top);
    // A message that is a single text part of another kind, such as text/enriched, is taken as its
    // own plain body. HTML is not converted, so a message with HTML alone gives an empty string.
    if (type.startsWith(QLatin1String("text/")) && type != QLatin1String("text/html"))
        return textOf(top);
    const std::optional<PartPath> path = findFirst(QStringLiteral("text/plain"));
    if (!path)
        return {};
    return text(*path).valueOr(QString());
}

// Brackets and case are ignored, so "<A@x>" finds a part with the id "a@x".
std::optional<PartPath> MimeMessage::findByContentId(const QString &contentId) const
{
    const QString wanted = stripBrackets(contentId);
    // A blank id names no part, and would match one whose own id is blank after stripping.
    if (wanted.isEmpty())
        return std::nullopt;
    PartPath found;
    if (findDepthFirst(g_mime_message_get_mime_part(d->message.get()), {},
                       [&](GMimeObject *o) {
                           return stripBrackets(fromUtf8(g_mime_object_get_content_id(o)))
                                      .compare(wanted, Qt::CaseInsensitive) == 0;
                       },
                       found))
        return found;
    return std::nullopt;
}

// Looks for a line such as "begin 644 a.txt" followed later by a line "end" in the same text/plain
// part. The multiline option lets the anchors match at each line, and the static patterns are
// compiled once.
bool MimeMessage::hasUuencodedFile() const
{
    static const QRegularExpression begin(QStringLiteral("^begin [0-7]{3,4} \\S"),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression end(QStringLiteral("^end\\s*$"), QRegularExpression::MultilineOption);
    PartPath ignored;
    return findDepthFirst(g_mime_message_get_mime_part(d->message.get()), {},
                          [&](GMimeObject *o) {
                              if (!GMIME_IS_PART(o) || mimeTypeOf(o) != QLatin1String("text/plain"))
                                  return false;
                              const QString body = textOf(o);
                              // Most texts have no such line at all: the plain
                              // search is far cheaper than the pattern.
                              if (!body.contains(QLatin1String("begin ")))
                                  return false;
                              const QRegularExpressionMatch m = begin.match(body);
                              // The search for the end starts where the first match stopped, so an
                              // "end" line above the "begin" line does not count.
                              return m.hasMatch() && end.match(body, m.capturedEnd()).hasMatch();
                          },
                          ignored);
}

// The last index picks the child and the rest of the path its parent, which must be a multipart.
// The body of an enclosed message is therefore refused. A multipart that loses its last child
// stays in the tree.
Result<void> MimeMessage::removePart(const PartPath &path)
{
    if (path.isEmpty())
        return makeError(QStringLiteral("The top part of a message cannot be removed."));
    PartPath parentPath = path;
    const int index = parentPath.takeLast();
    GMimeObject *parent = objectAt(d->message.get(), parentPath);
    if (!parent || !GMIME_IS_MULTIPART(parent) || index < 0
        || index >= g_mime_multipart_get_count(GMIME_MULTIPART(parent)))
        return makeError(QStringLiteral("The message has no removable part %1.").arg(pathText(path)));
    // Removing hands the reference to the caller, and the smart pointer releases it at the end of
    // the scope.
    GPtr<GMimeObject> removed(g_mime_multipart_remove_at(GMIME_MULTIPART(parent), index));
    return {};
}

namespace {

using Observer = std::function<void(const MimePart &, int, int, bool)>;

// A part needs a file name to be taken, and one with a content id stays because the HTML may refer
// to it. Beyond that, either the disposition or a binary type is enough.
bool isDetachable(GMimeObject *object, const MimePart &info)
{
    if (GMIME_IS_MULTIPART(object))
        return false;
    if (info.fileName.isEmpty() || !info.contentId.isEmpty())
        return false;
    return info.disposition == QLatin1String("attachment") || info.isBinaryType();
}

// Visits siblings from last to first, so a removal shifts only those already handled and each path
// and position is that of the tree before the walk. With a body and two files at 0, 1, 2, taking 2
// leaves 1 in place. The detached parts are therefore listed from the end of the message.
void walk(GMimeObject *parent, const PartPath &parentPath, int level, QList<DetachedPart> &out, const Observer &observer)
{
    const int n = childCount(parent);
    for (int i = n - 1; i >= 0; --i) {
        GMimeObject *child = childAt(parent, i);
        if (!child)
            continue;
        PartPath path = parentPath;
        path.append(i);
        // Children go first, so an enclosed message that is itself taken is saved without the
        // attachments already taken from it.
        if (childCount(child) > 0)
            walk(child, path, level + 1, out, observer);
        const MimePart info = describe(child, path, false);
        // The body of an enclosed message is not a sub-part that can be
        // removed on its own, so it always stays.
        const bool taken = GMIME_IS_MULTIPART(parent) && isDetachable(child, info);
        // Called for parts that stay as well, and before the removal.
        if (observer)
            observer(info, level, i + 1, taken);
        if (!taken)
            continue;
        DetachedPart detached;
        detached.part = info;
        // A shallow description carries one blank child as a marker, which is not a real part of
        // the result.
        detached.part.children.clear();
        // The content has to be read before the removal below, which may free the child.
        detached.content = decodedContent(child);
        detached.level = level;
        detached.position = i + 1;
        out.append(std::move(detached));
        GPtr<GMimeObject> removed(g_mime_multipart_remove_at(GMIME_MULTIPART(parent), i));
    }
}

} // namespace

QList<DetachedPart> MimeMessage::takeAttachments(const Observer &observer)
{
    QList<DetachedPart> out;
    // The walk starts with the children of the top part at level 1. The top part itself is not
    // visited, so a message that consists of a single file gives an empty list.
    walk(g_mime_message_get_mime_part(d->message.get()), {}, 1, out, observer);
    return out;
}

// Writes the tree as it stands, with earlier header changes and removals included. The line ending
// chosen here is also what makes copy() and the size of enclosed messages use CR LF.
QByteArray MimeMessage::toBytes(LineEnding ending) const
{
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(d->message.get()), formatOptions(ending == LineEnding::CrLf), out.get());
    return streamBytes(out.get());
}

Result<void> MimeMessage::writeToFile(const QString &path, LineEnding ending) const
{
    // The whole message is serialised in memory before the file is touched.
    return writeFileAtomically(path, toBytes(ending));
}

} // namespace kv::mime
