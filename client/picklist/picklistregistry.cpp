/*
 * Lets edits that serve the same table and field share one kit, which they address by its index in
 * m_kits. attach() must come first: it counts the edit and loads the list if the kit is not open.
 * Validation, completion and locate() then work on the items in memory, without a query. Changes
 * go through the store and refresh the kit, so every edit attached to it sees them; detach() drops
 * the items with the last edit.
 */
#include "picklistregistry.h"

#include <core/softassert.h>

namespace kv::picklist {

PickListRegistry::PickListRegistry(std::shared_ptr<db::Connection> connection) : m_store(std::move(connection)) {}

Result<int> PickListRegistry::attach(const QString &tableName, const QString &fieldName)
{
    int index = -1;
    for (int i = 0; i < m_kits.size(); ++i) {
        if (m_kits[i].tableName.compare(tableName, Qt::CaseInsensitive) == 0
            && m_kits[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        // The spelling of the first attach stays in the kit and is the one used for later
        // look-ups.
        m_kits.append(PickListKit{tableName, fieldName});
        index = int(m_kits.size() - 1);
    }
    // Taken after the append, which may move the kits in memory.
    PickListKit &kit = m_kits[index];
    ++kit.useCount;
    if (!kit.open) {
        if (auto loaded = load(kit); !loaded)
            return loaded.failure();
    }
    return index;
}

void PickListRegistry::detach(int index)
{
    if (!KV_CHECK(index >= 0 && index < m_kits.size()))
        return;
    PickListKit &kit = m_kits[index];
    // Only the items go; the names, title, flags and id stay in the kit, and its index remains
    // valid.
    if (--kit.useCount <= 0) {
        kit.open = false;
        kit.items.clear();
    }
}

Result<void> PickListRegistry::reload(int index)
{
    if (!KV_CHECK(index >= 0 && index < m_kits.size()))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No pick list %1").arg(index));
    return load(m_kits[index]);
}

Result<void> PickListRegistry::load(PickListKit &kit)
{
    kit.open = true;
    kit.items.clear();
    // The names are bound exactly as given: the look-up in the database is
    // exact even though kits match ignoring case.
    auto found = m_store.find(kit.tableName, kit.fieldName);
    if (!found)
        return found.failure();
    if (!*found)
        return {}; // keeps the previous title, flags and id
    kit.title = (*found)->title;
    kit.allowBlank = (*found)->allowBlank;
    kit.validEntry = (*found)->validEntry;
    kit.listsId = (*found)->listsId;
    return reloadItems(kit);
}

// An id of 0 means no list was found, so nothing is read and that counts as success. A failed read
// keeps the items already held.
Result<void> PickListRegistry::reloadItems(PickListKit &kit)
{
    if (kit.listsId == 0)
        return {};
    auto items = m_store.items(kit.listsId);
    if (!items)
        return items.failure();
    kit.items = *items;
    return {};
}

// The pointer may become invalid when attach() appends a kit; keep the index instead.
const PickListKit *PickListRegistry::kit(int index) const
{
    return index >= 0 && index < m_kits.size() ? &m_kits[index] : nullptr;
}

QString PickListRegistry::title(int index) const
{
    const PickListKit *k = kit(index);
    return k ? k->title : QString();
}

// With VALID_ENTRY and an item "Red", "red" passes but "Red " does not, since the value is trimmed
// only for the blank test. A blank that is not allowed still passes if an item's value equals it.
bool PickListRegistry::valueValid(int index, const QString &value) const
{
    const PickListKit *k = kit(index);
    if (!KV_CHECK(k != nullptr))
        return false;
    const bool blank = value.trimmed().isEmpty();
    if (k->allowBlank && blank)
        return true;
    if (k->validEntry) {
        for (const PickListItem &item : k->items)
            if (item.value.compare(value, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    return !blank;
}

std::optional<Completion> PickListRegistry::completeKeyPress(int index, const QString &text, int caret,
                                                             int selectionLength, QChar key) const
{
    const PickListKit *k = kit(index);
    // Backspace never completes, otherwise the tail just removed would come straight back.
    if (!k || !k->open || key == QChar(0x08) || (text + key).trimmed().isEmpty())
        return std::nullopt;
    QString prefix;
    // Text after the caret is ignored: "Boston" with the caret at 2 and the key "s" gives the
    // prefix "Bos".
    if (caret > 0)
        prefix = text.left(caret) + key;
    else if (text.isEmpty() || selectionLength >= text.size())
        prefix = QString(key);
    else
        prefix = text + key;
    for (const PickListItem &item : k->items) {
        // The first match in list order wins, in the item's own casing. "bos" with an item
        // "Boston" gives "Boston" with the selection starting at 3 and 3 long, so further typing
        // can replace the tail.
        if (item.value.startsWith(prefix, Qt::CaseInsensitive))
            return Completion{item.value, int(prefix.size()), int(item.value.size() - prefix.size())};
    }
    return std::nullopt;
}

int PickListRegistry::locate(int index, const QString &text) const
{
    const PickListKit *k = kit(index);
    // Tested before the empty text, so index 0 is returned only when there is an item to point at.
    if (!k || k->items.isEmpty())
        return -1;
    if (text.isEmpty())
        return 0;
    for (int i = 0; i < k->items.size(); ++i)
        if (k->items[i].value.startsWith(text, Qt::CaseSensitive))
            return i;
    return -1;
}

Result<void> PickListRegistry::addItem(int index, const QString &value, const QString &description)
{
    // The index must come from attach(), as it is used without a range check.
    PickListKit &k = m_kits[index];
    if (k.listsId == 0)
        return makeError(ErrorKind::NotFound, QStringLiteral("There is no pick list for %1.%2").arg(k.tableName, k.fieldName));
    auto id = m_store.addItem(k.listsId, value, description);
    if (!id)
        return id.failure();
    return reloadItems(k);
}

// The item is found by its own id; the index only says which kit to refresh.
Result<void> PickListRegistry::editItem(int index, int itemId, const QString &value, const QString &description)
{
    if (auto saved = m_store.updateItem(itemId, value, description); !saved)
        return saved;
    return reloadItems(m_kits[index]);
}

Result<void> PickListRegistry::deleteItem(int index, int itemId)
{
    if (auto deleted = m_store.deleteItem(itemId); !deleted)
        return deleted;
    return reloadItems(m_kits[index]);
}

Result<void> PickListRegistry::saveOptions(int index, const QString &title, bool allowBlank, bool validEntry)
{
    PickListKit &k = m_kits[index];
    if (k.listsId == 0)
        return makeError(ErrorKind::NotFound, QStringLiteral("There is no pick list for %1.%2").arg(k.tableName, k.fieldName));
    if (auto saved = m_store.saveOptions(k.listsId, title, allowBlank, validEntry); !saved)
        return saved;
    // A full load, not just the items, because the title and flags come from the LISTS row. The
    // store has dropped its kept reads by now, so this queries the database.
    return load(k);
}

QString PickListRegistry::deleteQuestion()
{
    return QStringLiteral("Are you sure you wish to delete the selected\nitem from the pick list?");
}

} // namespace kv::picklist
