#pragma once

// The views of the settings pages: one view shows any settings form, list or
// menu page from what the page declares; the hour grid and the holidays
// calendar have views of their own.

class QWidget;

namespace kv::config {

class SettingsFormPage;
class TfrmMainForm;
class TScheduleAdvancedForm;
class TScheduleHolidaysForm;

QWidget *createSettingsFormView(SettingsFormPage &page, QWidget *parent);
QWidget *createScheduleGridView(TScheduleAdvancedForm &page, QWidget *parent);
QWidget *createHolidaysView(TScheduleHolidaysForm &page, QWidget *parent);

// Adds the views of every settings page to the window.
void registerSettingsPageViews(TfrmMainForm &window);

} // namespace kv::config
