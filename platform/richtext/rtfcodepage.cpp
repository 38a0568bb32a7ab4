/*
 * Decodes bytes of a code page to UTF-16 and maps charsets and characters to pages and bytes.
 * Decoding takes 1252 and page numbers of zero or less through the built-in table; other pages use
 * a cached iconv converter, or the table again when iconv cannot open one. Threads share the
 * converters: one lock covers the cache, and each converter's own lock is held for a whole decode.
 */
#include "rtfcodepage.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace kv::richtext {

namespace {

// 0x80..0x9F of Windows-1252; the rest of the page equals Latin-1.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

void appendWindows1252(QString &out, const char *bytes, qsizetype size)
{
    const qsizetype start = out.size();
    out.resize(start + size);
    QChar *dst = out.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Byte 0x93 has index 19 in the table and gives U+201C; byte 0xE9 is outside the range and
        // becomes U+00E9 directly.
        dst[i] = QChar(b >= 0x80 && b < 0xA0 ? cp1252High[b - 0x80] : char16_t(b));
    }
}

// iconv descriptors are not thread-safe, so each one is used under its lock.
// Opening one costs far more than the lock, hence the cache.
struct Converter {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    std::mutex lock;
};

// The cache lock is held while opening, so two threads cannot open one page twice. A failed open
// is cached too and is not tried again. Entries are not removed, so the returned pointer stays
// valid after the lock is released.
Converter *converterFor(int codePage)
{
    static std::mutex cacheLock;
    static std::map<int, Converter *> cache; // lives for the program
    std::lock_guard guard(cacheLock);
    auto it = cache.find(codePage);
    if (it != cache.end())
        return it->second;
    auto *c = new Converter;
    QByteArray name;
    switch (codePage) {
    case 10000: name = "MACINTOSH"; break;
    case 65001: name = "UTF-8"; break;
    case 20866: name = "KOI8-R"; break;
    case 1361: name = "JOHAB"; break;
    default: name = "CP" + QByteArray::number(codePage); break;
    }
    // The byte order is named so that iconv writes no byte order mark into the text.
    c->cd = iconv_open("UTF-16LE", name.constData());
    cache.emplace(codePage, c);
    return c;
}

} // namespace

int windows1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // Unassigned slots hold 0xFFFD, so without the second test U+FFFD would come back as byte
    // 0x81.
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] == c && c != 0xFFFD)
            return 0x80 + i;
    return -1;
}

void appendDecoded(QString &out, int codePage, const char *bytes, qsizetype size)
{
    if (size <= 0)
        return;
    if (codePage == 1252 || codePage <= 0) {
        appendWindows1252(out, bytes, size);
        return;
    }
    Converter *c = converterFor(codePage);
    if (c->cd == reinterpret_cast<iconv_t>(-1)) {
        appendWindows1252(out, bytes, size);
        return;
    }
    std::lock_guard guard(c->lock);
    // An earlier decode may have stopped inside a sequence; this puts the shared descriptor back
    // in its initial state.
    iconv(c->cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray buffer(size * 4 + 8, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes);
    size_t inLeft = size_t(size);
    while (inLeft > 0) {
        char *outPtr = buffer.data();
        size_t outLeft = size_t(buffer.size());
        const size_t r = iconv(c->cd, &in, &inLeft, &outPtr, &outLeft);
        const qsizetype produced = (buffer.size() - qsizetype(outLeft)) / 2;
        // What was converted before an error is kept. On E2BIG the loop goes on from the advanced
        // input pointer.
        out.append(reinterpret_cast<const QChar *>(buffer.constData()), produced);
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a truncated multi-byte sequence): mark and go on.
            out.append(QChar(0xFFFD));
            // Stepping over one byte guarantees progress; a lone lead byte at the end gives one
            // U+FFFD.
            ++in;
            --inLeft;
            iconv(c->cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

int codePageForCharset(int charset)
{
    switch (charset) {
    case 0: return 1252; // ANSI_CHARSET is Western whatever the document's page
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

bool isDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

} // namespace kv::richtext
