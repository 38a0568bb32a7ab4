#pragma once

// "Schedule Inquiry": a call-back or a wait on the in-memory inquiry
// (ScheduleModel). Modal result Accepted for OK; the Yes of Remove is
// reported by removed() after the dialog closed with Accepted.

#include <dialogs/schedulemodel.h>

#include <QDialog>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace kv::inquiry {

class TfrmInquirySchedule : public QDialog {
    Q_OBJECT
public:
    TfrmInquirySchedule(DialogServices services, PriorityAsker askPriority, QWidget *parent = nullptr);
    // Raises EFrameworkAssertion for a schedule without its moment.
    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry);
    // True when the dialog closed through Remove (modal result Yes).
    bool removed() const { return m_removed; }

    QRadioButton *rzrbnSchedule() const { return m_schedule; }
    QRadioButton *rzrbnWait() const { return m_wait; }
    QLineEdit *rzmkeDate() const { return m_date; }
    QLineEdit *rzmkeTime() const { return m_time; }
    QPushButton *rzbtnRemove() const { return m_remove; }
    QTimeEdit *RzTimePicker1() const { return m_timePicker; }
    QCalendarWidget *RzCalendar1() const { return m_calendar; }

    void accept() override;

public Q_SLOTS:
    void rzbtnRemoveClick();

private:
    void chooseKind(ScheduleKind kind);
    void calendarChanged();

    ScheduleModel m_model;
    QRadioButton *m_schedule;
    QRadioButton *m_wait;
    QCalendarWidget *m_calendar;
    QTimeEdit *m_timePicker;
    QLineEdit *m_date;
    QLineEdit *m_time;
    QWidget *m_timePanel;
    QLabel *m_description;
    QPushButton *m_remove;
    bool m_removed = false;
};

} // namespace kv::inquiry
