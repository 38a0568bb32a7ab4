/*
 * Builds the Launch menu from four stored lists, read one after another and turned into entries
 * tagged with their list's picture. The first read that fails ends the work with its failure, so a
 * caller gets the whole menu or none of it.
 */
#include "launchmenu.h"

#include "linkliststore.h"

#include <algorithm>

namespace kv::launchpad {

Result<QList<LaunchMenuEntry>> launchMenuEntries(LinkListStore &store, int usersId)
{
    QList<LaunchMenuEntry> entries;
    auto add = [&](const std::optional<QString> &text, int image) {
        // A list without a stored row adds nothing and is not an error.
        if (!text)
            return;
        for (const LinkItem &item : parseLinkList(*text))
            entries.append(LaunchMenuEntry{false, item, image});
    };
    // The "(none)" item always stands in the menu, so "more than one item"
    // means that some list gave an item (or a separator stands already).
    auto separate = [&] {
        if (!entries.isEmpty())
            entries.append(LaunchMenuEntry{true, {}, 0});
    };
    auto sharedPad = store.globalText(kLaunchPadKey);
    if (!sharedPad)
        return sharedPad.failure();
    add(*sharedPad, LaunchMenuEntry::SharedLaunchPad);
    auto personalPad = store.userText(kLaunchPadKey, usersId);
    if (!personalPad)
        return personalPad.failure();
    add(*personalPad, LaunchMenuEntry::PersonalLaunchPad);
    separate();
    auto sharedLinks = store.globalText(kLinksKey);
    if (!sharedLinks)
        return sharedLinks.failure();
    add(*sharedLinks, LaunchMenuEntry::SharedLinks);
    auto personalLinks = store.userText(kLinksKey, usersId);
    if (!personalLinks)
        return personalLinks.failure();
    add(*personalLinks, LaunchMenuEntry::PersonalLinks);
    separate();
    return entries;
}

bool launchMenuEmpty(const QList<LaunchMenuEntry> &entries)
{
    // Separators do not count as items.
    return std::none_of(entries.begin(), entries.end(), [](const LaunchMenuEntry &e) { return !e.separator; });
}

} // namespace kv::launchpad
