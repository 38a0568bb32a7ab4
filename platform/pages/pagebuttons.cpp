/*
 * Folds a lone visible Back into the Next place, so that one button goes back with Back's caption,
 * image and enabled state.
 */
#include "pagebuttons.h"

namespace kv::pages {

void PageButtons::setCaption(PageButton &button, const QString &caption, int imageIndex)
{
    button.caption = caption;
    button.imageIndex = imageIndex;
}

void PageButtons::foldBackIntoNext()
{
    m_nextIsBack = false;
    if (next.visible || !back.visible)
        return;
    m_nextIsBack = true;
    next.caption = back.caption;
    next.imageIndex = back.imageIndex;
    next.enabled = back.enabled;
    // Enter must not go back, even if Next was the default before.
    next.isDefault = false;
    next.visible = true;
    back.visible = false;
}

} // namespace kv::pages
