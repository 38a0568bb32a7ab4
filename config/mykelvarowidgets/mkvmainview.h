#pragma once

namespace kv::config {

class TfrmMainForm;

// The "My Kelvaro" settings page shown as a settings form.
void registerMyKelvaroViews(TfrmMainForm &window);

} // namespace kv::config
