#pragma once
// "Print Inquiry": inquiries chosen by number, owner, department and priority,
// previewed (the dialog stays) or printed (the dialog closes) through the
// built-in inquiry printout.
#include <bugs/printinquiry.h>

#include <core/formatsettings.h>

#include <reportpreview/reportpreviewwindow.h>

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace kv::prompt {
class Prompter;
}

namespace kv::bugs {

class TfrmPrintInquiry : public QDialog {
    Q_OBJECT
public:
    TfrmPrintInquiry(std::shared_ptr<db::Connection> connection, prompt::Prompter &prompter, FormatSettings formats,
                     QWidget *parent = nullptr);

    PrintInquiryChoice choice() const;
    // Builds the statement and previews or prints it; the error is shown.
    bool run(bool preview);
    report::ReportPreviewWindow *preview() const { return m_preview; }

    QLineEdit *edInquiryNo;
    QLabel *lblPriority;
    QComboBox *cbPriority;
    QGroupBox *grpFilters;
    QRadioButton *rbAssignment;
    QRadioButton *rbDepartment;
    QLineEdit *edAssignment;
    QLineEdit *edDepartment;
    QCheckBox *cbTimeLogs;
    QCheckBox *cbLinks;
    QLineEdit *edTitle;
    QPushButton *btnPreview;
    QPushButton *btnPrint;
    QPushButton *btnClose;

private:
    void updateState();
    std::shared_ptr<db::Connection> m_connection;
    prompt::Prompter &m_prompter;
    FormatSettings m_formats;
    QPointer<report::ReportPreviewWindow> m_preview;
};

// Shows "Print Inquiry" with the number filled in.
void ShowPrintInquiry(const std::shared_ptr<db::Connection> &connection, prompt::Prompter &prompter, const FormatSettings &formats,
                      const QString &inqNo, QWidget *parent);

} // namespace kv::bugs
