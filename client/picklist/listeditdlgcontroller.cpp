/*
 * Each item change checks the list or the focused item, writes through the store, then calls
 * reload() with the id to focus, which replaces m_items and m_focused together. saveOptions()
 * instead patches the held copy of the list and leaves the items alone. setList() comes first:
 * until it has stored a list there are no items, hence no focused item. With the store's cache on,
 * setList() may show kept rows, but the reload after a write reads the database.
 */
#include "listeditdlgcontroller.h"

namespace kv::picklist {

ListEditDlgController::ListEditDlgController(PickListStore &store, prompt::Prompter &prompter)
    : m_store(store), m_prompter(prompter)
{
}

Result<void> ListEditDlgController::setList(const std::optional<PickListInfo> &list)
{
    m_list = list;
    // Emptied before the read, so a failed read leaves an empty dialog and not the previous list's
    // items under the new id.
    m_items.clear();
    m_focused = -1;
    if (!m_list)
        return {};
    return reload(0);
}

// Needs m_list to be set. A failed read keeps the old items and focus. With ids 7, 9, 12 and
// focusId 9, m_focused becomes 1, or -1 if 9 is gone; focusId 0 focuses nothing.
Result<void> ListEditDlgController::reload(int focusId)
{
    auto items = m_store.items(m_list->listsId);
    if (!items)
        return items.failure();
    m_items = *items;
    m_focused = -1;
    for (int i = 0; i < m_items.size(); ++i)
        if (focusId != 0 && m_items[i].id == focusId)
            m_focused = i;
    return {};
}

void ListEditDlgController::setFocused(int index)
{
    m_focused = (index >= 0 && index < m_items.size()) ? index : -1;
}

// The pointer refers into m_items and holds only until the next reload().
const PickListItem *ListEditDlgController::focusedItem() const
{
    return m_focused >= 0 && m_focused < m_items.size() ? &m_items[m_focused] : nullptr;
}

QString ListEditDlgController::selectedValue() const
{
    const PickListItem *item = focusedItem();
    return item ? item->value : QString();
}

// With an item "Boston", both "Bost" and "Bostonian" find it: 4 and 6 characters are compared. An
// empty text compares none and finds the first item.
int ListEditDlgController::searchIndex(const QString &text) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const int n = std::min(text.size(), m_items[i].value.size());
        if (QStringView(text).left(n).compare(QStringView(m_items[i].value).left(n), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Result<void> ListEditDlgController::addItem(const QString &value, const QString &description)
{
    if (!m_list)
        return makeError(ErrorKind::Failed, QStringLiteral("FLookupDlg.List is unassigned"));
    auto id = m_store.addItem(m_list->listsId, value, description);
    if (!id)
        return id.failure();
    return reload(*id);
}

Result<void> ListEditDlgController::editItem(const QString &value, const QString &description)
{
    const PickListItem *item = focusedItem();
    if (!item)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No item is selected"));
    const int id = item->id;
    if (auto saved = m_store.updateItem(id, value, description); !saved)
        return saved;
    return reload(id);
}

QString ListEditDlgController::deleteQuestion()
{
    return QStringLiteral("Are you sure you wish to delete the selected item and description? \nThis process can not be undone.");
}

Result<bool> ListEditDlgController::deleteItem()
{
    const PickListItem *item = focusedItem();
    if (!item)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No item is selected"));
    // Taken before the question, so the answer applies to the item that was focused when it was
    // asked.
    const int id = item->id;
    if (!m_prompter.confirm(QStringLiteral("Confirm"), deleteQuestion()))
        return false;
    if (auto deleted = m_store.deleteItem(id); !deleted)
        return deleted.failure();
    if (auto reloaded = reload(0); !reloaded)
        return reloaded.failure();
    return true;
}

Result<void> ListEditDlgController::saveOptions(const QString &title, bool allowBlank, bool validEntry)
{
    if (!m_list)
        return makeError(ErrorKind::Failed, QStringLiteral("FLookupDlg.List is unassigned"));
    if (auto saved = m_store.saveOptions(m_list->listsId, title, allowBlank, validEntry); !saved)
        return saved;
    // The copy changes only after the save succeeded, so a failure leaves caption() and the flags
    // as they were.
    m_list->title = title;
    m_list->allowBlank = allowBlank;
    m_list->validEntry = validEntry;
    return {};
}

Result<void> ListEditDlgController::toggleDefault()
{
    const PickListItem *item = focusedItem();
    if (!item)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No item is selected"));
    const int id = item->id;
    if (auto saved = m_store.setDefault(m_list->listsId, id, !item->isDefault); !saved)
        return saved;
    return reload(id);
}

} // namespace kv::picklist
