/*
 * Copies the button states onto the real push buttons. The image index and isCancel are not
 * applied here.
 */
#include "pagebuttonswidgets.h"

#include <QPushButton>

namespace kv::pages {

void applyButton(QPushButton *button, const PageButton &state)
{
    button->setText(state.caption);
    button->setEnabled(state.enabled);
    button->setVisible(state.visible);
    button->setDefault(state.isDefault);
    // In a dialog an auto-default button becomes the default when it has focus, so this must
    // follow isDefault too.
    button->setAutoDefault(state.isDefault);
}

void applyButtons(QPushButton *next, QPushButton *back, const PageButtons &state)
{
    applyButton(next, state.next);
    applyButton(back, state.back);
}

} // namespace kv::pages
