#pragma once

// The registry that lets plain button edits act as pick-list fields
// (tKvListBoxDecorator): one kit per (table name, field name) pair, compared
// ignoring case and shared by every edit attached to the pair. A kit holds the
// list's options and, while any edit is attached, its items. Kits are never
// removed, so a kit's index (what an attached edit keeps) never changes. The
// registry never creates a missing list: such a kit holds no items, an empty
// title and both flags false.

#include "listeditcontroller.h"
#include "picklistdata.h"

#include <QList>

#include <memory>
#include <optional>

namespace kv::picklist {

struct PickListKit {
    QString tableName;
    QString fieldName;
    int useCount = 0;
    bool open = false; // the items are held while an edit is attached
    QList<PickListItem> items;
    QString title;
    bool allowBlank = false;
    bool validEntry = false;
    int listsId = 0; // 0 while no LISTS row was found
};

class PickListRegistry {
public:
    explicit PickListRegistry(std::shared_ptr<db::Connection> connection);

    // The kit of the pair (appended when new), its use count raised and its
    // list read when it was not open. Returns the kit's index.
    Result<int> attach(const QString &tableName, const QString &fieldName);
    // Lowers the use count; at 0 the items are dropped and the next attach
    // reads the list again.
    void detach(int index);
    // Reads the LISTS row and the items again (after the options changed).
    Result<void> reload(int index);

    const PickListKit *kit(int index) const;
    int kitCount() const { return int(m_kits.size()); }
    QString title(int index) const;
    // Blank with blanks allowed: true; with VALID_ENTRY: equal to an item's
    // value ignoring case; otherwise true for any non-blank value.
    bool valueValid(int index, const QString &value) const;

    // Completion on a key press: the edit's text, caret and selection length,
    // and the typed character. nullopt: the key is typed normally.
    std::optional<Completion> completeKeyPress(int index, const QString &text, int caret, int selectionLength,
                                               QChar key) const;
    // Where the look-up dialog starts: the first item beginning with the text
    // (case-sensitive), the first item for an empty text; -1 when none.
    int locate(int index, const QString &text) const;

    PickListStore &store() { return m_store; }
    // The item changes of the registry's dialog; each reads the items again.
    Result<void> addItem(int index, const QString &value, const QString &description);
    Result<void> editItem(int index, int itemId, const QString &value, const QString &description);
    Result<void> deleteItem(int index, int itemId);
    Result<void> saveOptions(int index, const QString &title, bool allowBlank, bool validEntry);

    static QString deleteQuestion();

private:
    Result<void> load(PickListKit &kit);
    Result<void> reloadItems(PickListKit &kit);

    PickListStore m_store;
    QList<PickListKit> m_kits;
};

} // namespace kv::picklist
