#pragma once

// TTimeLogFrm: the time-log browser window over TimeLogBrowserModel, and the
// main window's "&Time Log" command that opens it on the current queue.

#include <timelog/timelogbrowser.h>

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace kv::client {
class TMainForm;
}

namespace kv::timelog {

class TTimeLogFrm : public QDialog {
    Q_OBJECT
public:
    explicit TTimeLogFrm(TimeLogServices services, QWidget *parent = nullptr);

    TimeLogBrowserModel &model() { return m_model; }
    // Shows the model's current state (after the caller set the mode up).
    void refresh();
    // Hides "&Open Inquiry", "< &Previous" and "&Next >" (one inquiry).
    void SetSingleInquiry();

    QTableView *grid() const { return vstTimeLogs; }
    // The focused row of the list (-1: none).
    int currentRow() const;
    QPushButton *previousButton() const { return btnPrevious; }
    QPushButton *nextButton() const { return btnNext; }
    QPushButton *openButton() const { return btnOpen; }
    QPushButton *propertiesButton() const { return btnEdit; }
    QCheckBox *systemEventsBox() const { return ckShowSystemEvents; }
    QLineEdit *contactEdit() const { return edtContact; }

private:
    void run(const std::function<void()> &command);

    TimeLogBrowserModel m_model;
    prompt::Prompter *m_prompter;
    QLineEdit *edtContact, *edtCompany, *edtPhone, *edtPriority, *edtCategory, *edtProduct;
    QPlainTextEdit *memOrigProb, *memNotes;
    QTableView *vstTimeLogs;
    QPushButton *btnEdit, *btnClose, *btnOpen, *btnPrevious, *btnNext;
    QCheckBox *ckShowSystemEvents;
};

// The browser over one inquiry, modally, its stepping and "&Open Inquiry"
// hidden (the inquiry window's history tab). Errors are shown.
void ShowInquiryTimeLogs(const TimeLogServices &services, int inquiryId, QWidget *parent);
// The inquiry viewer: the browser over these inquiries in this order, on
// `current`, modally, with "&Open Inquiry" disabled (a known issue's linked
// inquiries while an inquiry window is open). Errors are shown.
void ShowInquiryList(const TimeLogServices &services, const QList<qint64> &inquiryIds, qint64 current, QWidget *parent);

// The main window's "&Time Log": the browser over the current queue's query,
// on the queue's current inquiry; "&Open Inquiry" then opens that inquiry.
void attachTimeLogBrowser(client::TMainForm &form, std::function<TimeLogServices()> services);

} // namespace kv::timelog
