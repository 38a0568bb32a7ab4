#pragma once

#include <QFont>

class QPaintDevice;

namespace kv::report {

// Text is laid out in hundredths of a millimetre so that measuring and
// painting agree on every device: fonts get a pixel size in that unit and a
// painter is scaled from it to the device.
inline constexpr double kUnitsPerMm = 100.0;

// A font of `points` size in layout units, without hinting (hinting would
// make widths depend on the device).
QFont layoutFont(const QString &family, double points, bool bold, bool italic);

// A paint device of 2540 dots per inch (one dot per layout unit) for rich
// text documents, whose character formats are given in points.
QPaintDevice *layoutDevice();

} // namespace kv::report
