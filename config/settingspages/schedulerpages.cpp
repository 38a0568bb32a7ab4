/*
 * Edits the SCHEDULER group through three pages: the check intervals and publisher choices, a week
 * plan kept as strings of 24 letters per day, and a numbered list of holidays. Each page turns
 * settings into controls, letters or rows in loaded() and turns them back in store(). The main
 * page sets a return mark before it opens one of the other two, and their store() goes back to
 * that mark. The grid page leaves its letters in memory, while the main and holidays pages also
 * save the group.
 */
#include "schedulerpages.h"

#include "settingsnames.h"

#include <config/core/kelvarodata.h>
#include <foundation/booltext.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

#include <QLocale>
#include <QTime>

#include <algorithm>

namespace kv::config {

namespace {
const QString kScheduler = QStringLiteral("SCHEDULER");
// Indexed by day number, with 0 for Sunday. The suffixes complete setting names such as AdvSchThr,
// so their spelling is part of the stored format: with Thu instead of Thr, a saved Thursday plan
// would no longer be found.
const QStringList kDaySuffix = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                QStringLiteral("Thr"), QStringLiteral("Fri"), QStringLiteral("Sat")};
// A box title is also the name that setEnabled() takes, so loaded() can switch off a whole box
// with one call.
const QString kEscBox = QStringLiteral("Priority Escalation Processing");
const QString kIspBox = QStringLiteral("Inquiry Status Publisher");
} // namespace

// ---------------------------------------------------------------- data

QString TScheduleData::GetSetting(const QString &name) const { return m_data.Settings().GetSetting(kScheduler, name); }

void TScheduleData::SetSetting(const QString &name, const QString &value)
{
    // The holidays page depends on this branch: it passes an empty text to drop its old numbered
    // lines.
    if (value.isEmpty())
        m_data.Settings().DeleteSetting(kScheduler, name);
    else
        m_data.Settings().SetSetting(kScheduler, name, value);
}

void TScheduleData::LoadSettings() { m_data.Settings().LoadSettings(kScheduler); }

void TScheduleData::Savesettings() { m_data.Settings().SaveSettings(kScheduler); }

// ---------------------------------------------------------------- main page

TScheduleMainForm::TScheduleMainForm(const PageContext &context) : SettingsFormPage(pages::scheduleMain(), context)
{
    setTitle(QStringLiteral("  Scheduler Configuration"));
    setButtons(QStringLiteral("Save"), images::Save);
    const QString mail = QStringLiteral("Inbound E-mail Processing");
    addField({QStringLiteral("edInboundSecs"), QStringLiteral("Check for new inbound e-mail every ... seconds."), FieldType::Text, kScheduler,
              QStringLiteral("EmailInboundCheckSecs"), QStringLiteral("120"), {}, mail});
    addField({QStringLiteral("lblEscRequires"), QStringLiteral("** Requires priority escalation **"), FieldType::Note, {}, {}, {}, {}, kEscBox});
    addField({QStringLiteral("edEscalationMins"), QStringLiteral("Check for priority escalation on open inquiries every ... minutes."),
              FieldType::Text, kScheduler, QStringLiteral("EscalationCheckMins"), QStringLiteral("15"), {}, kEscBox});
    addField({QStringLiteral("ckIgnoreNonWorking"), QStringLiteral("Compute new escalation time ignoring non working hours."), FieldType::Check,
              kScheduler, QStringLiteral("EscalationIgnoreNonWorking"), false, {}, kEscBox});
    addField({QStringLiteral("lblIspRequires"), QStringLiteral("** Requires valid inquiry status publisher configuration **"), FieldType::Note,
              {}, {}, {}, {}, kIspBox});
    // The choice has no setting of its own because it is spread over two flags, ISPUsePublishTime
    // and ISPUseCheckStatus. loaded() and SaveState() translate between the flags and the index.
    addField({QStringLiteral("rbPublish"), {}, FieldType::Radio, {}, {}, {},
              {QStringLiteral("Only publish inquiry status once a day at "), QStringLiteral("Check to publish inquiry status every ... minutes.")},
              kIspBox});
    // Left unbound as well, since the time has to be parsed and needs a fallback.
    addField({QStringLiteral("edPublishTime"), QStringLiteral("Publish time:"), FieldType::Text, {}, {}, {}, {}, kIspBox});
    addField({QStringLiteral("edCheckStatusMins"), QStringLiteral("Minutes:"), FieldType::Text, kScheduler, QStringLiteral("ISPCheckStatusMins"),
              QStringLiteral("15"), {}, kIspBox});
    addField({QStringLiteral("lblHint"), QStringLiteral("Enable escalation in priority configuration to enable this feature."), FieldType::Note});
    const QString sched = QStringLiteral("Scheduling");
    addField({QStringLiteral("ckUseAdvanced"), QStringLiteral("Use advanced scheduling"), FieldType::Check, kScheduler,
              QStringLiteral("ScheduleAdvanced"), false, {}, sched});
    addAction(QStringLiteral("btnSetSchedule"), QStringLiteral("Set Schedule"), sched);
    addField({QStringLiteral("ckHolidays"), QStringLiteral("Do not schedule jobs on holidays"), FieldType::Check, kScheduler,
              QStringLiteral("ScheduleHolidays"), false, {}, sched});
    addAction(QStringLiteral("btnSetHolidays"), QStringLiteral("Set Holidays"), sched);
}

