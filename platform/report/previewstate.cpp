/*
 * Keeps the page index and the zoom in range when the pages or the available width change.
 */
#include "previewstate.h"

namespace kv::report {

void PreviewState::setModel(PageModel model)
{
    m_model = std::move(model);
    m_page = qBound(0, m_page, qMax(0, pageCount() - 1));
}

void PreviewState::fitWidth(int pixels)
{
    const Page *p = page();
    if (!p || p->size.width() <= 0)
        return;
    // A 210 mm page is about 794 pixels wide at zoom 1.0, so 1588 pixels give 2.0.
    setZoom(pixels / (p->size.width() / 25.4 * 96.0));
}

QString PreviewState::pageCaption() const
{
    if (pageCount() == 0)
        return QStringLiteral("No pages");
    return QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(pageCount());
}

} // namespace kv::report
