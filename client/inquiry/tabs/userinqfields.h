#pragma once

// The inquiry's row of UserInqFields (one per inquiry: the customer-status
// fields and the administrator's own columns), read and written with bound
// values. A column is named in SQL only as the table itself reports it, so a
// name taken from a stored layout never reaches a statement as written.

#include <core/result.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace kv::db {
class Connection;
}

namespace kv::inquiry {

struct UserInqFieldsRow {
    QStringList columns;                   // the table's columns as it reports them
    std::optional<qint64> key;             // UserInqFields_ID; none: the inquiry has no row
    QMap<QString, QVariant> values;        // by the upper-case column name
    // The table's spelling of `name` (case ignored); empty when it has no such column.
    QString column(const QString &name) const;
    QVariant value(const QString &name) const { return values.value(name.toUpper()); }
};

// The lowest row of the inquiry, should there be two.
Result<UserInqFieldsRow> ReadUserInqFields(db::Connection &connection, int inquiryId);
// Writes `values` (column -> value; a null value clears) into the inquiry's
// row, inserting the row first (with `insertValues` besides Inquiry_ID) when
// it has none.
Result<void> WriteUserInqFields(db::Connection &connection, int inquiryId, const QMap<QString, QVariant> &values,
                                const QMap<QString, QVariant> &insertValues = {});

} // namespace kv::inquiry