void TScheduleMainForm::loaded()
{
    TScheduleData sd(data());
    // If both flags are set, the daily publish time wins. With neither set the index is -1, which
    // selects no option.
    const bool once = StrToBoolDef(sd.GetSetting(QStringLiteral("ISPUsePublishTime")), false);
    const bool every = StrToBoolDef(sd.GetSetting(QStringLiteral("ISPUseCheckStatus")), false);
    put(QStringLiteral("rbPublish"), once ? 0 : every ? 1 : -1);
    // The locale's long format is tried first because SaveState() writes it. The fixed form
    // H:mm:ss is the second try, so 18:30:00 can be read whatever the locale. A missing or
    // unreadable time ends up as 18:00.
    QTime time = QLocale().toTime(sd.GetSetting(QStringLiteral("ISPPublishTime")), QLocale::LongFormat);
    if (!time.isValid())
        time = QTime::fromString(sd.GetSetting(QStringLiteral("ISPPublishTime")), QStringLiteral("H:mm:ss"));
    if (!time.isValid())
        time = QTime(18, 0);
    put(QStringLiteral("edPublishTime"), QLocale().toString(time, QLocale::LongFormat));
    // The services read none of these; they wait for escalation and the publisher.
    setEnabled(kEscBox, false);
    setEnabled(kIspBox, false);
}

void TScheduleMainForm::applyRules()
{
    // Each button follows its checkbox. The page has no required field, so Next stays enabled.
    setEnabled(QStringLiteral("btnSetSchedule"), checked(QStringLiteral("ckUseAdvanced")));
    setEnabled(QStringLiteral("btnSetHolidays"), checked(QStringLiteral("ckHolidays")));
    enableNext(true);
}

void TScheduleMainForm::actionTriggered(const QString &name)
{
    const QString target = name == QStringLiteral("btnSetSchedule") ? pages::scheduleAdvanced() : pages::scheduleHolidays();
    // The mark has to be set before ShowPage(), because store() of the page opened here leaves
    // with ReturnToMark().
    manager().MarkReturnPoint();
    manager().ShowPage(target, true);
}

void TScheduleMainForm::store()
{
    // The controls must reach the group before it is saved, or the old values would be written.
    SaveState();
    saveGroups({kScheduler});
    // Without a return point there is no page to go back to, so saving ends the program.
    if (manager().HasReturnPoint())
        manager().ReturnToMark();
    else
        manager().closeProgram();
}

