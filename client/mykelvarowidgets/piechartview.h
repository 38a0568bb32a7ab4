#pragma once

// The chart image with its hover label, and the legend of its slices.

#include <client/mykelvaro/piechart.h>

#include <QLabel>
#include <QWidget>

class QVBoxLayout;

namespace kv::mykelvaro {

struct ChartRow;

class PieChartView : public QLabel {
    Q_OBJECT
public:
    explicit PieChartView(QWidget *parent = nullptr, QSize size = QSize(200, 130));
    void setRows(const std::vector<ChartRow> &rows);
    PieChart &chart() { return m_chart; }
    const QImage &image() const { return m_image; }
    QLabel *hintLabel() const { return m_hint; }
    // What hovering at `pos` shows; hides the label over no slice.
    void hoverAt(const QPoint &pos);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    PieChart m_chart;
    QImage m_image;
    QLabel *m_hint = nullptr;
};

// TGdiPieChartLegendFrame: one row per slice with its swatch, name and value.
class TGdiPieChartLegendFrame : public QWidget {
    Q_OBJECT
public:
    explicit TGdiPieChartLegendFrame(QWidget *parent = nullptr);
    void ShowChart(const PieChart &chart);
    int rowCount() const { return m_rows; }
    // min(rows x 22 + 16, 110)
    static int legendHeight(int rows) { return std::min(rows * 22 + 16, 110); }

private:
    QVBoxLayout *m_layout = nullptr;
    int m_rows = 0;
};

} // namespace kv::mykelvaro
