#pragma once

// The views of the board maintenance pages, made by page class name.

#include <config/widgets/pageviews.h>

namespace kv::config {

class TfrmMainForm;

// Adds the board pages' views to the window's views.
void registerBoardViews(TfrmMainForm &window);
// The same views into a table of views (tests and the gallery).
void addBoardViews(PageViews &views);

} // namespace kv::config
