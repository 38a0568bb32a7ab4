#pragma once

// Where the designers open in KvConfig: the contact-manager menu's "View
// Tabs" opens the inquiry tab designer, the priorities page's "Edit Script..."
// the script editor. Called after the views of those pages are registered.

namespace kv::config {

class TfrmMainForm;

void registerDesignerViews(TfrmMainForm &window);

} // namespace kv::config
