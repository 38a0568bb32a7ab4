/*
 * Holds a group of small helpers: a keyed byte scrambler, the reading of relative times, note
 * header lines, elapsed time text and a shared list of tips. The overloads without a time read the
 * clock, and for note stamps the current format settings, then call the overloads that take these
 * values. Those give the same result for the same arguments, so a fixed time can be passed in.
 */
#include "kernel.h"

#include "ansitext.h"
#include "dateconvert.h"
#include "formattext.h"
#include "localesettings.h"

#include <core/exception.h>

#include <QCoreApplication>

#include <cmath>

namespace kv {

std::uint8_t RotateByte(std::uint8_t B, int N)
{
    // For N = -9 the remainder is -1, so 0x81 turns left by one place and gives 0x03. With a
    // remainder of 0 the shift by 8 falls outside the mask and B comes back unchanged.
    int r = N % 8; // C++ keeps the sign of N: a negative N turns left
    const unsigned b = B;
    if (r >= 0)
        return std::uint8_t(((b >> r) | (b << (8 - r))) & 0xFF);
    r = -r;
    return std::uint8_t(((b << r) | (b >> (8 - r))) & 0xFF);
}

QByteArray ScrambleBytes(const QByteArray &Text, const QByteArray &Key, bool Encode)
{
    int sum = 0;
    // The cast matters where char is signed: key bytes above 127 would count as negative and
    // change every rotation.
    for (char c : Key)
        sum += static_cast<unsigned char>(c);
    QByteArray out(Text.size(), Qt::Uninitialized);
    qsizetype k = 0;
    for (qsizetype i = 1; i <= Text.size(); ++i) {
        // Without a key the position itself, from 1, is the amount. With key "AB" the sum is 131,
        // so the first byte turns by 131 + 65 = 196, which is 4 places, and the second by 197,
        // which is 5.
        const int c = Key.isEmpty() ? int(i) : static_cast<unsigned char>(Key.at(k));
        const int n = sum + c;
        // Encoding turns odd positions right and even ones left; decoding the other way.
        const bool right = (i % 2 == 1) == Encode;
        out[i - 1] = char(RotateByte(static_cast<std::uint8_t>(Text.at(i - 1)), right ? n : -n));
        if (!Key.isEmpty())
            k = (k + 1) % Key.size();
    }
    return out;
}

QString ScrambleText(const QString &Text, const QString &Key, bool Encode)
{
    return fromAnsi(ScrambleBytes(toAnsi(Text), toAnsi(Key), Encode));
}

QDateTime ParseRelativeTime(const QString &Text)
{
    return ParseRelativeTime(Text, QDateTime::currentDateTime());
}

QDateTime ParseRelativeTime(const QString &Text, const QDateTime &now)
{
    const QString first = GetToken(Text, QStringLiteral(" "), 1);
    // Tested before the number is read, so a single word such as "4" gives no date instead of an
    // exception.
    if (first.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0 || !Text.contains(QLatin1Char(' ')))
        return {};
    bool ok = false;
    const int n = first.toInt(&ok);
    // toInt skips white space around the digits, so the comparison with the trimmed word is what
    // refuses a tab beside the number.
    if (!ok || n == -1 || first.trimmed() != first)
        throw Exception(QStringLiteral("I is equal to -1"));
    const QString unit = GetToken(Text, QStringLiteral(" "), 2).trimmed();
    if (unit.isEmpty())
        return {};
    // Only the first letter counts, in either case. "4 Hours" adds 4 * 3600 = 14400 seconds; the
    // 64-bit product keeps large counts from overflowing an int.
    switch (unit.at(0).toUpper().unicode()) {
    case 'D':
        return now.addDays(n);
    case 'H':
        return now.addSecs(qint64(n) * 3600);
    case 'M':
        return now.addSecs(qint64(n) * 60);
    case 'W':
        return now.addDays(qint64(n) * 7);
    default:
        return {};
    }
}

namespace {

QString noteStamp(const QString &user, const QDateTime &now, const FormatSettings &fs)
{
    // The name is filled in before the date is formatted and lands inside the quotes, so its
    // letters are not read as date fields. A translation must keep both the %s and the quotes.
    const QString pattern = QCoreApplication::translate(
        "Kernel", "\"*** %s *** \" mmm d, yyyy \"at\" hh:mm AM/PM\r\n");
    return fs.formatDateTime(formatText(pattern, {user}), now);
}

} // namespace

QString GetNoteStamp(const QString &operId)
{
    return GetNoteStamp(operId, QDateTime::currentDateTime(), CurrentFormatSettings());
}

QString GetNoteStamp(const QString &operId, const QDateTime &now, const FormatSettings &fs)
{
    return noteStamp(operId, now, fs);
}

QString GetIFormNoteStamp()
{
    return GetIFormNoteStamp(QDateTime::currentDateTime(), CurrentFormatSettings());
}

QString GetIFormNoteStamp(const QDateTime &now, const FormatSettings &fs)
{
    return noteStamp(QStringLiteral("[IFORM]"), now, fs);
}

QString FormatElapsedTime(double Days)
{
    // Counted in whole minutes; the small allowance keeps a value such as one
    // hour (1/24 of a day, not exact in binary) from showing as 59 minutes.
    const double minutes = Days * 1440.0;
    const auto total = static_cast<long long>(minutes + (minutes >= 0 ? 1e-6 : -1e-6));
    const long long d = total / 1440;
    const long long h = (total % 1440) / 60;
    const long long m = total % 60;
    return formatText(QStringLiteral("%.2d:%.2d:%.2d"), {d, h, m});
}

QList<TaggedHotTip> &stlTaggedHotTips()
{
    static QList<TaggedHotTip> list;
    return list;
}

} // namespace kv
