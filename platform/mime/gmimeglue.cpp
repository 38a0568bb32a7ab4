#include "gmimeglue_p.h"

#include <mutex>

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
    gsize written = 0;
    GError *error = nullptr;
    // The fallback string covers the five bytes Windows-1252 leaves undefined.
    char *utf8 = g_convert_with_fallback(bytes.constData(), bytes.size(), "UTF-8", "WINDOWS-1252", "?",
                                         nullptr, &written, &error);
    if (!utf8) {
        g_clear_error(&error);
        return QString::fromLatin1(bytes);
    }
    QString result = QString::fromUtf8(utf8, qsizetype(written));
    g_free(utf8);
    return result;
}

QString decodeCharset(const QByteArray &bytes, const QString &charset)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray name = charset.trimmed().toLatin1();
    if (!name.isEmpty()) {
        const char *iconvName = g_mime_charset_iconv_name(name.constData());
        if (g_ascii_strcasecmp(iconvName, "UTF-8") != 0) {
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