void TScheduleMainForm::SaveState()
{
    TScheduleData sd(data());
    storeBound({QStringLiteral("edInboundSecs"), QStringLiteral("edEscalationMins"), QStringLiteral("ckIgnoreNonWorking")});
    // An index of -1 makes both flags false, and loaded() reads that back as no choice.
    const int choice = index(QStringLiteral("rbPublish"));
    sd.SetSetting(QStringLiteral("ISPUsePublishTime"), BoolToSettingText(choice == 0));
    // A time that cannot be parsed is stored as typed. An emptied box removes the setting, and the
    // next load shows 18:00.
    QTime time = QLocale().toTime(text(QStringLiteral("edPublishTime")), QLocale::LongFormat);
    sd.SetSetting(QStringLiteral("ISPPublishTime"), time.isValid() ? QLocale().toString(time, QLocale::LongFormat)
                                                                     : text(QStringLiteral("edPublishTime")));
    sd.SetSetting(QStringLiteral("ISPUseCheckStatus"), BoolToSettingText(choice == 1));
    storeBound({QStringLiteral("edCheckStatusMins"), QStringLiteral("ckUseAdvanced"), QStringLiteral("ckHolidays")});
}

// ---------------------------------------------------------------- hour grid

TScheduleAdvancedForm::TScheduleAdvancedForm(const PageContext &context) : SettingsFormPage(pages::scheduleAdvanced(), context)
{
    setTitle(QStringLiteral("  Advanced Schedule"));
    setButtons(QStringLiteral("&Ok"), images::Ok, QStringLiteral("&Cancel"), images::Cancel);
}

// The same order as kDaySuffix, so one day index serves the headers, the plans and the setting
// names.
QStringList TScheduleAdvancedForm::dayHeaders()
{
    return {QStringLiteral("SUN"), QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"),
            QStringLiteral("THR"), QStringLiteral("FRI"), QStringLiteral("SAT")};
}

QString TScheduleAdvancedForm::hourHeader(int hour)
{
    // Hours 0 and 12 both leave a remainder of 0 and must read 12: hour 0 gives 12a, 12 gives 12p
    // and 13 gives 1p.
    const int h = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(h) + (hour < 12 ? QStringLiteral("a") : QStringLiteral("p"));
}

// The texts stand in the order of the Command enum, so a position in this list is the value of its
// command. A new command has to go to the same place in both.
QStringList TScheduleAdvancedForm::commands()
{
    return {QStringLiteral("Run Full Schedule"),           QStringLiteral("Stop Full Schedule"),
            QStringLiteral("Run E-mail Schedule Only"),    QStringLiteral("Run Escalation Schedule Only"),
            QStringLiteral("Run Inquiry Status Publisher"), QStringLiteral("Stop Inquiry Status Publisher")};
}

void TScheduleAdvancedForm::loaded()
{
    // Without clearing, a second load would append behind the old days and indexes 0 to 6 would
    // still show the old plans.
    m_plans.clear();
    m_marks.clear();
    // Padding with 24 Y and cutting to 24 makes each plan exactly 24 letters long. A missing plan
    // becomes all Y, and a stored NNN means N for hours 0 to 2 and Y for 3 to 23. letter(),
    // publishes() and apply() index the strings without a length check and rely on this.
    const QString all(24, QLatin1Char('Y'));
    for (const QString &day : kDaySuffix) {
        m_plans << (setting(kScheduler, QStringLiteral("AdvSch") + day) + all).left(24);
        m_marks << (setting(kScheduler, QStringLiteral("IspSch") + day) + all).left(24);
    }
}

