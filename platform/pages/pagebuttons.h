#pragma once

// The state of a wizard's two buttons, kept apart from the buttons that show
// it so that a host's rules are tested without a window. A window applies
// it with kv::pages::applyButtons (kv_platform_pages_widgets).

#include <QString>

namespace kv::pages {

struct PageButton {
    QString caption;
    int imageIndex = 0;
    bool enabled = true;
    bool visible = true;
    bool isDefault = false; // Enter presses it
    bool isCancel = false;  // Esc presses it

    bool operator==(const PageButton &) const = default;
};

// Next and Back. When a page offers no Next of its own but can go back, some
// hosts show one button at the Next place that goes back: then `nextIsBack`
// holds and whatever is set for Back is set on `next`.
class PageButtons {
public:
    PageButton next;
    PageButton back;

    bool nextIsBack() const { return m_nextIsBack; }
    // The button that answers for Back now.
    PageButton &backTarget() { return m_nextIsBack ? next : back; }
    const PageButton &backTarget() const { return m_nextIsBack ? next : back; }
    void setCaption(PageButton &button, const QString &caption, int imageIndex);
    // Moves a visible Back to the Next place when Next is hidden; clears the
    // fold otherwise.
    void foldBackIntoNext();
    void unfold() { m_nextIsBack = false; }

private:
    bool m_nextIsBack = false;
};

} // namespace kv::pages
