#pragma once

// Colour numbers as the grid's colour columns store them: 0x00BBGGRR, and the
// system colours 0xFF0000nn (window 5, window text 8, highlight 13, highlight
// text 14, button face 15) taken from the palette.

#include <QColor>
#include <QPalette>

namespace kv::gridwidgets {

QColor colorFromNumber(quint32 value, const QPalette &palette);

} // namespace kv::gridwidgets
