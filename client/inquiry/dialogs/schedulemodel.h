#pragma once

// The "Schedule Inquiry" dialog (TfrmInquirySchedule) without its window: a
// call-back at a date and time (STATE S) or a wait until a date (STATE W),
// both kept in WHENSCHED, set on the in-memory inquiry; the caller saves it.
//
// Nothing is written until the typed date and time have both been read: a
// text that is no date leaves the inquiry as it was and says why. Remove
// takes a waiting inquiry back to P only after a new priority was chosen.

#include "dialogservices.h"
#include "prioritymodel.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <memory>

namespace kv::data {
class IINQUIRY;
}

namespace kv::inquiry {

enum class ScheduleKind { None, Callback, Wait };

class ScheduleModel {
public:
    ScheduleModel(DialogServices services, PriorityAsker askPriority);

    // Keeps the inquiry and reads its schedule. A scheduled or waiting
    // inquiry without a usable WHENSCHED raises EFrameworkAssertion (the
    // caller then does not show the dialog).
    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry);

    // What the dialog shows after SetInquiry.
    ScheduleKind kind() const { return m_kind; }
    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    QString dateText() const;
    QString timeText() const; // empty for a wait
    bool removeEnabled() const { return m_removeEnabled; }

    static QString description(ScheduleKind kind);
    QString formatDate(const QDate &date) const;
    QString formatTime(const QTime &time) const;
    // The time picker's display format (Qt's letters) that shows a time as
    // formatTime writes it, so the picker and the time field agree.
    QString timePickerFormat() const;
    // A typed time as the time field reads it; invalid when it is none.
    QTime readTime(const QString &text) const;

    // OK: false keeps the dialog open after telling the user why (nothing changed).
    bool accept(ScheduleKind kind, const QString &dateText, const QString &timeText);
    // Remove (modal result Yes): false keeps the dialog open (the priority
    // dialog of a wait was cancelled; nothing changed).
    bool remove();

private:
    DialogServices m_services;
    PriorityAsker m_askPriority;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    ScheduleKind m_kind = ScheduleKind::None;
    QDate m_date;
    QTime m_time;
    bool m_removeEnabled = false;
};

} // namespace kv::inquiry