void TScheduleAdvancedForm::apply(Command command, int firstDay, int lastDay, int firstHour, int lastHour)
{
    // Corners outside the grid are pulled to its edge, not rejected: day -1 acts as Sunday and
    // hour 24 as hour 23.
    firstDay = std::clamp(firstDay, 0, 6);
    lastDay = std::clamp(lastDay, 0, 6);
    firstHour = std::clamp(firstHour, 0, 23);
    lastHour = std::clamp(lastHour, 0, 23);
    // The corners may come in either order, so days 4 to 2 cover 2, 3 and 4.
    for (int d = std::min(firstDay, lastDay); d <= std::max(firstDay, lastDay); ++d)
        for (int h = std::min(firstHour, lastHour); h <= std::max(firstHour, lastHour); ++h) {
            switch (command) {
            case RunFull:
                m_plans[d][h] = QLatin1Char('Y');
                break;
            case StopFull:
                // A full stop also takes the publisher out of the hour. RunFull does not bring it
                // back; that takes RunPublisher.
                m_plans[d][h] = QLatin1Char('N');
                m_marks[d][h] = QLatin1Char('N');
                break;
            case EmailOnly:
                // An hour holds one letter, so E, X, Y and N replace each other here. The
                // publisher's marks are a separate plan and stay as they are.
                m_plans[d][h] = QLatin1Char('E');
                break;
            case EscalationOnly:
                m_plans[d][h] = QLatin1Char('X');
                break;
            case RunPublisher:
                m_marks[d][h] = QLatin1Char('Y');
                break;
            case StopPublisher:
                m_marks[d][h] = QLatin1Char('N');
                break;
            }
        }
    // One refresh for the whole block, after the last cell has changed.
    refresh();
}

void TScheduleAdvancedForm::store()
{
    // Set in the memory copy; the page returned to saves the group.
    for (int d = 0; d < 7; ++d) {
        setSetting(kScheduler, QStringLiteral("AdvSch") + kDaySuffix.at(d), m_plans.at(d));
        setSetting(kScheduler, QStringLiteral("IspSch") + kDaySuffix.at(d), m_marks.at(d));
    }
    manager().ReturnToMark();
}

// ---------------------------------------------------------------- holidays

TScheduleHolidaysForm::TScheduleHolidaysForm(const PageContext &context) : ListPage(pages::scheduleHolidays(), context)
{
    setTitle(QStringLiteral("  Scheduled Holidays"));
    setButtons(QStringLiteral("&Ok"), images::Ok, QStringLiteral("&Cancel"), images::Cancel);
    setColumns({QStringLiteral("Holiday Name"), QStringLiteral("Date")});
    addAction(QStringLiteral("btnAdd"), QStringLiteral("Add Selected Holiday"));
    addAction(QStringLiteral("btnDelete"), QStringLiteral("Delete Selected Holiday"));
    m_date = QDate::currentDate();
}

// Counts days from 30 December 1899, day zero of OLE dates, so 1 January 1900 is 2. The number
// serves both as row id and as stored date, and fromDayNumber() is its inverse.
int TScheduleHolidaysForm::dayNumber(const QDate &date) { return int(QDate(1899, 12, 30).daysTo(date)); }

QDate TScheduleHolidaysForm::fromDayNumber(int number) { return QDate(1899, 12, 30).addDays(number); }

void TScheduleHolidaysForm::sortRows()
{
    // Row ids are day numbers, so ascending ids give date order. The stable sort keeps stored
    // order for entries that share a day.
    std::stable_sort(mutableRows().begin(), mutableRows().end(), [](const Row &a, const Row &b) { return a.id < b.id; });
}

