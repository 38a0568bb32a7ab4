#pragma once

// The page stack of a program whose pages are windows of their own, each
// named as its class: the next window takes the place of the current one,
// which waits hidden, remembered in the page history, until the next one
// returns. Whether the current window then shows again or ends is its own
// rule (a Back, a Cancel, a Finish).

#include <pages/pagehistory.h>

class QDialog;
class QWidget;

namespace kv::pages {

class WindowSteps {
public:
    enum class Place {
        AsIs,     // where the next window puts itself
        Position, // at the current window's position
        Geometry, // at its position and size
    };

    // The windows waiting behind the one shown, by class name, oldest first.
    const PageHistory &history() const { return m_history; }
    // Runs `next` modally in place of `current` and returns its result;
    // `current` stays hidden afterwards.
    int runInPlaceOf(QWidget &current, QDialog &next, Place place);

private:
    PageHistory m_history;
};

} // namespace kv::pages
