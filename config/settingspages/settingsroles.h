#pragma once

#include <Qt>

namespace kv::config {

// The roles of the list pages' rows model (ListRowsModel). Colours are
// colour numbers as stored (0x00BBGGRR, system colours 0xFF0000nn); the view
// turns them into brushes.
enum SettingsRowRole {
    // The row's key (PRIORITY_ID, CATEGORY_ID or PROD_ID, a holiday's day number).
    RowIdRole = Qt::UserRole + 1,
    // The row's index in the page's rows.
    RowIndexRole,
    // Present only on rows with colours of their own.
    RowBackColorRole,
    RowTextColorRole,
    // True on the default row (a default category or product).
    RowMarkedRole,
    // True when the row starts expanded.
    RowExpandedRole,
};

// The roles of the scheduler's week plan (SchedulePlanModel): one cell per
// day (row, Sunday first) and hour (column).
enum SchedulePlanRole {
    // The plan letter of the hour: "Y" full schedule, "N" stopped, "E" e-mail
    // only, "X" escalation only.
    PlanLetterRole = Qt::UserRole + 20,
    // True when the status publisher runs in the hour.
    PlanPublishesRole,
};

} // namespace kv::config
