#pragma once

// The views of the time record keeping pages: TTimeTracking (record type,
// minutes, action prompt, billable status with its script function) and
// TTimeTrackingAdvanced (finish prompts and correction rules), and of the
// billing rates (the list, and one rate on its tabs).

#include <timetracking/billingrates.h>
#include <timetracking/timetracking.h>

class QWidget;

namespace kv::config {

class TfrmMainForm;

QWidget *createTimeTrackingView(TTimeTracking &page, QWidget *parent);
QWidget *createTimeTrackingAdvancedView(TTimeTrackingAdvanced &page, QWidget *parent);
// One billing rate on its tabs "General", "Rate", "Restrictions" and "User Defaults".
QWidget *createBillingRateDetailsView(TBillingRateDetails &page, QWidget *parent);
// Adds both views to the window's table of views.
void registerTimeTrackingViews(TfrmMainForm &window);

} // namespace kv::config
