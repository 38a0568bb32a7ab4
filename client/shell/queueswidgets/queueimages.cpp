#include "queueimages.h"

#include <QPainter>

namespace kv::queueswidgets {

namespace {

QImage square(const QColor &fill, const QString &mark = {})
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (fill.isValid()) {
        // A flag on its pole.
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawLine(3, 2, 3, 14);
        p.setBrush(fill);
        p.drawRect(4, 2, 9, 6);
    }
    if (!mark.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, mark);
    }
    return image;
}

} // namespace

const std::vector<QImage> &queueGridImages()
{
    static const std::vector<QImage> images = [] {
        std::vector<QImage> list;
        // 0 white, 1 yellow, 2 green, 3 cyan, 4 blue, 5 grey, 6 red: USERFLAG's pictures.
        for (QColor c : {QColor(Qt::white), QColor(Qt::yellow), QColor(Qt::green), QColor(Qt::cyan), QColor(Qt::blue),
                         QColor(Qt::gray), QColor(Qt::red)})
            list.push_back(square(c));
        // 7.. alerts (referred, escalated, new mail, ...), 9 complete, 10-12 due dates.
        const char *marks[] = {"!", "E", "\u2713", "D", "D!", "D?", "@", "S", "W", "C", "N", "R", "T", "L", "B", "$", "?"};
        for (const char *m : marks)
            list.push_back(square(QColor(), QString::fromUtf8(m)));
        return list;
    }();
    return images;
}

} // namespace kv::queueswidgets
