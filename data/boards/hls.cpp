/*
 * Converts colours between QColor, the integer form and the hue, lightness and saturation scale in
 * whole-number arithmetic. rgbToHls and hlsToRgb are near inverses: both round to integers, so a
 * round trip can shift a channel slightly. The functions share no state and can be called in any
 * order.
 */
#include "hls.h"

#include <algorithm>

namespace kv::boards {

namespace {
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// Gives one channel on the 0 to 240 scale, between the low level n1 and the high level n2: it
// rises over the first sixth of the circle, holds until half, falls until two thirds, then stays
// low. Adding 20 before dividing by 40 rounds to nearest.
int hueToRgb(int n1, int n2, int hue)
{
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return n1;
}
} // namespace

QColor fromWindowsColor(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

int toWindowsColor(const QColor &colour) { return colour.red() | (colour.green() << 8) | (colour.blue() << 16); }

Hls rgbToHls(const QColor &colour)
{
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    Hls out;
    out.lightness = ((cMax + cMin) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    if (cMax == cMin) {
        out.saturation = 0;
        out.hue = kUndefinedHue;
        return out;
    }
    // cMax differs from cMin here, so neither divisor can be zero.
    if (out.lightness <= kHlsMax / 2)
        out.saturation = ((cMax - cMin) * kHlsMax + (cMax + cMin) / 2) / (cMax + cMin);
    else
        out.saturation = ((cMax - cMin) * kHlsMax + (2 * kRgbMax - cMax - cMin) / 2) / (2 * kRgbMax - cMax - cMin);
    const int rDelta = ((cMax - r) * (kHlsMax / 6) + (cMax - cMin) / 2) / (cMax - cMin);
    const int gDelta = ((cMax - g) * (kHlsMax / 6) + (cMax - cMin) / 2) / (cMax - cMin);
    const int bDelta = ((cMax - b) * (kHlsMax / 6) + (cMax - cMin) / 2) / (cMax - cMin);
    if (r == cMax)
        out.hue = bDelta - gDelta;
    else if (g == cMax)
        out.hue = kHlsMax / 3 + rDelta - bDelta;
    else
        out.hue = 2 * kHlsMax / 3 + gDelta - rDelta;
    // Reds leaning to blue come out negative: (255, 0, 128) gives 20 - 40 = -20, stored as 220.
    if (out.hue < 0)
        out.hue += kHlsMax;
    if (out.hue > kHlsMax)
        out.hue -= kHlsMax;
    return out;
}

QColor hlsToRgb(Hls hls)
{
    const int h = std::clamp(hls.hue, 0, kHlsMax);
    const int l = std::clamp(hls.lightness, 0, kHlsMax);
    const int s = std::clamp(hls.saturation, 0, kHlsMax);
    if (s == 0) {
        // The division truncates: grey 128 has lightness 120 and comes back as 127.
        const int v = l * kRgbMax / kHlsMax;
        return QColor(v, v, v);
    }
    const int m2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax : l + s - ((l * s) + kHlsMax / 2) / kHlsMax;
    const int m1 = 2 * l - m2;
    auto channel = [&](int hue) { return std::clamp((hueToRgb(m1, m2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax, 0, 255); };
    return QColor(channel(h + kHlsMax / 3), channel(h), channel(h - kHlsMax / 3));
}

} // namespace kv::boards
