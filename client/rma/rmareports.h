#pragma once

// The RMA listing of a filter, laid out by the band report engine (a single
// RMA prints through the client's built-in printouts, reports/reportsinternal.h).

#include <report/pagemodel.h>
#include <report/reportdesign.h>

#include <core/formatsettings.h>
#include <core/result.h>
#include <db/connection.h>

#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace kv::rma {

// The listing's design over `sql`, whose :name parameters are the design's
// variables (each given with its value).
report::ReportDesign rmaListDesign(const QString &sql, const db::Params &params, const QString &userLabel1, const QString &userLabel2);

// Runs the listing on the connection and lays it out.
[[nodiscard]] Result<report::PageModel> rmaListReport(const std::shared_ptr<db::Connection> &connection, const QString &sql,
                                                      const db::Params &params, const QString &userLabel1, const QString &userLabel2,
                                                      const FormatSettings &fs);

} // namespace kv::rma
