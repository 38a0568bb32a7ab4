/*
 * Reads an inquiry's schedule into display values and writes a new one back to the inquiry in
 * memory. SetInquiry has to run first, since accept and remove use the pointer it stores; it also
 * resets what the previous inquiry left. Dates and times pass through the same format settings in
 * both directions: formatDate and formatTime write the texts, and accept parses them. STATE and
 * WHENSCHED are changed together, so a state set here as scheduled or waiting has a moment and P
 * has none.
 */
#include "schedulemodel.h"

#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>

#include <foundation/dateconvert.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

ScheduleModel::ScheduleModel(DialogServices services, PriorityAsker askPriority)
    : m_services(std::move(services)), m_askPriority(std::move(askPriority))
{
}

void ScheduleModel::SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry)
{
    m_inquiry = std::move(inquiry);
    m_kind = ScheduleKind::None;
    m_removeEnabled = false;
    const QDateTime now = m_services.now();
    // Today and the current time are the defaults when there is no schedule; kind None keeps
    // dateText and timeText empty all the same.
    m_date = now.date();
    m_time = now.time();
    const QString state = m_inquiry->STATE().AsString();
    if (state.length() != 1)
        return;
    HourglassScope hourglass(m_services);
    const QChar s = state.at(0).toUpper();
    const bool callback = s == QLatin1Char('S');
    // S is a call-back and both V and W are read as a wait, in upper or lower case; another state
    // leaves the defaults and a disabled Remove.
    if (!callback && s != QLatin1Char('V') && s != QLatin1Char('W'))
        return;
    m_removeEnabled = true;
    const QString what = callback ? QStringLiteral("scheduled") : QStringLiteral("waiting");
    auto &when = m_inquiry->WHENSCHED();
    // From here the state promises a moment, so an unassigned, null or non-positive WHENSCHED is
    // an error and not an unset schedule. m_kind is set last and stays None when one of these
    // throws.
    if (when.IsUnassigned())
        throw EFrameworkAssertion(QStringLiteral("FInquiry.WhenSched.Value is empty but is %1").arg(what));
    if (when.IsNull())
        throw EFrameworkAssertion(QStringLiteral("FInquiry.WhenSched.Value is Null but is %1").arg(what));
    if (when.AsDateTime() <= 0)
        throw EFrameworkAssertion(QStringLiteral("FInquiry.WhenSched.AsDateTime is 0 but is %1").arg(what));
    const QDateTime moment = data::fromTDateTime(when.AsDateTime());
    m_date = moment.date();
    // A wait has only a date; the invalid time makes formatTime return an empty text.
    m_time = callback ? moment.time() : QTime();
    m_kind = callback ? ScheduleKind::Callback : ScheduleKind::Wait;
}

QString ScheduleModel::formatDate(const QDate &date) const
{
    return date.isValid() ? m_services.formatSettings.formatDateTime(m_services.formatSettings.shortDateFormat, QDateTime(date, QTime(0, 0)))
                          : QString();
}

QString ScheduleModel::formatTime(const QTime &time) const
{
    // The day is only a carrier for the time, since the formatter is given a QDateTime.
    return time.isValid() ? m_services.formatSettings.formatDateTime(m_services.formatSettings.longTimeFormat, QDateTime(DateSystemDayZero(), time))
                          : QString();
}

QString ScheduleModel::timePickerFormat() const
{
    return QtDisplayFormat(m_services.formatSettings.longTimeFormat, m_services.formatSettings);
}

QTime ScheduleModel::readTime(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QTime();
    const auto moment = TryLocaleStrToDateTime(t, m_services.formatSettings, m_services.now());
    return moment ? moment->time() : QTime();
}

QString ScheduleModel::dateText() const { return m_kind == ScheduleKind::None ? QString() : formatDate(m_date); }

QString ScheduleModel::timeText() const { return m_kind == ScheduleKind::Callback ? formatTime(m_time) : QString(); }

QString ScheduleModel::description(ScheduleKind kind)
{
    switch (kind) {
    case ScheduleKind::Callback:
        return QStringLiteral("This is to schedule an inquiry for a callback at a given date and time.The scheduled date "
                              "will then display on the Open Inquiry Screen.");
    case ScheduleKind::Wait:
        return QStringLiteral(
            "Use this to schedule a 'Wait' state for this inquiry until the selected date.  You would use this if you "
            "have instructed a caller to make certain actions and call you back at a future date.  You would then have "
            "the option of having these 'not appear' in the open inquiry by selecting the 'Hide Waiting' check box.  At "
            "the selected date, the 'Wait' will show a state of 'Over Due'.  You may then extend the scheduled wait or "
            "close the inquiry if you have not heard from the caller.");
    case ScheduleKind::None:
        break;
    }
    return QString();
}

bool ScheduleModel::accept(ScheduleKind kind, const QString &dateText, const QString &timeText)
{
    if (kind == ScheduleKind::None) {
        m_services.prompter->error(errorCaption(), QStringLiteral("Please select either schedule or wait."));
        return false;
    }
    // Read both texts first; the record changes only when both are dates.
    QDateTime when;
    try {
        const QDateTime now = m_services.now();
        const QDate date = LocaleStrToDate(dateText.trimmed(), m_services.formatSettings, now);
        // Midnight stands for a wait, whose timeText is not read.
        QTime time(0, 0);
        if (kind == ScheduleKind::Callback) {
            const QString t = timeText.trimmed();
            auto moment = TryLocaleStrToDateTime(t, m_services.formatSettings, now);
            // An empty time is refused whatever the parser made of it, so a call-back needs a time
            // the user has typed.
            if (t.isEmpty() || !moment)
                throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(t));
            time = moment->time();
        }
        when = QDateTime(date, time);
    } catch (const Exception &e) {
        m_services.prompter->error(errorCaption(), e.message());
        return false;
    }
    m_inquiry->STATE().SetAsString(kind == ScheduleKind::Callback ? QStringLiteral("S") : QStringLiteral("W"));
    m_inquiry->WHENSCHED().SetAsDateTime(data::toTDateTime(when));
    return true;
}

bool ScheduleModel::remove()
{
    // Leaving W needs a new priority. With no asker, or a cancelled priority dialog, the function
    // stops before any write of its own. On success the asker returns the chosen priority's text,
    // which goes to the timeline before the state changes.
    if (m_inquiry->STATE().AsString().compare(QLatin1String("W"), Qt::CaseInsensitive) == 0) {
        const auto chosen = m_askPriority ? m_askPriority(m_inquiry) : std::nullopt;
        if (!chosen)
            return false;
        m_services.mainData->AddTimelineEvent(m_inquiry, maindata::TMainData::tlPriority, *chosen, m_services.now());
    }
    m_inquiry->STATE().SetAsString(QStringLiteral("P"));
    m_inquiry->WHENSCHED().SetValue(data::nullVariant());
    return true;
}

} // namespace kv::inquiry
