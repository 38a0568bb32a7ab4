/*
 * Builds the function that sends finished pages either to the default printer or to a new preview
 * window; the prompter is captured by reference and must outlive it.
 */
#include "reportoutput.h"

#include <reportpreview/reportprinting.h>

#include <QPointer>

namespace kv::client::reports {

ReportOutput windowOutput(prompt::Prompter &prompter, QWidget *parent, QPointer<report::ReportPreviewWindow> *shown)
{
    // Becomes null if the parent is destroyed first, so a later preview simply opens without an
    // owner.
    QPointer<QWidget> owner(parent);
    return [&prompter, owner, shown](report::PageModel pages, const report::PdfInfo &info, bool preview) -> Result<void> {
        if (!preview)
            return report::printToDefaultPrinter(pages);
        if (shown && *shown)
            (*shown)->close();
        auto *window = new report::ReportPreviewWindow(prompter, owner.data());
        if (shown)
            *shown = window;
        // Closing deletes the window, which also clears the caller's QPointer.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(info.title);
        window->setReport(std::move(pages), info);
        window->show();
        return {};
    };
}

} // namespace kv::client::reports
