/*
 * Edits one of three stored link lists through a working copy, m_items. A set-up picks the store
 * key and captions and then load() reads the shared list and, where wanted, the operator's own.
 * Edits touch only m_items; collect() copies them back into m_global or m_user when the tab
 * changes and when accept() saves. A set-up therefore has to run before the other calls.
 */
#include "listlinkscontroller.h"

namespace kv::launchpad {

ListLinksController::ListLinksController(LinkListStore &store, LinkListUser user) : m_store(store), m_userInfo(std::move(user)) {}

Result<void> ListLinksController::EditLaunchpad()
{
    m_key = kLaunchPadKey;
    m_caption = QStringLiteral("My Kelvaro Launchpad Items");
    m_personalTab = QStringLiteral("My Kelvaro Launchpad");
    m_globalTab = QStringLiteral("Global Kelvaro Launchpad");
    m_linkMode = false;
    return load(true);
}

Result<void> ListLinksController::EditLinks()
{
    m_key = kLinksKey;
    m_caption = QStringLiteral("My Kelvaro Link Items");
    m_personalTab = QStringLiteral("My Kelvaro Links");
    m_globalTab = QStringLiteral("Global Kelvaro Links");
    m_linkMode = true;
    return load(true);
}

Result<void> ListLinksController::EditInquiryLaunchpad()
{
    m_key = kInquiryLaunchPadKey;
    m_caption = QStringLiteral("Inquiry Launchpad Items");
    m_personalTab.clear();
    m_globalTab.clear();
    m_linkMode = false;
    return load(false);
}

Result<void> ListLinksController::load(bool withUser)
{
    m_loading = true;
    m_globalOnly = !withUser;
    m_allowUrl = false;
    m_tabsVisible = withUser && m_userInfo.supervisor;
    // An operator who is no supervisor gets Tab::None and edits the personal list without tabs.
    m_tab = m_tabsVisible ? Tab::Personal : Tab::None;
    m_selected = -1;
    m_global.clear();
    m_user.clear();
    auto global = m_store.globalText(m_key);
    if (!global)
        return global.failure();
    if (*global) {
        // The inquiry launch pad is read trimmed of blanks and line breaks.
        m_global = parseLinkList(withUser ? **global : (*global)->trimmed());
    }
    if (withUser) {
        auto user = m_store.userText(m_key, m_userInfo.usersId);
        if (!user)
            return user.failure();
        if (*user)
            m_user = parseLinkList(**user);
    }
    m_items = withUser ? m_user : m_global;
    m_loading = false;
    return {};
}

void ListLinksController::collect()
{
    // Tab::None outside global-only mode falls to the personal branch, matching what load() put
    // into m_items.
    if (m_globalOnly || m_tab == Tab::Global)
        m_global = m_items;
    else
        m_user = m_items;
}

void ListLinksController::setTab(Tab tab)
{
    if (m_loading || !m_tabsVisible || tab == m_tab || tab == Tab::None)
        return;
    // Must run before m_tab changes, because collect() uses m_tab to find the list that m_items
    // belongs to.
    collect();
    m_tab = tab;
    m_items = tab == Tab::Personal ? m_user : m_global;
    m_selected = -1;
}

void ListLinksController::select(int index)
{
    m_selected = index >= 0 && index < m_items.size() ? index : -1;
}

void ListLinksController::addItem(const LinkItem &item)
{
    m_items.append(item);
}

void ListLinksController::replaceSelected(const LinkItem &item)
{
    if (m_selected >= 0)
        m_items[m_selected] = item;
}

void ListLinksController::moveUp()
{
    if (!canMoveUp())
        return;
    // The selection follows the item: with row 2 selected, rows 2 and 1 swap and m_selected
    // becomes 1.
    m_items.swapItemsAt(m_selected, m_selected - 1);
    --m_selected;
}

void ListLinksController::moveDown()
{
    if (!canMoveDown())
        return;
    m_items.swapItemsAt(m_selected, m_selected + 1);
    ++m_selected;
}

void ListLinksController::deleteSelected()
{
    if (m_selected < 0)
        return;
    m_items.removeAt(m_selected);
    m_selected = -1;
}

Result<void> ListLinksController::accept()
{
    collect();
    // The shared list goes first; if that write fails, the personal list is not attempted.
    if (auto written = m_store.writeGlobal(m_key, formatLinkList(m_global)); !written)
        return written;
    if (m_globalOnly)
        return {};
    return m_store.writeUser(m_key, m_userInfo.usersId, m_userInfo.operId, formatLinkList(m_user));
}

} // namespace kv::launchpad
