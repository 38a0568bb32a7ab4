/*
 * Answers questions about the texts and bands of a prepared page, and supplies the font and device
 * for laying out text in hundredths of a millimetre.
 */
#include "pagemodel.h"
#include "layoutunits.h"

#include <QImage>

namespace kv::report {

QStringList Page::texts() const
{
    QStringList out;
    for (const PageItem &i : items)
        if (i.kind == ObjectKind::Text || i.kind == ObjectKind::RichText)
            out.append(i.text);
    return out;
}

QStringList Page::bandNames() const
{
    QStringList out;
    for (const PlacedBand &b : bands)
        out.append(b.name);
    return out;
}

// The pointers lead into items and hold only until that list changes.
QList<const PageItem *> Page::find(const QString &needle) const
{
    QList<const PageItem *> out;
    for (const PageItem &i : items)
        if ((i.kind == ObjectKind::Text || i.kind == ObjectKind::RichText) && i.text.contains(needle))
            out.append(&i);
    return out;
}

QFont layoutFont(const QString &family, double points, bool bold, bool italic)
{
    QFont f(family);
    // 10 points are 3.53 mm and give 353 pixels; the lower bound of 1 keeps a tiny size valid.
    f.setPixelSize(qMax(1, qRound(points * 25.4 / 72.0 * kUnitsPerMm)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

QPaintDevice *layoutDevice()
{
    // Made once, on first use, and kept; 100000 dots per metre are 2540 per inch.
    static QImage *device = [] {
        auto *image = new QImage(1, 1, QImage::Format_ARGB32);
        image->setDotsPerMeterX(int(kUnitsPerMm * 1000));
        image->setDotsPerMeterY(int(kUnitsPerMm * 1000));
        return image;
    }();
    return device;
}

} // namespace kv::report
