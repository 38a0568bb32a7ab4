#pragma once

#include <report/previewstate.h>
#include <report/reportpainter.h>

#include <QMainWindow>

class QAction;
class QLabel;
class QScrollArea;

namespace kv::prompt {
class Prompter;
}

namespace kv::report {

// The preview of a prepared report: page navigation, zoom, printing through
// the print dialog and export to PDF. Its state lives in PreviewState.
class ReportPreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    // `prompter` (not owned) answers the export file question and shows errors.
    explicit ReportPreviewWindow(prompt::Prompter &prompter, QWidget *parent = nullptr);

    void setReport(PageModel model, PdfInfo info = {});
    PreviewState &state() { return m_state; }
    QLabel *pageLabel() const { return m_page; }

    // Writes the PDF; the path is asked for through the prompter.
    void exportPdf();
    void print();

public Q_SLOTS:
    void refresh();

private:
    prompt::Prompter &m_prompter;
    PreviewState m_state;
    PdfInfo m_info;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_page = nullptr;
    QLabel *m_caption = nullptr;
    QAction *m_first = nullptr;
    QAction *m_prior = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
};

} // namespace kv::report
