#pragma once

// The main window's Launch menu as data: the shared launch pad, the personal
// launch pad, the shared links and the personal links, in that order, each
// item with its picture, and a separator after the personal launch pad and
// after the personal links once the menu holds anything.

#include "linklist.h"

#include <QList>

namespace kv::launchpad {

class LinkListStore;

struct LaunchMenuEntry {
    enum Image { SharedLaunchPad = 26, PersonalLaunchPad = 27, SharedLinks = 29, PersonalLinks = 30 };
    bool separator = false;
    LinkItem item; // caption, command and parameters
    int image = 0;
};

namespace launchtexts {
inline QString none() { return QStringLiteral("(none)"); }
inline QString editLaunchpad() { return QStringLiteral("Edit My Launchpad"); }
inline QString editLinks() { return QStringLiteral("Edit My Links"); }
inline QString launchFailed() { return QStringLiteral("Unable to execute Launch Pad Item"); }
} // namespace launchtexts

Result<QList<LaunchMenuEntry>> launchMenuEntries(LinkListStore &store, int usersId);

// True when no list gave an item ("(none)" is shown).
bool launchMenuEmpty(const QList<LaunchMenuEntry> &entries);

} // namespace kv::launchpad
