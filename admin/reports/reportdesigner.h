#pragma once

#include <core/result.h>

#include <QByteArray>
#include <QDialog>
#include <QDomElement>

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace kv::report {
class ReportEngine;
class ReportPreviewWindow;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::reports {

class TFastReportsEngine;

// The designer of the built-in engine: the design file's XML in an editor
// beside a live preview that is prepared again shortly after each change.
// A design that does not read or prepare shows its error instead of pages.
// The file is written (whole, under a temporary name) only when the text
// changed and the user saves; leaving without changes writes nothing, so a
// report whose file does not exist yet gets none.
class TReportDesigner : public QDialog {
    Q_OBJECT
public:
    TReportDesigner(const TFastReportsEngine &engines, const QDomElement &item, prompt::Prompter &prompter,
                    QWidget *parent = nullptr);
    ~TReportDesigner() override;

    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *status() const { return m_status; }
    report::ReportPreviewWindow *preview() const { return m_preview; }
    bool modified() const { return m_text != m_saved; }

    // Prepares the current text now (the timer calls it after typing stops).
    void refreshPreview();
    [[nodiscard]] Result<void> save();

protected:
    void done(int result) override;

private:
    const TFastReportsEngine &m_engines;
    QDomElement m_item;
    prompt::Prompter &m_prompter;
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_status = nullptr;
    report::ReportPreviewWindow *m_preview = nullptr;
    QTimer *m_timer = nullptr;
    QByteArray m_text;
    QByteArray m_saved;
    bool m_exists = false;
};

} // namespace kv::reports
