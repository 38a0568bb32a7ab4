/*
 * Holds the process-wide GMime set-up and turns bytes of mail into Unicode. The option getters
 * initialise GMime first and build their objects once, so callers share them and must not free
 * them. Decoding tries the declared charset, then UTF-8, then Windows-1252, and has
 * keepConverterFor hold an iconv converter open before it converts. keepConvertersFor does this
 * ahead of time for the charsets found in a message header.
 */
#include "gmimeglue_p.h"

#include <QSet>

#include <mutex>

#include <iconv.h>

namespace kv::mime::detail {

void ensureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

GMimeParserOptions *parserOptions()
{
    static GMimeParserOptions *options = [] {
        ensureGMime();
        GMimeParserOptions *o = g_mime_parser_options_new();
        g_mime_parser_options_set_address_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_allow_addresses_without_domain(o, TRUE);
        // Order matters: nearly any byte string passes as Windows-1252, so UTF-8, which rejects
        // most other 8-bit text, has to be tried first.
        static const char *fallback[] = {"UTF-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(o, fallback);
        return o;
    }();
    return options;
}

GMimeFormatOptions *formatOptions(bool crlf)
{
    static GMimeFormatOptions *dos = [] {
        ensureGMime();
        GMimeFormatOptions *o = g_mime_format_options_new();
        g_mime_format_options_set_newline_format(o, GMIME_NEWLINE_FORMAT_DOS);
        return o;
    }();
    static GMimeFormatOptions *unix_ = [] {
        ensureGMime();
        GMimeFormatOptions *o = g_mime_format_options_new();
        g_mime_format_options_set_newline_format(o, GMIME_NEWLINE_FORMAT_UNIX);
        return o;
    }();
    return crlf ? dos : unix_;
}

static QString fromWindows1252(const QByteArray &bytes)
{
    keepConverterFor("windows-1252");
    gsize written = 0;
    GError *error = nullptr;
    // The fallback string covers the five bytes Windows-1252 leaves undefined.
    char *utf8 = g_convert_with_fallback(bytes.constData(), bytes.size(), "UTF-8", "WINDOWS-1252", "?",
                                         nullptr, &written, &error);
    // Latin-1 maps each byte to one character and cannot fail, so the caller gets text even when
    // the conversion does not work.
    if (!utf8) {
        g_clear_error(&error);
        return QString::fromLatin1(bytes);
    }
    QString result = QString::fromUtf8(utf8, qsizetype(written));
    g_free(utf8);
    return result;
}

void keepConverterFor(const QByteArray &charset)
{
    // A converter stays loaded while a conversion with it is open: one is
    // opened for each charset and never closed. Names are kept as given;
    // their number is bounded, so that messages naming endless made-up
    // charsets cannot grow the list.
    static std::mutex mutex;
    static QSet<QByteArray> seen;
    if (charset.isEmpty() || charset.size() > 64)
        return;
    const QByteArray key = charset.toLower();
    const std::lock_guard<std::mutex> lock(mutex);
    if (seen.contains(key) || seen.size() >= 64)
        return;
    // Noted before the name is resolved, so an unknown charset is tried once and counts towards
    // the 64 like the others. The lock is held through iconv_open as well.
    seen.insert(key);
    ensureGMime();
    const char *name = g_mime_charset_iconv_name(key.constData());
    if (!name || g_ascii_strcasecmp(name, "UTF-8") == 0)
        return;
    (void)::iconv_open("UTF-8", name); // never closed: see above
}

void keepConvertersFor(QByteArrayView message)
{
    // The header ends at the first empty line.
    qsizetype end = message.indexOf(QByteArrayView("\n\r\n"));
    const qsizetype lf = message.indexOf(QByteArrayView("\n\n"));
    // The earlier of the two line-end styles wins: in "A: b\n\nx\r\n\r\n" lf is 4 and end is 8, so
    // the header is the first 4 bytes. With neither found, the whole message counts as header.
    if (end < 0 || (lf >= 0 && lf < end))
        end = lf;
    const QByteArrayView header = end < 0 ? message : message.first(end);
    for (qsizetype at = header.indexOf(QByteArrayView("=?")); at >= 0; at = header.indexOf(QByteArrayView("=?"), at + 2)) {
        const qsizetype close = header.indexOf('?', at + 2);
        if (close < 0)
            break;
        // For "=?iso-8859-1?Q?" at 0, close is 12 and the charset has 12 - 0 - 2 = 10 bytes.
        QByteArray charset = header.sliced(at + 2, close - at - 2).toByteArray();
        // RFC 2231 adds a language: "=?charset*language?".
        if (const qsizetype star = charset.indexOf('*'); star >= 0)
            charset.truncate(star);
        if (charset.size() <= 64 && !charset.contains('\n') && !charset.contains(' '))
            keepConverterFor(charset);
    }
    for (const char c : header) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            keepConverterFor("windows-1252");
            break;
        }
    }
}

// g_convert gives null when a byte does not convert, and the whole input then goes to the next
// choice. Text declared as UTF-8 skips the conversion and is checked instead. Without a charset,
// the bytes C3 A9 are valid UTF-8 and give é; E9 alone is not, and gives é through Windows-1252.
QString decodeCharset(const QByteArray &bytes, const QString &charset)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray name = charset.trimmed().toLatin1();
    if (!name.isEmpty()) {
        const char *iconvName = g_mime_charset_iconv_name(name.constData());
        if (g_ascii_strcasecmp(iconvName, "UTF-8") != 0) {
            keepConverterFor(name);
            gsize written = 0;
            GError *error = nullptr;
            char *utf8 = g_convert(bytes.constData(), bytes.size(), "UTF-8", iconvName, nullptr, &written, &error);
            if (utf8) {
                QString result = QString::fromUtf8(utf8, qsizetype(written));
                g_free(utf8);
                return result;
            }
            g_clear_error(&error);
        }
    }
    if (g_utf8_validate(bytes.constData(), bytes.size(), nullptr))
        return QString::fromUtf8(bytes);
    return fromWindows1252(bytes);
}

QByteArray streamBytes(GMimeStream *stream)
{
    QByteArray out;
    if (!stream)
        return out;
    // The stream may have been read before, so it is rewound. A read error ends the loop like the
    // end of data, and the bytes gathered so far are returned.
    g_mime_stream_reset(stream);
    char buffer[16384];
    for (;;) {
        const ssize_t n = g_mime_stream_read(stream, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, qsizetype(n));
    }
    return out;
}

} // namespace kv::mime::detail
