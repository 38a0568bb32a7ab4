/*
 * Shows a dialog that puts a callback or a wait on an inquiry, or removes the one it has.
 * SetInquiry copies the model's state into the widgets. From then on the calendar and the time
 * picker write into the two text fields, and accept hands those texts with the chosen kind to the
 * model. The texts are therefore what counts, not the calendar or the picker. The model decides
 * whether a change is taken, and a refusal leaves the dialog open.
 */
#include "inquiryschedule.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kv::inquiry {

TfrmInquirySchedule::TfrmInquirySchedule(DialogServices services, PriorityAsker askPriority, QWidget *parent)
    : QDialog(parent), m_model(std::move(services), std::move(askPriority)),
      m_schedule(new QRadioButton(QStringLiteral("&Schedule a Callback"), this)),
      m_wait(new QRadioButton(QStringLiteral("Schedule a &Wait"), this)), m_calendar(new QCalendarWidget(this)),
      m_timePicker(new QTimeEdit(this)), m_date(new QLineEdit(this)), m_time(new QLineEdit(this)), m_timePanel(new QWidget(this)),
      m_description(new QLabel(this)), m_remove(new QPushButton(QStringLiteral("&Remove existing schedule/wait"), this))
{
    setWindowTitle(QStringLiteral("Schedule Inquiry"));
    m_schedule->setObjectName(QStringLiteral("rzrbnSchedule"));
    m_wait->setObjectName(QStringLiteral("rzrbnWait"));
    m_calendar->setObjectName(QStringLiteral("RzCalendar1"));
    m_timePicker->setObjectName(QStringLiteral("RzTimePicker1"));
    m_date->setObjectName(QStringLiteral("rzmkeDate"));
    m_time->setObjectName(QStringLiteral("rzmkeTime"));
    m_timePanel->setObjectName(QStringLiteral("rzpnlTime"));
    m_description->setObjectName(QStringLiteral("rzlblDescription"));
    m_description->setWordWrap(true);
    m_remove->setObjectName(QStringLiteral("rzbtnRemove"));
    m_remove->setEnabled(false);
    // One form for every date and time here: the operator's, as the fields write them.
    m_timePicker->setDisplayFormat(m_model.timePickerFormat());

    auto *type = new QGroupBox(QStringLiteral("Schedule an &Event"), this);
    auto *typeLayout = new QVBoxLayout(type);
    typeLayout->addWidget(m_schedule);
    typeLayout->addWidget(m_wait);

    auto *when = new QGroupBox(QStringLiteral("When"), this);
    auto *timeLayout = new QFormLayout(m_timePanel);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->addRow(QStringLiteral("&Time"), m_time);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Date"), m_date);
    fields->addRow(m_timePanel);
    fields->addRow(m_timePicker);
    auto *whenLayout = new QHBoxLayout(when);
    whenLayout->addWidget(m_calendar);
    whenLayout->addLayout(fields);

    auto *desc = new QGroupBox(QStringLiteral("Description"), this);
    (new QVBoxLayout(desc))->addWidget(m_description);

    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("rzbtnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("rzbtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(type);
    layout->addWidget(when);
    layout->addWidget(desc);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TfrmInquirySchedule::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_remove, &QPushButton::clicked, this, &TfrmInquirySchedule::rzbtnRemoveClick);
    // toggled fires for the button that goes off as well as for the one that goes on, so the test
    // on `on` keeps a switch from Wait to Callback from running chooseKind twice.
    connect(m_schedule, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chooseKind(ScheduleKind::Callback);
    });
    connect(m_wait, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chooseKind(ScheduleKind::Wait);
    });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &TfrmInquirySchedule::calendarChanged);
    connect(m_timePicker, &QTimeEdit::timeChanged, this, [this](const QTime &t) { m_time->setText(m_model.formatTime(t)); });
    // A time typed in the field moves the picker to it, so the two agree.
    connect(m_time, &QLineEdit::editingFinished, this, [this] {
        // Text that readTime cannot read leaves the picker where it was. The blocker stops
        // timeChanged, which would otherwise write the picker's time back over the text just
        // typed.
        const QTime typed = m_model.readTime(m_time->text());
        if (typed.isValid() && typed != m_timePicker->time()) {
            const QSignalBlocker block(m_timePicker);
            m_timePicker->setTime(typed);
        }
    });
}

void TfrmInquirySchedule::SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry)
{
    m_model.SetInquiry(std::move(inquiry));
    m_remove->setEnabled(m_model.removeEnabled());
    // Both blockers must be in place before the widgets are set. Otherwise calendarChanged and the
    // picker's timeChanged would write their own texts into fields that are to show the model's.
    const QSignalBlocker blockCalendar(m_calendar);
    const QSignalBlocker blockPicker(m_timePicker);
    m_calendar->setSelectedDate(m_model.date());
    // A schedule without a time keeps the picker's current value, while the time field still takes
    // the model's text.
    if (m_model.time().isValid())
        m_timePicker->setTime(m_model.time());
    m_date->setText(m_model.dateText());
    m_time->setText(m_model.timeText());
    // The radio buttons are not blocked, because their toggled signal runs chooseKind, which sets
    // the enabled state and the description. This comes after the texts, so that a wait ends with
    // an empty time field. With neither kind the buttons stay as they are.
    if (m_model.kind() == ScheduleKind::Callback)
        m_schedule->setChecked(true);
    else if (m_model.kind() == ScheduleKind::Wait)
        m_wait->setChecked(true);
}

// A wait has a date but no time of day, so the picker and the time panel are disabled and the time
// text is cleared. accept then passes an empty time for it.
void TfrmInquirySchedule::chooseKind(ScheduleKind kind)
{
    const bool callback = kind == ScheduleKind::Callback;
    m_timePicker->setEnabled(callback);
    m_timePanel->setEnabled(callback);
    if (!callback)
        m_time->clear();
    m_description->setText(ScheduleModel::description(kind));
}

// Clearing the selection empties both fields. A new day replaces the date, but the picker's time
// is filled in just for a callback whose time field is empty, so a time already typed survives a
// change of day. With the picker at 9:30 and no time typed, a click on a day gives that day and
// 9:30.
void TfrmInquirySchedule::calendarChanged()
{
    const QDate date = m_calendar->selectedDate();
    if (!date.isValid()) {
        m_date->clear();
        m_time->clear();
        return;
    }
    m_date->setText(m_model.formatDate(date));
    if (m_time->text().isEmpty() && m_schedule->isChecked())
        m_time->setText(m_model.formatTime(m_timePicker->time()));
}

void TfrmInquirySchedule::accept()
{
    const ScheduleKind kind = m_schedule->isChecked() ? ScheduleKind::Callback
                              : m_wait->isChecked()   ? ScheduleKind::Wait
                                                      : ScheduleKind::None;
    // The model is asked even when no kind is chosen. In that case a refusal moves the focus to
    // the first radio button, where the choice has to be made.
    if (m_model.accept(kind, m_date->text(), m_time->text())) {
        m_removed = false;
        QDialog::accept();
    } else if (kind == ScheduleKind::None) {
        m_schedule->setFocus();
    }
}

void TfrmInquirySchedule::rzbtnRemoveClick()
{
    if (m_model.remove()) {
        // The flag is set before closing so that a caller can ask removed() once exec returns. The
        // base accept is called directly, because this class's own accept would send the field
        // texts to the model and reset the flag.
        m_removed = true;
        QDialog::accept();
    }
}

} // namespace kv::inquiry
