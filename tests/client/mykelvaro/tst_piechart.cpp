// The dashboard's pie chart: colour keys, luminance arithmetic, the hue
// spread, the sweeps (the last slice closing the pie), and finding a slice
// from the exact colour of a drawn pixel.

#include <client/mykelvaro/piechart.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace kv::mykelvaro;

namespace {

TEST(PieChart, ColorKeysAreUpperCaseWebColours)
{
    EXPECT_EQ(colorKey(QColor(0xFF, 0x99, 0x99)), QStringLiteral("#FF9999"));
    EXPECT_EQ(colorKey(QColor(0x0a, 0xb0, 0x0c)), QStringLiteral("#0AB00C"));
    EXPECT_EQ(colorKey(QColor(0, 0, 0)), QStringLiteral("#000000"));
}

TEST(PieChart, SliceHuesSpreadEvenlyFromTheBaseColour)
{
    struct Case {
        int index, count;
        QString key;
    };
    // Hue 0, 80 and 160 at luminance 192 and saturation 240.
    const Case cases[] = {
        {0, 1, QStringLiteral("#FF9999")}, {0, 3, QStringLiteral("#FF9999")}, {1, 3, QStringLiteral("#99FF99")},
        {2, 3, QStringLiteral("#9999FF")}, {1, 2, QStringLiteral("#99FFFF")}, {3, 6, QStringLiteral("#99FFFF")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colorKey(sliceColor(c.index, c.count)), c.key) << c.index << " of " << c.count;
    // Keys within one chart are all different.
    for (int n = 1; n <= 24; ++n) {
        QStringList keys;
        for (int i = 0; i < n; ++i)
            keys << colorKey(sliceColor(i, n));
        keys.removeDuplicates();
        EXPECT_EQ(keys.size(), n) << n << " slices";
    }
}

TEST(PieChart, LuminanceAdjustsOnTheHlsScale)
{
    struct Case {
        QColor in;
        int delta;
        QString key;
    };
    const Case cases[] = {
        // Luminance 192 - 30 = 162 at hue 0 and saturation 240.
        {QColor(0xFF, 0x99, 0x99), -30, QStringLiteral("#FF5959")},
        {QColor(0xFF, 0x99, 0x99), 30, QStringLiteral("#FFD9D9")},
        {QColor(0xFF, 0xFF, 0xFF), -240, QStringLiteral("#000000")},
        // Below zero the 16-bit luminance wraps and comes out white.
        {QColor(0x10, 0x10, 0x10), -60, QStringLiteral("#FFFFFF")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colorKey(adjustLuminance(c.in, c.delta)), c.key) << colorKey(c.in).toStdString() << " " << c.delta;
    EXPECT_EQ(darkenColor(QColor(0xFF, 0x99, 0x99)), adjustLuminance(QColor(0xFF, 0x99, 0x99), -30));
}

TEST(PieChart, SweepsRoundHalfToEvenAndTheLastSliceCloses)
{
    struct Case {
        std::vector<int> values;
        std::vector<int> sweeps;
    };
    const Case cases[] = {
        {{5}, {360}},
        {{1, 1, 1}, {120, 120, 120}},
        {{1, 2}, {120, 240}},
        {{1, 1, 1, 1, 1, 1, 1}, {51, 51, 51, 51, 51, 51, 54}},
        // 360 / 16 = 22.5 rounds to 22 (even), the last takes the rest.
        {{1, 15}, {22, 338}},
        // 3 x 360 / 16 = 67.5 rounds to 68 (even).
        {{3, 13}, {68, 292}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        const auto got = sliceSweeps(c.values);
        EXPECT_EQ(got, c.sweeps);
        int sum = 0;
        for (int s : got)
            sum += s;
        if (!got.empty())
            EXPECT_EQ(sum, 360);
    }
}

TEST(PieChart, ValuesOfZeroOrLessAreIgnored)
{
    PieChart chart;
    chart.addSlice(QStringLiteral("a"), 3);
    chart.addSlice(QStringLiteral("zero"), 0);
    chart.addSlice(QStringLiteral("negative"), -4);
    chart.addSlice(QStringLiteral("b"), 2);
    EXPECT_EQ(chart.count(), 2);
    EXPECT_EQ(chart.total(), 5);
    EXPECT_FALSE(chart.sliceAt(2).has_value());
    EXPECT_EQ(chart.sliceAt(1)->Name, QStringLiteral("b"));
    chart.clear();
    EXPECT_EQ(chart.count(), 0);
    EXPECT_EQ(chart.total(), 0);
}

TEST(PieChart, AnEmptyChartDrawsOnlyTheBackground)
{
    PieChart chart(QSize(80, 60));
    const QImage image = chart.draw();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), chartBackground()) << x << "," << y;
}

// A point of the top face in the middle of slice i's sweep, half way out.
QPoint facePoint(const PieChart &chart, const std::vector<int> &sweeps, int i)
{
    int start = 0;
    for (int k = 0; k < i; ++k)
        start += sweeps[size_t(k)];
    const double mid = (start + sweeps[size_t(i)] / 2.0) * M_PI / 180.0;
    const double rx = (chart.size().width() - 6) / 2.0, ry = (chart.size().height() - chart.depth() - 6) / 2.0;
    const double cx = 3 + rx, cy = 3 + ry;
    // Clockwise from the positive x axis: y grows downwards on screen.
    return QPoint(int(std::lround(cx + std::cos(mid) * rx * 0.6)), int(std::lround(cy + std::sin(mid) * ry * 0.6)));
}

TEST(PieChart, ThePixelOfASliceFaceFindsItsSliceAndNothingElseDoes)
{
    PieChart chart(QSize(200, 160), 6);
    const std::vector<int> values = {5, 3, 2, 1};
    const QStringList names = {QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Carl"), QStringLiteral("Dora")};
    for (size_t i = 0; i < values.size(); ++i)
        chart.addSlice(names[int(i)], values[i]);
    const QImage image = chart.draw();
    ASSERT_EQ(chart.keys().size(), 4);
    const auto sweeps = sliceSweeps(values);
    for (int i = 0; i < 4; ++i) {
        const QPoint p = facePoint(chart, sweeps, i);
        const auto slice = chart.sliceByColor(image.pixelColor(p));
        ASSERT_TRUE(slice.has_value()) << names[i].toStdString() << " at " << p.x() << "," << p.y();
        EXPECT_EQ(slice->Name, names[i]);
        EXPECT_EQ(chart.keys()[i], colorKey(sliceColor(i, 4)));
    }
    // The background corner and the dark side below the face find nothing.
    EXPECT_FALSE(chart.sliceByColor(image.pixelColor(0, 0)).has_value());
    const int sideY = 3 + (160 - 6 - 6) + 3; // just under the face's lowest point
    EXPECT_FALSE(chart.sliceByColor(image.pixelColor(100, sideY)).has_value());
    EXPECT_EQ(colorKey(image.pixelColor(100, sideY)), colorKey(darkenColor(image.pixelColor(facePoint(chart, sweeps, 0)))))
        << "the side under the first slice is its darkened colour";
}

TEST(PieChart, OneSliceFillsTheWholeFace)
{
    PieChart chart(QSize(120, 100));
    chart.addSlice(QStringLiteral("only"), 7);
    const QImage image = chart.draw();
    const QColor face = sliceColor(0, 1);
    for (const QPoint p : {QPoint(30, 45), QPoint(90, 45), QPoint(60, 20), QPoint(60, 70)})
        EXPECT_EQ(image.pixelColor(p), face) << p.x() << "," << p.y();
}

} // namespace
