#pragma once

// Pick lists: one LISTS row, found by the (table name, field name) of the
// field it serves, and its LISTITEM rows. PickListStore reads and changes them
// with bound statements, one row per change, so two workstations that edit
// the same list at once each keep their own change: nothing ever rewrites the
// whole list.

#include <core/result.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv::db {
class Connection;
}

namespace kv::picklist {

struct PickListInfo {
    int listsId = 0;
    QString tableName;
    QString fieldName;
    QString title; // empty for a list that was created automatically
    bool allowBlank = false;
    bool validEntry = false;
};

struct PickListItem {
    int id = 0;
    QString value;
    QString description;
    bool isDefault = false;
};

// Which buttons of a list's dialogs the operator may use.
struct PickListRights {
    bool add = false;
    bool edit = false;       // edit; with the control also Options and the default item
    bool supervisor = false; // delete; with the registry's dialog also Options
};

// The permission bits of the pick-list control: bit 0 Add, bit 1 Edit,
// bit 2 Delete, bit 3 Options and the default-item button.
enum PermissionBit : int { PermAdd = 1, PermEdit = 2, PermDelete = 4, PermOptions = 8 };
int permissionFlags(const PickListRights &rights);

// The message that refuses a blank value, and the one that refuses a value
// that is not in the list; %s is the field's caption or the list's title.
QString blankRefusedMessage(const QString &caption);
QString notInListMessage(const QString &caption);

class PickListStore {
public:
    explicit PickListStore(std::shared_ptr<db::Connection> connection);

    // Keeps what find() and items() read for `refreshSeconds` (by `clock`;
    // none: the current time), so the windows of a workstation that share
    // this store read a list once in that time; every change made through
    // the store forgets what it kept. 0 (the default): every call reads.
    void setReadCache(int refreshSeconds, std::function<QDateTime()> clock = {});
    void forgetReads();

    // The first LISTS row whose table and field names equal the given ones;
    // nullopt when there is none.
    Result<std::optional<PickListInfo>> find(const QString &tableName, const QString &fieldName);
    // A new list with only its two names: no title, both flags false.
    Result<PickListInfo> create(const QString &tableName, const QString &fieldName);
    Result<PickListInfo> load(int listsId);
    // The list's items by value, compared ignoring case.
    Result<QList<PickListItem>> items(int listsId);

    // Adds an item; an empty value or description is stored as NULL.
    Result<int> addItem(int listsId, const QString &value, const QString &description);
    // Changes one item's value (stored as typed, also when empty) and
    // description (NULL when empty). An item another workstation deleted
    // meanwhile is reported, not recreated.
    Result<void> updateItem(int itemId, const QString &value, const QString &description);
    Result<void> deleteItem(int itemId);
    // Clears the default mark of every item of the list, then marks the item
    // with `isDefault`, in one transaction.
    Result<void> setDefault(int listsId, int itemId, bool isDefault);
    Result<void> saveOptions(int listsId, const QString &title, bool allowBlank, bool validEntry);

private:
    bool fresh(const QDateTime &readAt) const;
    Result<std::optional<PickListInfo>> readFind(const QString &tableName, const QString &fieldName);
    Result<QList<PickListItem>> readItems(int listsId);
    QDateTime now() const;

    std::shared_ptr<db::Connection> m_connection;
    int m_refreshSeconds = 0;
    std::function<QDateTime()> m_clock;
    QHash<QString, std::pair<QDateTime, std::optional<PickListInfo>>> m_found; // "TABLE\nFIELD" in upper case
    QHash<int, std::pair<QDateTime, QList<PickListItem>>> m_items;
};

// Case-insensitive order of values, as lists are shown and completed.
void sortItems(QList<PickListItem> &items);

} // namespace kv::picklist
