#pragma once

#include "pagemodel.h"

#include <QString>

namespace kv::report {

// The state of a report preview without its window: the pages, the page
// shown and the zoom. The window shows `page()` at `zoom()` and enables its
// buttons from the can...() rules.
class PreviewState {
public:
    explicit PreviewState(PageModel model = {}) : m_model(std::move(model)) {}

    void setModel(PageModel model);
    const PageModel &model() const { return m_model; }
    int pageCount() const { return m_model.pageCount(); }
    int pageIndex() const { return m_page; }
    const Page *page() const { return m_page < pageCount() ? &m_model.pages[m_page] : nullptr; }

    bool canGoBack() const { return m_page > 0; }
    bool canGoForward() const { return m_page + 1 < pageCount(); }
    void first() { m_page = 0; }
    void prior() { m_page = qMax(0, m_page - 1); }
    void next() { m_page = qMax(0, qMin(pageCount() - 1, m_page + 1)); }
    void last() { m_page = qMax(0, pageCount() - 1); }
    void goTo(int index) { m_page = qBound(0, index, qMax(0, pageCount() - 1)); }

    // Zoom 1.0 shows a page at 96 dots per inch.
    double zoom() const { return m_zoom; }
    void zoomIn() { m_zoom = qMin(4.0, m_zoom * 1.25); }
    void zoomOut() { m_zoom = qMax(0.25, m_zoom / 1.25); }
    void setZoom(double zoom) { m_zoom = qBound(0.25, zoom, 4.0); }
    // The zoom at which the whole page width fits `pixels`.
    void fitWidth(int pixels);

    // "Page 2 of 5"; "No pages" when the report printed nothing.
    QString pageCaption() const;

private:
    PageModel m_model;
    int m_page = 0;
    double m_zoom = 1.0;
};

} // namespace kv::report
