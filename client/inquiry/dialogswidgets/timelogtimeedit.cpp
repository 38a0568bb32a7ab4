/*
 * Edits the start and end of a time log entry, each in a date editor and a time editor. The
 * constructor splits the given values over the four editors, and start() and end() join them
 * again. accept refuses an end before the start and keeps the dialog open, so a caller that sees
 * Accepted reads a pair in order.
 */
#include "timelogtimeedit.h"

#include "dialogparts.h"

#include <prompter/prompter.h>

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kv::inquiry {

// An empty result means the pair is accepted. Equal moments pass: 10:00 to 10:00 is fine, while
// 10:00 to 9:59 on the same day gives the message.
QString TimeLogTimeEditCheck(const QDateTime &start, const QDateTime &end)
{
    return start > end ? QStringLiteral("End date cannot be earlier than the start date.") : QString();
}

TfrmTimeLogTimeEdit::TfrmTimeLogTimeEdit(DialogServices services, const QDateTime &start, const QDateTime &end, QWidget *parent)
    : QDialog(parent), m_services(std::move(services)), m_startDate(new QDateEdit(this)), m_startTime(new QTimeEdit(this)),
      m_endDate(new QDateEdit(this)), m_endTime(new QTimeEdit(this))
{
    setWindowTitle(QStringLiteral("Edit Time Log"));
    // The formats come from the operator's settings and are translated to Qt's notation before the
    // editors can use them.
    const QString dateFormat = QtDisplayFormat(m_services.formatSettings.shortDateFormat, m_services.formatSettings);
    const QString timeFormat = QtDisplayFormat(m_services.formatSettings.longTimeFormat, m_services.formatSettings);
    for (QDateEdit *d : {m_startDate, m_endDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(dateFormat);
    }
    for (QTimeEdit *t : {m_startTime, m_endTime})
        t->setDisplayFormat(timeFormat);
    m_startDate->setObjectName(QStringLiteral("dtpStartDate"));
    m_startTime->setObjectName(QStringLiteral("dtpStartTime"));
    m_endDate->setObjectName(QStringLiteral("dtpEndDate"));
    m_endTime->setObjectName(QStringLiteral("dtpEndTime"));
    // Only values that are there are shown.
    if (start.isValid()) {
        m_startDate->setDate(start.date());
        m_startTime->setTime(start.time());
    }
    if (end.isValid()) {
        m_endDate->setDate(end.date());
        m_endTime->setTime(end.time());
    }
    // A form row takes one field widget, so the date and time editors are put side by side in a
    // holder without margins.
    auto row = [this](QWidget *a, QWidget *b) {
        auto *w = new QWidget(this);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(a);
        l->addWidget(b);
        return w;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Start"), row(m_startDate, m_startTime));
    form->addRow(QStringLiteral("&End"), row(m_endDate, m_endTime));
    auto *buttons = okCancelRow(*this, QStringLiteral("OK"), QStringLiteral("btnOK"), QStringLiteral("Cancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// Both values are built from what the editors hold now, as local time. An editor that was given no
// value still contributes its own default.
QDateTime TfrmTimeLogTimeEdit::start() const { return QDateTime(m_startDate->date(), m_startTime->time()); }
QDateTime TfrmTimeLogTimeEdit::end() const { return QDateTime(m_endDate->date(), m_endTime->time()); }

void TfrmTimeLogTimeEdit::accept()
{
    // Date and time are compared together, so an end time earlier in the day is accepted when its
    // date is later.
    const QString refused = TimeLogTimeEditCheck(start(), end());
    if (!refused.isEmpty()) {
        m_services.prompter->error(errorCaption(), refused);
        return;
    }
    QDialog::accept();
}

} // namespace kv::inquiry
