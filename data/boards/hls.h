#pragma once

// Colours as the boards store them (a Windows colour value 0x00BBGGRR) and
// their hue, lightness and saturation on the 0 to 240 scale.

#include <QColor>

namespace kv::boards {

struct Hls {
    int hue = 0;
    int lightness = 0;
    int saturation = 0;
};

QColor fromWindowsColor(int value);
int toWindowsColor(const QColor &colour);
Hls rgbToHls(const QColor &colour);
// Values outside 0..240 are clamped first.
QColor hlsToRgb(Hls hls);

} // namespace kv::boards
