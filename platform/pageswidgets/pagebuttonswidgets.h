#pragma once

#include <pages/pagebuttons.h>

class QPushButton;

namespace kv::pages {

// Shows a button's state on a push button: caption, enabled, visible and
// whether Enter presses it.
void applyButton(QPushButton *button, const PageButton &state);
void applyButtons(QPushButton *next, QPushButton *back, const PageButtons &state);

} // namespace kv::pages
