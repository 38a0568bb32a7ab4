#pragma once

#include "mailaddress.h"
#include "mimepart.h"

#include <core/result.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kv::mime {

enum class LineEnding { CrLf, Lf };

// One RFC 822 / MIME message held in memory: the header, the tree of parts and
// their content. Shared by the mail viewer, the client's mail back end and the
// background mail programs.
//
// Parsing is lenient: a damaged message yields whatever header and parts can be
// read (missing boundaries end at the end of the input, bad encodings decode as
// far as they go, undeclared 8-bit header text is read as UTF-8 when valid and
// as Windows-1252 otherwise). Only input that has no header at all is refused.
//
// Texts returned are decoded (RFC 2047 words, charsets) to QString. The class is
// move-only; copy() makes an independent deep copy.
class MimeMessage {
public:
    MimeMessage();  // an empty message with no header and an empty text/plain body
    ~MimeMessage();
    MimeMessage(MimeMessage &&) noexcept;
    MimeMessage &operator=(MimeMessage &&) noexcept;
    MimeMessage(const MimeMessage &) = delete;
    MimeMessage &operator=(const MimeMessage &) = delete;

    static Result<MimeMessage> parse(const QByteArray &bytes);
    static Result<MimeMessage> parseFile(const QString &path);
    MimeMessage copy() const;

    // --- header -----------------------------------------------------------
    // Decoded, unfolded value of the first header of that name (any case);
    // empty when absent.
    QString header(const QString &name) const;
    QStringList headerValues(const QString &name) const;
    bool hasHeader(const QString &name) const;
    // The top-level header lines as stored ("Name: raw value"), in order.
    QStringList headerLines() const;

    QList<MailAddress> from() const;
    QList<MailAddress> to() const;
    QList<MailAddress> cc() const;
    QList<MailAddress> bcc() const;
    QList<MailAddress> replyTo() const;
    QString subject() const;
    QDateTime date() const;          // invalid when missing or unreadable
    QString messageId() const;       // without angle brackets
    QString inReplyTo() const;       // without angle brackets
    QStringList references() const; // without angle brackets

    // Replaces every header of that name by one with the value (encoded as
    // RFC 2047 when it is not plain ASCII).
    void setHeader(const QString &name, const QString &value);
    void appendHeader(const QString &name, const QString &value);
    // Removes every header of that name; returns how many were removed.
    int removeHeader(const QString &name);
    // Removes every top-level header whose stored line ("Name: raw value")
    // satisfies the predicate; returns how many were removed.
    int removeHeaderLinesIf(const std::function<bool(const QString &line)> &predicate);

    // --- parts ------------------------------------------------------------
    MimePart structure() const;
    // The media types (lower case, "text" when missing) of the top part's
    // direct sub-parts, as structure().children would give them, without
    // describing the whole tree.
    QStringList childMediaTypes() const;
    std::optional<MimePart> part(const PartPath &path) const;
    // Decoded content of a leaf part (transfer encoding undone, bytes as
    // declared by its charset). Error for a path that names no leaf part.
    Result<QByteArray> content(const PartPath &path) const;
    // Content of a part as text: decoded and converted from its charset.
    Result<QString> text(const PartPath &path) const;

    // The first part (top part first, then depth-first) whose content type is
    // `contentType` (lower case "type/subtype").
    std::optional<PartPath> findFirst(const QString &contentType) const;
    // The text of the first text/html part, or empty.
    QString htmlBody() const;
    // The top part when it is text but not HTML, else the first text/plain
    // part, or empty.
    QString plainBody() const;
    // The part whose Content-ID (brackets optional) matches, any case.
    std::optional<PartPath> findByContentId(const QString &contentId) const;

    // True when a text part holds a uuencoded file ("begin <mode> <name>"
    // ... "end").
    bool hasUuencodedFile() const;

    // Removes one part from its parent multipart. The top part cannot be
    // removed; the paths of later siblings shift down by one.
    Result<void> removePart(const PartPath &path);

    // Takes every attachment out of the message: a part with a file name, no
    // Content-ID, and either disposition "attachment" or a binary media type.
    // Parts with a Content-ID (pictures shown inside an HTML body) stay. Walks
    // each multipart from its last sub-part to its first, going into a
    // sub-part's own sub-parts before deciding about that sub-part, and
    // returns the parts in the order they were taken. `observer`, when given,
    // sees each part as it is visited, with whether it is taken.
    QList<DetachedPart> takeAttachments(
        const std::function<void(const MimePart &, int level, int position, bool taken)> &observer = {});

    // --- output -----------------------------------------------------------
    QByteArray toBytes(LineEnding ending = LineEnding::CrLf) const;
    // Writes under a temporary name and renames into place.
    Result<void> writeToFile(const QString &path, LineEnding ending = LineEnding::CrLf) const;

    struct Private;

private:
    explicit MimeMessage(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
    friend struct BuilderAccess;
};

} // namespace kv::mime
