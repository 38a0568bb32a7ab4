/*
 * Turns a stored colour number into a QColor, through the palette or by unpacking its bytes.
 */
#include "gridcolors.h"

namespace kv::gridwidgets {

QColor colorFromNumber(quint32 value, const QPalette &palette)
{
    if ((value & 0xFF000000u) == 0xFF000000u) {
        switch (value & 0xFFu) {
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::Text);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: return palette.color(QPalette::Button);
        default: return palette.color(QPalette::Window);
        }
    }
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace kv::gridwidgets