void TScheduleHolidaysForm::loaded()
{
    TScheduleData sd(data());
    bool ok = false;
    // A missing or non-numeric count leaves ok false, and the list stays empty.
    const int count = sd.GetSetting(QStringLiteral("HolidayCount")).toInt(&ok);
    QList<Row> rows;
    for (int n = 1; ok && n <= count; ++n) {
        const QString entry = sd.GetSetting(QStringLiteral("Holiday") + QString::number(n));
        // An entry is a day number, a semicolon and a name. It is cut at the first semicolon, so
        // 2;A;B is day 2 with the name A;B. Entries with no number, no name or no semicolon are
        // skipped, and so are gaps in the numbering.
        const int split = entry.indexOf(QLatin1Char(';'));
        if (split <= 0)
            continue;
        bool isNumber = false;
        const int day = entry.left(split).trimmed().toInt(&isNumber);
        const QString name = entry.mid(split + 1);
        if (!isNumber || name.isEmpty())
            continue;
        Row r;
        r.id = day;
        r.cells = {name, QLocale().toString(fromDayNumber(day), QLocale::ShortFormat)};
        rows << r;
    }
    setRows(rows);
    sortRows();
}

bool TScheduleHolidaysForm::isHoliday(const QDate &date) const { return rowOf(dayNumber(date)) >= 0; }

void TScheduleHolidaysForm::setDate(const QDate &date)
{
    // The date has to change first, because applyRules() decides on the buttons from m_date.
    m_date = date;
    setSelected(rowOf(dayNumber(date)));
    applyRules();
    refresh();
}

void TScheduleHolidaysForm::rowSelected(int row)
{
    // Picking a row moves the date to that holiday, so Delete acts on the row picked. With no row
    // the date stays.
    if (row >= 0)
        m_date = fromDayNumber(int(rows().at(row).id));
}

void TScheduleHolidaysForm::activated(int row) { Q_UNUSED(row) }

void TScheduleHolidaysForm::applyRules()
{
    // Add is closed for a day that already has a holiday, which keeps a second entry for that day
    // from being added.
    const bool holiday = isHoliday(m_date);
    setEnabled(QStringLiteral("btnAdd"), !holiday);
    setEnabled(QStringLiteral("btnDelete"), holiday || selected() >= 0);
    enableNext(true);
}

void TScheduleHolidaysForm::actionTriggered(const QString &name)
{
    if (name == QStringLiteral("btnAdd")) {
        const auto holidayName = prompter().askText(QStringLiteral("Set Holiday Name"), QStringLiteral("Holiday Name"));
        // A cancelled prompt and an empty name both leave the list alone; loaded() would skip an
        // entry without a name anyway.
        if (!holidayName || holidayName->isEmpty())
            return;
        Row r;
        r.id = dayNumber(m_date);
        r.cells = {*holidayName, QLocale().toString(m_date, QLocale::ShortFormat)};
        mutableRows() << r;
        sortRows();
        // Sorting may have moved the new row, so setDate() looks it up again, selects it and
        // updates the buttons.
        setDate(m_date);
    } else if (name == QStringLiteral("btnDelete")) {
        // The row of the current date goes first; the selected row is used only when that date has
        // none.
        const int row = rowOf(dayNumber(m_date));
        removeRow(row >= 0 ? row : selected());
        applyRules();
        refresh();
    }
}

void TScheduleHolidaysForm::store()
{
    TScheduleData sd(data());
    bool ok = false;
    // The old lines are removed by the old count before the new ones are written. Going from 5
    // holidays to 3 would otherwise leave Holiday4 and Holiday5 behind.
    const int old = sd.GetSetting(QStringLiteral("HolidayCount")).toInt(&ok);
    for (int n = 1; ok && n <= old; ++n)
        sd.SetSetting(QStringLiteral("Holiday") + QString::number(n), QString());
    // Numbering starts at 1 and has no gaps, to match the loop in loaded().
    for (int i = 0; i < rows().size(); ++i)
        sd.SetSetting(QStringLiteral("Holiday") + QString::number(i + 1), QString::number(rows().at(i).id) + QLatin1Char(';') + rows().at(i).cells.first());
    sd.SetSetting(QStringLiteral("HolidayCount"), QString::number(rows().size()));
    saveGroups({kScheduler});
    manager().ReturnToMark();
}

} // namespace kv::config
