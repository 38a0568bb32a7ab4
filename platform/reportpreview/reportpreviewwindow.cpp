/*
 * Shows a prepared report one page at a time in a scroll area and offers printing and PDF export.
 * The navigation and zoom actions, like setReport, change m_state and then call refresh, which
 * rebuilds caption, buttons and page picture from it. Printing and export take the whole model
 * from the same state, so the zoom and the current page do not affect them.
 */
#include "reportpreviewwindow.h"

#include "reportprinting.h"

#include <prompter/prompter.h>

#include <QAction>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>

namespace kv::report {

ReportPreviewWindow::ReportPreviewWindow(prompt::Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Preview"));
    setObjectName(QStringLiteral("ReportPreviewWindow"));
    auto *bar = addToolBar(QStringLiteral("Preview"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [&](const QString &text, QStyle::StandardPixmap icon, auto slot) {
        QAction *a = bar->addAction(style()->standardIcon(icon), text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("Print"), QStyle::SP_DialogSaveButton, [this] { print(); });
    action(QStringLiteral("Export PDF"), QStyle::SP_DriveFDIcon, [this] { exportPdf(); });
    bar->addSeparator();
    action(QStringLiteral("Zoom In"), QStyle::SP_ArrowUp, [this] { m_state.zoomIn(); refresh(); });
    action(QStringLiteral("Zoom Out"), QStyle::SP_ArrowDown, [this] { m_state.zoomOut(); refresh(); });
    // m_scroll is still null at this point; the lambda reads it when clicked, after the
    // constructor has set it. A viewport 1024 wide passes 1000 to fitWidth.
    action(QStringLiteral("Page Width"), QStyle::SP_TitleBarMaxButton,
           [this] { m_state.fitWidth(m_scroll->viewport()->width() - 24); refresh(); });
    bar->addSeparator();
    m_first = action(QStringLiteral("First"), QStyle::SP_MediaSkipBackward, [this] { m_state.first(); refresh(); });
    m_prior = action(QStringLiteral("Prior"), QStyle::SP_MediaSeekBackward, [this] { m_state.prior(); refresh(); });
    m_caption = new QLabel(this);
    m_caption->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_caption);
    m_next = action(QStringLiteral("Next"), QStyle::SP_MediaSeekForward, [this] { m_state.next(); refresh(); });
    m_last = action(QStringLiteral("Last"), QStyle::SP_MediaSkipForward, [this] { m_state.last(); refresh(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // No parent is given because setWidget makes the scroll area the label's owner.
    m_page = new QLabel;
    m_page->setObjectName(QStringLiteral("page"));
    m_scroll->setWidget(m_page);
    setCentralWidget(m_scroll);
    // Has to stay last: refresh uses the caption, the four navigation actions and the page label
    // without null checks.
    refresh();
}

void ReportPreviewWindow::setReport(PageModel model, PdfInfo info)
{
    m_info = std::move(info);
    // The title fallback and the window title both read model.title, so they must come before the
    // model is moved into m_state.
    if (m_info.title.isEmpty())
        m_info.title = model.title;
    if (!model.title.isEmpty())
        setWindowTitle(QStringLiteral("Preview - %1").arg(model.title));
    m_state.setModel(std::move(model));
    m_state.first();
    refresh();
}

// Code that changes the page or zoom through state() must call this afterwards to make the change
// visible.
void ReportPreviewWindow::refresh()
{
    m_caption->setText(m_state.pageCaption());
    m_first->setEnabled(m_state.canGoBack());
    m_prior->setEnabled(m_state.canGoBack());
    m_next->setEnabled(m_state.canGoForward());
    m_last->setEnabled(m_state.canGoForward());
    if (const Page *p = m_state.page()) {
        // The zoom scales the rendering itself, not a finished picture: zoom 1.5 renders with
        // 144.0.
        m_page->setPixmap(QPixmap::fromImage(renderPage(*p, 96.0 * m_state.zoom())));
    } else {
        m_page->clear();
    }
    // The scroll area does not resize its widget, so the label must take the new picture's size
    // itself or the scroll range would stay that of the page before.
    m_page->adjustSize();
}

void ReportPreviewWindow::exportPdf()
{
    const auto path = m_prompter.saveFileName(QStringLiteral("Export to PDF"), {}, QStringLiteral("PDF files (*.pdf)"));
    if (!path || path->isEmpty())
        return;
    // The qualification is needed: inside this class the plain name finds the member function,
    // which hides the free one.
    if (auto written = report::exportPdf(m_state.model(), *path, m_info); !written)
        m_prompter.error(windowTitle(), written.error());
}

void ReportPreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (auto printed = printPages(m_state.model(), printer); !printed)
        m_prompter.error(windowTitle(), printed.error());
}

} // namespace kv::report
