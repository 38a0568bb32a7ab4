#pragma once

#include <core/result.h>
#include <db/connection.h>

#include <QDate>
#include <QString>
#include <QStringList>

class TXMLElement;

namespace kv::status {

// The run's inquiry query: every row of the inquiry view, narrowed by the
// inquiry filter rows (when its mode is SIMPLE) and the closed-days cut-off,
// ordered by contact and number. The view and every column name come from
// files and are checked against the schema before they reach SQL; every
// compared value is a bound parameter.
struct InquiryQuery {
    QString sql;
    db::Params params;
};

// The columns of a table or view of the schema (canonical spelling); an error
// when the schema has no such table or view.
Result<QStringList> schemaColumns(const QString &tableOrView);
// The canonical spelling of `column` among `columns` (case ignored), or an error.
Result<QString> checkedColumn(const QStringList &columns, const QString &column, const QString &where);

// `inquiryFilter` may be null; `today` is the day the cut-off counts back from.
Result<InquiryQuery> buildInquiryQuery(const QString &view, const TXMLElement *inquiryFilter, const QDate &today);

} // namespace kv::status
