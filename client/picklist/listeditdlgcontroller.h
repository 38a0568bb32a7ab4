#pragma once

// The state and rules of the pick list's look-up dialog (TListEditDlg), without
// widgets: the list it shows, its items in case-insensitive value order, the
// focused item, the permission bits and the changes the toolbar makes. Every
// change is one row written through PickListStore, then the items are read
// again, so the dialog also shows what other workstations changed meanwhile.

#include "picklistdata.h"

#include <prompter/prompter.h>

#include <optional>

namespace kv::picklist {

class ListEditDlgController {
public:
    // The store and the prompter must outlive the controller.
    ListEditDlgController(PickListStore &store, prompt::Prompter &prompter);

    // Keeps the list and reads its items; nullopt only clears the dialog.
    Result<void> setList(const std::optional<PickListInfo> &list);
    const std::optional<PickListInfo> &list() const { return m_list; }
    const QList<PickListItem> &items() const { return m_items; }
    QString caption() const { return m_list ? m_list->title : QString(); }

    void setPermissions(int flags) { m_permissions = flags; }
    int permissions() const { return m_permissions; }
    void setValueMaxLength(int length) { m_valueMaxLength = length; }
    int valueMaxLength() const { return m_valueMaxLength; }

    // -1 when no item is focused.
    void setFocused(int index);
    int focused() const { return m_focused; }
    const PickListItem *focusedItem() const;
    // FIELD_VAL of the focused item; empty when none is focused.
    QString selectedValue() const;
    // The first item whose value and `text` agree, ignoring case, over the
    // shorter of the two; -1 when none.
    int searchIndex(const QString &text) const;

    bool canInsert() const { return m_list && (m_permissions & PermAdd); }
    bool canEdit() const { return focusedItem() && (m_permissions & PermEdit); }
    bool canDelete() const { return focusedItem() && (m_permissions & PermDelete); }
    bool canChangeOptions() const { return m_list && (m_permissions & PermOptions); }
    // The default-item button (and the default mark) is shown with Options.
    bool defaultVisible() const { return m_permissions & PermOptions; }
    bool canToggleDefault() const { return defaultVisible() && focusedItem(); }

    // The toolbar's changes. Each reloads the items after a successful change
    // and focuses the changed item again where it still exists.
    Result<void> addItem(const QString &value, const QString &description);
    Result<void> editItem(const QString &value, const QString &description);
    // Asks first; false when the user said No.
    Result<bool> deleteItem();
    Result<void> saveOptions(const QString &title, bool allowBlank, bool validEntry);
    // No default, or exactly the focused item.
    Result<void> toggleDefault();

    static QString deleteQuestion();
    prompt::Prompter &prompter() { return m_prompter; }

private:
    Result<void> reload(int focusId);

    PickListStore &m_store;
    prompt::Prompter &m_prompter;
    std::optional<PickListInfo> m_list;
    QList<PickListItem> m_items;
    int m_focused = -1;
    int m_permissions = 0;
    int m_valueMaxLength = 0;
};

} // namespace kv::picklist
