/*
 * Shows a pie chart as a picture with a hint near the mouse, and lists a chart's slices in a
 * legend. Setting the rows refills the chart, redraws the image and puts it on the label; hovering
 * then takes the colour of the pixel under the mouse from that same image and asks the chart which
 * slice has it. The legend is filled separately from a chart passed to it, so it has to be shown
 * again after the rows change.
 */
#include "piechartview.h"

#include <client/mykelvaro/dashboard.h>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kv::mykelvaro {

PieChartView::PieChartView(QWidget *parent, QSize size) : QLabel(parent), m_chart(size, 6)
{
    setFixedSize(size);
    // Without tracking, Qt sends move events only while a button is held, and a plain hover would
    // show no hint.
    setMouseTracking(true);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->setStyleSheet(QStringLiteral("background:#FFFFE1;border:1px solid #808080;"));
    m_hint->hide();
    m_image = m_chart.draw();
    setPixmap(QPixmap::fromImage(m_image));
}

void PieChartView::setRows(const std::vector<ChartRow> &rows)
{
    m_chart.clear();
    for (const ChartRow &r : rows)
        m_chart.addSlice(r.name, r.value);
    m_image = m_chart.draw();
    setPixmap(QPixmap::fromImage(m_image));
    m_hint->hide();
}

void PieChartView::hoverAt(const QPoint &pos)
{
    if (!m_image.rect().contains(pos)) {
        m_hint->hide();
        return;
    }
    const auto slice = m_chart.sliceByColor(m_image.pixelColor(pos));
    if (!slice) {
        m_hint->hide();
        return;
    }
    m_hint->setText(QStringLiteral(" %1 (%2) ").arg(slice->Name).arg(slice->Value));
    m_hint->adjustSize();
    // The hint slides back at the right edge: in a view 200 wide with a hint 60 wide, x = 170
    // gives 174 + 60 > 200, so left becomes 140. Near the top it drops below the pointer: y = 5
    // gives -3, so top becomes 20.
    int left = pos.x() + 4;
    if (left + m_hint->width() > width())
        left = width() - m_hint->width();
    int top = pos.y() - 8;
    if (top < 0)
        top = 20;
    m_hint->move(left, top);
    m_hint->show();
}

void PieChartView::mouseMoveEvent(QMouseEvent *event) { hoverAt(event->position().toPoint()); }

void PieChartView::leaveEvent(QEvent *) { m_hint->hide(); }

TGdiPieChartLegendFrame::TGdiPieChartLegendFrame(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 1, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch();
}

void TGdiPieChartLegendFrame::ShowChart(const PieChart &chart)
{
    // The last item is the stretch from the constructor, so the loop stops at one. Deleting a
    // layout item does not delete its widget, hence both deletes.
    while (m_layout->count() > 1) {
        QLayoutItem *item = m_layout->takeAt(0);
        delete item->widget();
        delete item;
    }
    const QColor base = chartBackground();
    setStyleSheet(QStringLiteral("TGdiPieChartLegendFrame{border-top:1px solid %1;}").arg(adjustLuminance(base, -60).name()));
    m_rows = chart.count();
    for (int i = 0; i < chart.count(); ++i) {
        auto *row = new QWidget(this);
        row->setObjectName(objectName() + QStringLiteral("item") + QString::number(i));
        // legendHeight reckons with the same 22 pixels a row.
        row->setFixedHeight(22);
        row->setAutoFillBackground(true);
        QPalette p = row->palette();
        p.setColor(QPalette::Window, adjustLuminance(base, i % 2 ? 10 : -10));
        row->setPalette(p);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 0, 4, 0);
        auto *swatch = new QLabel(row);
        swatch->setFixedSize(10, 10);
        const QColor c = sliceColor(i, chart.count());
        swatch->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;").arg(c.name(), adjustLuminance(c, -100).name()));
        auto *name = new QLabel(chart.sliceAt(i)->Name, row);
        name->setObjectName(QStringLiteral("lblName"));
        auto *value = new QLabel(QString::number(chart.sliceAt(i)->Value), row);
        value->setObjectName(QStringLiteral("lblValue"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(swatch);
        h->addWidget(name, 1);
        h->addWidget(value);
        m_layout->insertWidget(i, row);
    }
}

} // namespace kv::mykelvaro
