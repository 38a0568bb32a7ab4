#pragma once

#include "reportdesign.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class QTextDocument;

namespace kv::report {

// One thing drawn on a prepared page. Rectangles are in millimetres from the
// page's top left corner.
struct PageItem {
    ObjectKind kind = ObjectKind::Text;
    QString band;   // name of the band that placed it
    QString object; // name of the design object
    QRectF rect;
    QString text;   // Text: the final text; RichText: the document's plain text
    QFont font;     // pixel size in hundredths of a millimetre (see layoutunits.h)
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool frame = false;
    QColor color = Qt::black;
    QColor fill;
    double lineWidth = 0.2;
    QImage image;                                // Picture
    std::shared_ptr<const QTextDocument> rich;   // RichText, laid out in layout units
    double richOffset = 0;                       // RichText: millimetres of the document above this piece
};

// A band as it was placed, for tests and the outline.
struct PlacedBand {
    QString name;
    BandKind kind = BandKind::Master;
    double top = 0;    // millimetres from the page's top
    double height = 0;
    bool continued = false; // the rest of a band that was split at the end of the previous page
};

struct Page {
    QSizeF size; // millimetres, as printed (landscape already applied)
    bool landscape = false;
    QList<PageItem> items;
    QList<PlacedBand> bands;

    // The texts of the text items in the order they were placed.
    QStringList texts() const;
    // The names of the bands in the order they were placed.
    QStringList bandNames() const;
    // The text items whose text contains `needle`.
    QList<const PageItem *> find(const QString &needle) const;
};

// The result of preparing a report: its pages, ready to paint, print or export.
struct PageModel {
    QString title;
    QList<Page> pages;

    int pageCount() const { return int(pages.size()); }
};

} // namespace kv::report
