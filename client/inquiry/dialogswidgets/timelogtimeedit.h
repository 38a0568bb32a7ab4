#pragma once

// "Edit Time": the start and end of a time entry, each a date and a time
// picker. OK refuses an end before the start; equal times are accepted.

#include <dialogs/dialogservices.h>

#include <QDateTime>
#include <QDialog>

#include <optional>

class QDateEdit;
class QTimeEdit;

namespace kv::inquiry {

// The OK check: empty when start and end may be kept.
QString TimeLogTimeEditCheck(const QDateTime &start, const QDateTime &end);

class TfrmTimeLogTimeEdit : public QDialog {
    Q_OBJECT
public:
    TfrmTimeLogTimeEdit(DialogServices services, const QDateTime &start, const QDateTime &end, QWidget *parent = nullptr);

    QDateTime start() const;
    QDateTime end() const;
    QDateEdit *startDate() const { return m_startDate; }
    QTimeEdit *startTime() const { return m_startTime; }
    QDateEdit *endDate() const { return m_endDate; }
    QTimeEdit *endTime() const { return m_endTime; }

    void accept() override;

private:
    DialogServices m_services;
    QDateEdit *m_startDate;
    QTimeEdit *m_startTime;
    QDateEdit *m_endDate;
    QTimeEdit *m_endTime;
};

} // namespace kv::inquiry
