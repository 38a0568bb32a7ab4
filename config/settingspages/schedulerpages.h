#pragma once

// The scheduler's settings pages over settings group SCHEDULER: the main
// page, the weekly hour grid and the holidays.

#include "settingsform.h"

#include <QDate>

namespace kv::config {

// The SCHEDULER group as the main and holidays pages read and write it. It
// works on the settings store's memory copy itself rather than on a copy of
// its own, so a save here never puts back plans that the grid page set in
// the same run (and the grid page's plans are saved by the next save here).
class TScheduleData {
public:
    explicit TScheduleData(TKelvaroData &data) : m_data(data) {}
    QString GetSetting(const QString &name) const;
    // An empty value removes the line.
    void SetSetting(const QString &name, const QString &value);
    void LoadSettings();
    void Savesettings();

private:
    TKelvaroData &m_data;
};

class TScheduleMainForm : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TScheduleMainForm(const PageContext &context);
    // The controls go to the group's memory copy whenever the page is left
    // (for the grid or the holidays too), so they are there on return.
    bool hasState() const override { return true; }
    void SaveState() override;

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void store() override;
};

class TScheduleAdvancedForm : public SettingsFormPage {
    Q_OBJECT
public:
    enum Command { RunFull, StopFull, EmailOnly, EscalationOnly, RunPublisher, StopPublisher };
    explicit TScheduleAdvancedForm(const PageContext &context);

    static QStringList dayHeaders();
    static QString hourHeader(int hour);
    static QStringList commands();
    // Day 0 is Sunday; hour 0 to 23.
    QChar letter(int day, int hour) const { return m_plans.at(day).at(hour); }
    bool publishes(int day, int hour) const { return m_marks.at(day).at(hour) == QLatin1Char('Y'); }
    // The grid's context menu over a block of cells.
    void apply(Command command, int firstDay, int lastDay, int firstHour, int lastHour);

protected:
    void loaded() override;
    void store() override;

private:
    QStringList m_plans;
    QStringList m_marks;
};

class TScheduleHolidaysForm : public ListPage {
    Q_OBJECT
public:
    explicit TScheduleHolidaysForm(const PageContext &context);

    QDate date() const { return m_date; }
    // The calendar's date changed (selects the holiday's row, if any).
    void setDate(const QDate &date);
    bool isHoliday(const QDate &date) const;
    static int dayNumber(const QDate &date);
    static QDate fromDayNumber(int number);

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void activated(int row) override;
    void rowSelected(int row) override;
    void store() override;

private:
    void sortRows();
    QDate m_date;
};

} // namespace kv::config
