/*
 * Paints the boards' small pictures and cork textures with QPainter when they are first asked for.
 * boardPixmap is the entry for named pictures and keeps each result in a cache, while
 * boardMenuIcon paints a new icon on each call. priorityBitmap turns a priority into a name that
 * boardPixmap takes.
 */
#include "boardpixmaps.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace kv::boardswidgets {

namespace {

// Scatters random specks over a base colour. The fixed seed gives the same texture on each run.
QPixmap cork(QColor base, quint32 seed)
{
    QPixmap pm(128, 128);
    pm.fill(base);
    QPainter p(&pm);
    QRandomGenerator rng(seed);
    for (int i = 0; i < 2600; ++i) {
        // shade runs from -35 to 34: 20 gives lighter(120) and -20 gives darker(120).
        const int shade = int(rng.bounded(70)) - 35;
        QColor c = base.lighter(100 + shade);
        if (shade < 0)
            c = base.darker(100 - shade);
        p.setPen(c);
        const int x = int(rng.bounded(128)), y = int(rng.bounded(128));
        p.drawPoint(x, y);
        // Each third speck is two pixels wide; the modulo wraps it from column 127 to column 0, so
        // it continues across the seam when the picture is tiled.
        if (i % 3 == 0)
            p.drawPoint((x + 1) % 128, y);
    }
    return pm;
}

// A new QPixmap has undefined content, so it must be filled before anything is painted on it.
QPixmap canvas(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap draw(const QString &name)
{
    if (name == QLatin1String("CORK1"))
        return cork(QColor(176, 128, 78), 1);
    if (name == QLatin1String("CORK2"))
        return cork(QColor(150, 148, 140), 2);
    if (name == QLatin1String("PIN")) {
        QPixmap pm = canvas(26, 22);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 90, 90), 2));
        p.drawLine(13, 12, 18, 21);
        p.setPen(QColor(120, 0, 0));
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(QRectF(6, 1, 14, 12));
        p.setBrush(QColor(255, 140, 140));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(9, 3, 4, 3));
        return pm;
    }
    if (name == QLatin1String("GRIP")) {
        QPixmap pm = canvas(12, 12);
        QPainter p(&pm);
        p.setPen(QColor(80, 80, 80));
        // k takes 3, 7 and 11: two diagonals that get shorter towards the lower right corner, and
        // a single dot in it.
        for (int k = 3; k <= 11; k += 4)
            p.drawLine(11, k, k, 11);
        return pm;
    }
    QPixmap pm = canvas(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("EXPIRES")) {
        p.setPen(QColor(40, 40, 40));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(8, 8, 8, 4);
        p.drawLine(8, 8, 11, 9);
    } else if (name == QLatin1String("LOWPRI")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 200));
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(13, 6), QPointF(8, 13)}));
    } else if (name == QLatin1String("HIPRI")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 30, 30));
        p.drawPolygon(QPolygonF({QPointF(3, 11), QPointF(13, 11), QPointF(8, 3)}));
    } else if (name == QLatin1String("ALERTPRI")) {
        p.setPen(QColor(120, 0, 0));
        p.setBrush(QColor(255, 210, 0));
        p.drawPolygon(QPolygonF({QPointF(1, 15), QPointF(15, 15), QPointF(8, 1)}));
        p.setPen(QPen(QColor(120, 0, 0), 2));
        p.drawLine(8, 6, 8, 10);
        p.drawPoint(8, 13);
    }
    return pm; // EMPTY16x16 and unknown names: a blank square
}

} // namespace

// The cache has no lock, and pixmaps belong to the GUI thread, so call it only from there. An
// unknown name is cached too, as a blank square.
QPixmap boardPixmap(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, draw(name));
    return *it;
}

// The range test comes before the array access: 2 gives "HIPRI", while -1 or 4 gives an empty
// string.
QString priorityBitmap(int priority)
{
    static const char *const names[] = {"LOWPRI", "EMPTY16x16", "HIPRI", "ALERTPRI"};
    return priority >= 0 && priority <= 3 ? QString::fromLatin1(names[priority]) : QString();
}

// The board itself is common to all images; 1 adds a yellow dot, 3 a red dot and 2 a diagonal
// stroke. Other values leave the plain board.
QIcon boardMenuIcon(int image)
{
    QPixmap pm = canvas(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(90, 60, 30));
    p.setBrush(QColor(190, 140, 90));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    if (image == 1 || image == 3) {
        p.setPen(Qt::NoPen);
        p.setBrush(image == 3 ? QColor(220, 20, 20) : QColor(255, 230, 0));
        p.drawEllipse(QRectF(8, 1, 7, 7));
    } else if (image == 2) {
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.drawLine(4, 12, 12, 4);
    }
    return QIcon(pm);
}

} // namespace kv::boardswidgets
