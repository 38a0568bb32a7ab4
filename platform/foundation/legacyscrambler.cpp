#include "legacyscrambler.h"

#include "ansitext.h"

namespace kv {

std::uint8_t RotateByte(std::uint8_t B, int N)
{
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
    for (char c : Key)
        sum += static_cast<unsigned char>(c);
    QByteArray out(Text.size(), Qt::Uninitialized);
    qsizetype k = 0;
    for (qsizetype i = 1; i <= Text.size(); ++i) {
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

} // namespace kv
