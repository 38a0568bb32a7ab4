#pragma once

// The views of the settings pages: one view shows any settings form, list or
// menu page from what the page declares; the hour grid and the holidays
// calendar have views of their own.

class QColor;
class QTreeView;
class QWidget;

namespace kv::config {

class ListPage;
class SettingsFormPage;
class TfrmMainForm;
class TScheduleAdvancedForm;
class TScheduleHolidaysForm;

QWidget *createSettingsFormView(SettingsFormPage &page, QWidget *parent);
QWidget *createScheduleGridView(TScheduleAdvancedForm &page, QWidget *parent);
QWidget *createHolidaysView(TScheduleHolidaysForm &page, QWidget *parent);

// A colour number as stored: RGB with red in the low byte, or a system
// colour (its number in the low byte, FF in the high byte).
QColor storedColor(int value);
// The page's rows model in a view, coloured and marked by the rows' roles,
// its selection following the page's both ways.
QTreeView *createRowsView(ListPage &page, QWidget *parent);

// Adds the views of every settings page to the window.
void registerSettingsPageViews(TfrmMainForm &window);

} // namespace kv::config
