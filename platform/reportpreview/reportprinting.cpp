/*
 * Sends a page model to a printer as one job, giving each page its own paper size and orientation.
 * Both entry points end in printPages, which treats a model without pages as success and starts no
 * job.
 */
#include "reportprinting.h"

#include <report/reportpainter.h>

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace kv::report {

namespace {

// QPageSize is given the upright size and the orientation turns it: a landscape page of 297 x 210
// mm becomes size 210 x 297 with Landscape.
QPageLayout layoutOf(const Page &page)
{
    return QPageLayout(QPageSize(page.landscape ? page.size.transposed() : page.size, QPageSize::Millimeter),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

Result<void> printPages(const PageModel &model, QPrinter &printer)
{
    if (model.pages.isEmpty())
        return {};
    printer.setFullPage(true);
    printer.setDocName(model.title);
    // Beginning the painter opens the first page, so its layout must be set before; later layouts
    // are set before newPage for the same reason.
    printer.setPageLayout(layoutOf(model.pages.first()));
    QPainter painter;
    if (!painter.begin(&printer))
        return makeError(ErrorKind::Io, QStringLiteral("The printer \"%1\" cannot print").arg(printer.printerName()));
    for (int i = 0; i < model.pages.size(); ++i) {
        if (i > 0) {
            printer.setPageLayout(layoutOf(model.pages[i]));
            if (!printer.newPage())
                return makeError(ErrorKind::Io, QStringLiteral("The printer stopped at page %1").arg(i + 1));
        }
        // Converts dots per inch to dots per millimetre: 600 dpi gives about 23.6.
        paintPage(painter, model.pages[i], printer.resolution() / 25.4);
    }
    if (!painter.end())
        return makeError(ErrorKind::Io, QStringLiteral("The printer \"%1\" did not finish").arg(printer.printerName()));
    return {};
}

Result<void> printToDefaultPrinter(const PageModel &model)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return makeError(ErrorKind::NotConfigured, QStringLiteral("No printer is installed on this machine"));
    QPrinter printer(info, QPrinter::HighResolution);
    return printPages(model, printer);
}

} // namespace kv::report
