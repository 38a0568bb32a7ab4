#pragma once
// "Print Inquiry": the reports of kind "I"; Print (or a double click) runs the
// chosen one for the inquiry and shows it, and the dialog stays open; Close
// ends it.
#include <client/reports/inquiryreport.h>
#include <client/reports/reportsinternal.h>

#include <QDialog>

class QPushButton;
class QTreeView;

namespace kv::prompt {
class Prompter;
}

namespace kv::client::reports {

class TfrmInquiryReport : public QDialog {
    Q_OBJECT
public:
    // `model` is not owned; `output` shows the pages (windowOutput() in the program).
    TfrmInquiryReport(InquiryReportModel &model, prompt::Prompter &prompter, ReportOutput output, QWidget *parent = nullptr);

    QTreeView *list() const { return m_list; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *closeButton() const { return m_close; }

    void btnPrintClick();

private:
    InquiryReportModel &m_model;
    prompt::Prompter &m_prompter;
    ReportOutput m_output;
    QTreeView *m_list;
    QPushButton *m_print;
    QPushButton *m_close;
};

} // namespace kv::client::reports
