#pragma once

// The time-log windows: TInqTab_Timelogs, the inquiry window's time-log tab
// page (a thin widget over TimeLogTabModel), TfrmTimeLogAuditReason, and the
// wiring of the "timelog" and "billing" tab kinds into the client.

#include <timelog/timelogtab.h>
#include <windowwidgets/inquiryrecordform.h>

#include <picklist/picklistdata.h>

#include <QDialog>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QTableView;

namespace kv::picklist {
class TorvListEdit;
}

namespace kv::timelog {

class TfrmTimeLogAuditReason : public QDialog {
    Q_OBJECT
public:
    TfrmTimeLogAuditReason(AuditReasonModel &model, QWidget *parent = nullptr);
    ~TfrmTimeLogAuditReason() override;
    picklist::TorvListEdit *reasonEdit() const { return ORVledReason; }

public Q_SLOTS:
    void accept() override;

private:
    AuditReasonModel &m_model;
    picklist::PickListStore m_store;
    picklist::TorvListEdit *ORVledReason;
};

class TInqTab_Timelogs : public QWidget, public TimeLogTabModel, public inquiry::IWidgetTab {
    Q_OBJECT
public:
    explicit TInqTab_Timelogs(TimeLogServices services, QWidget *parent = nullptr);

    QWidget *PageWidget() override { return this; }
    void SetTimeLogs(const inquiry::RecordList &list) override;
    void SetContract(const std::shared_ptr<cmlinks::IContract> &contract) override;
    void Refresh() override;

    QTableView *grid() const { return vstTimeLogs; }
    // The focused row of the list (-1: none).
    int currentRow() const;
    QPushButton *newButton() const { return btnNewTime; }
    QPushButton *propertiesButton() const { return btnEditTime; }
    QPushButton *deleteButton() const { return btnDeleteTime; }
    QCheckBox *systemEventsBox() const { return ckShowSystemEvents; }

public Q_SLOTS:
    void btnNewTimeClick();
    void btnEditTimeClick();
    void btnDeleteTimeClick();

private:
    void fill(int current = -1);
    void run(const std::function<void()> &command);

    prompt::Prompter *m_prompter;
    QTableView *vstTimeLogs = nullptr;
    QPushButton *btnDeleteTime = nullptr, *btnNewTime = nullptr, *btnEditTime = nullptr;
    QCheckBox *ckShowSystemEvents = nullptr;
};

// The client's time-log services over its dialog services: the real
// time-entry dialogs and the reason dialog over `parent` (or the window in
// front).
TimeLogServices clientTimeLogServices(const inquiry::DialogServices &dialog, QWidget *parent);

// Adds the "timelog" (TInqTab_Timelogs) and "billing" (TInqTab_Billing) tab
// kinds; `services` is asked each time a page is made.
void registerTimeLogTabs(inquiry::TabPageRegistry &registry, std::function<TimeLogServices()> services);

} // namespace kv::timelog
