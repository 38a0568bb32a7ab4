#pragma once

// The printed statistics: a title with the range, a header naming users or
// departments, one band per row with its three hatched bars and numbers, and
// the page number at the foot.

#include <core/result.h>
#include <report/pagemodel.h>
#include <report/reportdesign.h>

namespace kv::stats {

class StatsModel;

report::ReportDesign StatsReportDesign();
// The pages of the report over the model's rows in their current order.
Result<report::PageModel> PrepareStatsReport(const StatsModel &model);

} // namespace kv::stats
