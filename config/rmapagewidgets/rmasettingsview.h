#pragma once

// The view of TRMASettings: the feature switch, the mask with its example and
// component buttons, and the four prompts.

#include <rmapage/rmasettings.h>

class QWidget;

namespace kv::config {

class TfrmMainForm;

QWidget *createRmaSettingsView(TRMASettings &page, QWidget *parent);
// Adds the view to the window's table of views.
void registerRmaViews(TfrmMainForm &window);

} // namespace kv::config
