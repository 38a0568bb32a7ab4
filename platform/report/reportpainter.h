#pragma once

#include "pagemodel.h"

#include <core/result.h>

#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;

namespace kv::report {

// Paints one page with the painter's origin at the page's top left corner;
// `pixelsPerMm` is the device's scale (a printer's resolution / 25.4).
void paintPage(QPainter &painter, const Page &page, double pixelsPerMm);

// The page as a picture at `dpi` dots per inch, on white.
QImage renderPage(const Page &page, double dpi);

struct PdfInfo {
    QString title;
    QString subject;
    QString author;
    QString creator = QStringLiteral("Kelvaro 5");
};

// The pages as a PDF document (vector text) with the document information
// given. Landscape pages stay landscape.
[[nodiscard]] Result<QByteArray> pdfDocument(const PageModel &model, const PdfInfo &info);
// Writes the PDF under a temporary name beside `path` and renames it into
// place, replacing an older file.
[[nodiscard]] Result<void> exportPdf(const PageModel &model, const QString &path, const PdfInfo &info);

} // namespace kv::report
