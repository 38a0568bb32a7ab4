/*
 * Paints a round chart with a dark side below it and finds a slice again from the colour of a
 * pixel. addSlice collects the slices; draw then gives each one a colour, records the matching
 * keys and paints the layers from the bottom up. A lookup by colour therefore finds nothing until
 * draw has run. The free functions do the colour and angle arithmetic and keep no state.
 */
#include "piechart.h"

#include <data/boards/hls.h>

#include <QPainter>

#include <cmath>

namespace kv::mykelvaro {

namespace {
constexpr int kHlsMax = 240;

// Rounds half to even, as the chart's angle and hue arithmetic does.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }
} // namespace

QString colorKey(const QColor &colour)
{
    return QStringLiteral("#%1%2%3")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor adjustLuminance(const QColor &colour, int delta)
{
    boards::Hls hls = boards::rgbToHls(colour);
    // Lightness 20 with delta -30 becomes 65526 here, not -10.
    hls.lightness = int(quint16(hls.lightness + delta));
    return boards::hlsToRgb(hls);
}

QColor darkenColor(const QColor &colour) { return adjustLuminance(colour, -30); }

QColor sliceColor(int index, int count)
{
    const boards::Hls base = boards::rgbToHls(QColor(0xFF, 0x99, 0x99));
    // Without slices there is no step to divide the circle by, so the base colour is returned.
    if (count <= 0)
        return boards::hlsToRgb(base);
    boards::Hls hls = base;
    // With three slices the step is 80, so indexes 0, 1 and 2 lie 0, 80 and 160 beyond the base
    // hue; the remainder brings the sum back below 240.
    hls.hue = roundHalfEven(index * (double(kHlsMax) / count) + base.hue) % kHlsMax;
    return boards::hlsToRgb(hls);
}

std::vector<int> sliceSweeps(const std::vector<int> &values)
{
    std::vector<int> out;
    long long total = 0;
    for (int v : values)
        total += v;
    if (values.empty() || total <= 0)
        return out;
    int used = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // Seven equal values round to 51 degrees each, so the last one gets 360 - 306 = 54.
        if (i + 1 == values.size()) {
            out.push_back(360 - used);
        } else {
            const int sweep = roundHalfEven(values[i] * (360.0 / double(total)));
            out.push_back(sweep);
            used += sweep;
        }
    }
    return out;
}

QColor chartBackground() { return QColor(0xE5, 0xE4, 0xCD); }

PieChart::PieChart(QSize size, int depth) : m_size(size), m_depth(depth) {}

void PieChart::clear()
{
    m_slices.clear();
    m_keys.clear();
    m_total = 0;
}

void PieChart::addSlice(const QString &name, int value)
{
    // Keeping only positive values means that sliceSweeps returns one sweep for each slice, which
    // draw relies on when it indexes the result.
    if (value <= 0)
        return;
    m_slices.push_back(PieSlice{name, value});
    m_total += value;
}

std::optional<PieSlice> PieChart::sliceAt(int index) const
{
    if (index < 0 || index >= count())
        return std::nullopt;
    return m_slices[size_t(index)];
}

int PieChart::sliceIndexByColor(const QColor &colour) const
{
    // An unknown key gives -1, which passes the test below and is returned as it is.
    const int i = m_keys.indexOf(colorKey(colour));
    return i < count() ? i : -1;
}

std::optional<PieSlice> PieChart::sliceByColor(const QColor &colour) const
{
    const int i = sliceIndexByColor(colour);
    if (i < 0)
        return std::nullopt;
    return m_slices[size_t(i)];
}

QImage PieChart::draw(std::optional<QSize> size)
{
    if (size)
        m_size = *size;
    const int n = count();
    const int w = m_size.width();
    const int h = m_size.height();
    m_keys.clear();
    std::vector<QColor> colours;
    // Key i has to belong to slice i, since sliceByColor uses the position of the key as the
    // slice's index.
    for (int i = 0; i < n; ++i) {
        colours.push_back(sliceColor(i, n));
        m_keys << colorKey(colours.back());
    }

    QImage image(m_size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A new QImage has undefined pixels, so the whole area is filled before anything else.
    p.fillRect(QRect(0, 0, w, h), chartBackground());
    if (n == 0)
        return image;

    std::vector<int> values;
    for (const PieSlice &s : m_slices)
        values.push_back(s.Value);
    const std::vector<int> sweeps = sliceSweeps(values);
    const QPen outline(QColor(30, 30, 30, 50), 1);
    const int pieW = w - 6;
    // At 150 by 120 and depth 6 the pie is 144 by 108; the lowest layer starts at 9 and ends at
    // 117, leaving the same margin of 3 as at the top.
    const int pieH = h - m_depth - 6;

    // Angles run clockwise from the positive x axis; Qt counts sixteenths of
    // a degree anticlockwise, hence the signs.
    auto layer = [&](int top, bool dark, bool withOutline) {
        int start = 0;
        for (int i = 0; i < n; ++i) {
            const QRect box(3, top, pieW, pieH);
            p.setPen(Qt::NoPen);
            p.setBrush(dark ? darkenColor(colours[size_t(i)]) : colours[size_t(i)]);
            // Opaque fills without smoothing keep the face's colour exact;
            // the outline alone is anti-aliased.
            p.setRenderHint(QPainter::Antialiasing, false);
            if (sweeps[size_t(i)] >= 360)
                p.drawEllipse(box);
            else if (sweeps[size_t(i)] > 0)
                p.drawPie(box, -start * 16, -sweeps[size_t(i)] * 16);
            if (withOutline) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(outline);
                p.setBrush(Qt::NoBrush);
                // drawPie would add a radius line to a full circle. A slice whose sweep rounded to
                // 0 paints nothing but keeps its key.
                if (sweeps[size_t(i)] >= 360)
                    p.drawEllipse(box);
                else if (sweeps[size_t(i)] > 0)
                    p.drawPie(box, -start * 16, -sweeps[size_t(i)] * 16);
            }
            start += sweeps[size_t(i)];
        }
    };
    layer(m_depth + 3, true, true);
    for (int t = m_depth - 1; t >= 1; --t)
        layer(t + 3, true, false);
    // The bright face comes last so that it covers the dark layers, which for depth 6 were painted
    // at 9 and then from 8 up to 4.
    layer(3, false, true);
    return image;
}

} // namespace kv::mykelvaro
