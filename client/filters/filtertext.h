#pragma once
// The filter text of a saved filter: a WHERE condition built from its
// criteria, in which date conditions stand as tags ("<#DATEEQUALS ...>",
// "<#DATEFUNC ...>") that are turned into date literals of the connection's
// engine only when the filter is applied, so that "Last 7 Days" always means
// the last seven days before today.
//
// Values never reach the text unquoted: text values are quoted literals, a
// numeric value that does not read as a number is quoted as text too, a field
// name that is not a plain column name gives a condition that matches no row,
// and the expansion replaces tags only outside quoted literals, so a value
// that looks like a tag stays a value.
#include "filteritem.h"

#include <core/formatsettings.h>
#include <foundation/localesettings.h>
#include <db/sqldialect.h>

#include <QDateTime>
#include <QList>
#include <QString>

namespace kv::filters {

// The filter text of `criteria` in list order, e.g.
// ((STATUS = 'Open') AND ((ISSUETYPE = 0) OR (ISSUETYPE = 1))); empty for no criteria.
QString BuildFilterString(const QList<TCriteriaItem> &criteria);

// True for a name the filter text may carry as a column: letters, digits and
// "_" (not starting with a digit), optionally "table.column".
bool isPlainColumnName(const QString &name);

// A number as a numeric criterion may carry it unquoted: an optional sign,
// digits and at most one decimal point.
bool isPlainNumber(const QString &text);

// Replaces the date tags of a filter text by SQL for `mode`; text outside the
// tags stays as it is. `now` is the moment the filter is applied (variable
// dates count from its date); fixed dates are read with `fs`.
//   DATEFUNC   IsVariable true: the first day of variable date Index (a date literal;
//              on SQLite and PostgreSQL written as midnight, so that it compares
//              alike with stored dates and times on both; nothing for an index
//              outside 0-14); false: Value as a date-time literal.
//   DATEEQUALS (Fieldname >= day 00:00:00) and (Fieldname <= day 23:59:59) for the day
//              of the variable date or of Value.
//   any other tag: nothing.
QString ExpandFilterString(const QString &text, db::SqlMode mode, const QDateTime &now,
                           const FormatSettings &fs = CurrentFormatSettings());

// The condition a list window applies for `filter`: the text built again from
// its criteria (so a filter text changed by hand in the shared file never
// reaches the database) with its tags expanded. Empty for no criteria.
QString FilterCondition(const TFilterItem &filter, db::SqlMode mode, const QDateTime &now,
                        const FormatSettings &fs = CurrentFormatSettings());

} // namespace kv::filters
