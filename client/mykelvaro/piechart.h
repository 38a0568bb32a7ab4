#pragma once

// PieChart (TGdiPieChart): a small "3-D" pie painted by the program itself.
// Every slice's top face is filled with a colour that is unique within the
// chart and kept as a text key ("#RRGGBB"), so the slice under the mouse is
// found from the exact colour of the pixel (sliceByColor). The darker sides,
// the anti-aliased outline and the background carry no key.
//
// Colours are worked in hue, luminance and saturation on the 0..240 scale
// (data/boards/hls.h). Slices are spread evenly around the hue circle at the
// luminance and saturation of #FF9999, the first slice at its hue.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv::mykelvaro {

struct PieSlice {
    QString Name;
    int Value = 0; // always above 0
};

// "#" and six upper-case hexadecimal digits, red, green, blue.
QString colorKey(const QColor &colour);
// HLS of colour, luminance + delta (16-bit arithmetic: below 0 wraps), back to RGB.
QColor adjustLuminance(const QColor &colour, int delta);
// Luminance - 30.
QColor darkenColor(const QColor &colour);
// The colour of slice index of count.
QColor sliceColor(int index, int count);
// The sweep of every slice in whole degrees: each rounded half to even, the
// last taking what is left of 360 so that the pie always closes.
std::vector<int> sliceSweeps(const std::vector<int> &values);
QColor chartBackground();

class PieChart {
public:
    explicit PieChart(QSize size = QSize(150, 120), int depth = 6);

    void clear();
    // A value of 0 or less is ignored.
    void addSlice(const QString &name, int value);
    int count() const { return int(m_slices.size()); }
    std::optional<PieSlice> sliceAt(int index) const;
    // The slice whose key equals colour's key; none for any other colour.
    std::optional<PieSlice> sliceByColor(const QColor &colour) const;
    int sliceIndexByColor(const QColor &colour) const;
    int total() const { return m_total; }
    int depth() const { return m_depth; }
    QSize size() const { return m_size; }
    // Keys of the slices as of the last drawing (empty before it).
    const QStringList &keys() const { return m_keys; }

    // Draws the chart at its size; with a size given, that becomes the size.
    QImage draw(std::optional<QSize> size = std::nullopt);

private:
    std::vector<PieSlice> m_slices;
    QStringList m_keys;
    QSize m_size;
    int m_total = 0;
    int m_depth = 6;
};

} // namespace kv::mykelvaro
