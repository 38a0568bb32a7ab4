#pragma once

// Internal: the GMime side of the MIME module. Included only by .cpp files.

#include <gmime/gmime.h>

#include "mailaddress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace kv::mime::detail {

// GMime is initialised once per process and never shut down (other threads
// may still hold messages at exit).
void ensureGMime();

// Parser options shared by every parse: lenient compliance modes and the
// fallback charsets for undeclared 8-bit text (UTF-8, then Windows-1252).
GMimeParserOptions *parserOptions();

// Format options for writing: CRLF or LF line ends.
GMimeFormatOptions *formatOptions(bool crlf);

struct GObjectUnref {
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

inline QString fromUtf8(const char *s) { return s ? QString::fromUtf8(s) : QString(); }
inline QString takeUtf8(char *s)
{
    GString_ owner(s);
    return fromUtf8(s);
}

// Bytes in `charset` (may be empty) to Unicode. An unknown or empty charset, or
// bytes that do not convert, fall back to UTF-8 when valid and Windows-1252
// otherwise. Never fails.
QString decodeCharset(const QByteArray &bytes, const QString &charset);

// Keeps the converters loaded that decoding `message` will use: those of the
// charsets its header names in encoded words ("=?charset?...") and, when the
// header holds 8-bit bytes, that of the fallback charset. The C library loads
// a converter for each conversion and unloads it soon after the last one is
// closed; without this, a run over many messages loads the same converters
// again and again (a load of a shared library each time).
void keepConvertersFor(QByteArrayView message);
// The same for one charset (a name as a message gives it).
void keepConverterFor(const QByteArray &charset);

// Everything a GMime stream holds, from its start.
QByteArray streamBytes(GMimeStream *stream);

// Appends the mailboxes of a GMime address list (groups flattened).
void appendAddresses(InternetAddressList *list, QList<MailAddress> &out);

} // namespace kv::mime::detail
