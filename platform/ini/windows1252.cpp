/*
 * Converts between Windows-1252 bytes and UTF-16 text, using one 32-entry table for 0x80 to 0x9F
 * in both directions and equal numbers for the rest.
 */
#include "windows1252.h"

#include <array>

namespace kv::text {

namespace {

// 0x80..0x9F; the rest of the code page is ISO 8859-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *dst = out.data();
    for (const char c : bytes) {
        // Where char is signed, byte 0x80 would be -128 and miss the range test, hence the cast.
        // As 0x80 it picks entry 0, the euro sign U+20AC.
        const auto b = static_cast<unsigned char>(c);
        *dst++ = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

namespace {

// Searches the table backwards: the position found plus 0x80 is the byte, so U+0178 at index 31
// gives 0x9F. `mapped` is left alone when nothing matches.
bool highByteOf(char16_t u, char &mapped)
{
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == u) {
            mapped = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

bool fitsWindows1252(const QString &text)
{
    char mapped = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0x100 && !highByteOf(u, mapped))
            return false;
        // 0x80..0x9F of Unicode are reachable only as the five unassigned bytes.
        if (u >= 0x80 && u <= 0x9F && !highByteOf(u, mapped))
            return false;
    }
    return true;
}

QByteArray toWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        char mapped = '?';
        if (!highByteOf(u, mapped))
            mapped = '?';
        out += mapped;
    }
    return out;
}

} // namespace kv::text
