/*
 * Turns pick-list calls into bound SQL on one connection and optionally keeps what was read for a
 * short time. find() and items() answer from m_found and m_items while an entry is fresh, and
 * otherwise go through readFind() and readItems() and keep the result. Every method that writes
 * calls forgetReads() before its first statement, so even a failed write makes the next read query
 * again. A new writing method must do the same, or windows sharing the store keep showing old
 * rows.
 */
#include "picklistdata.h"

#include <db/connection.h>

#include <algorithm>

namespace kv::picklist {

namespace {

// Only a text of length 0 becomes NULL; a text of blanks is stored as it is.
QVariant nullWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Reads the current row by column name, so the caller must have ruled out eof() and selected
// kListColumns.
PickListInfo readInfo(const db::RecordSet &rs)
{
    PickListInfo info;
    info.listsId = rs.value(QStringLiteral("LISTS_ID")).toInt();
    info.tableName = rs.value(QStringLiteral("TABLE_NAME")).toString();
    info.fieldName = rs.value(QStringLiteral("FIELD_NAME")).toString();
    info.title = rs.value(QStringLiteral("TITLE")).toString();
    // NULL reads as false.
    info.allowBlank = rs.value(QStringLiteral("ALLOW_BLANK")).toInt() != 0;
    info.validEntry = rs.value(QStringLiteral("VALID_ENTRY")).toInt() != 0;
    return info;
}

// Shared by readFind() and load(), so both deliver each column that readInfo() asks for.
const QString kListColumns = QStringLiteral("LISTS_ID, TABLE_NAME, FIELD_NAME, TITLE, ALLOW_BLANK, VALID_ENTRY");

} // namespace

// Options comes with the edit right and Delete only with supervisor: add and edit without
// supervisor give 1 + 2 + 8 = 11, supervisor alone gives 4.
int permissionFlags(const PickListRights &rights)
{
    return (rights.add ? PermAdd : 0) | (rights.edit ? PermEdit | PermOptions : 0) | (rights.supervisor ? PermDelete : 0);
}

QString blankRefusedMessage(const QString &caption)
{
    return QStringLiteral("Your current Kelvaro settings prevent the \"%1\" field from containing a blank entry").arg(caption);
}

QString notInListMessage(const QString &caption)
{
    return QStringLiteral("Your current Kelvaro settings prevent the \"%1\" field from accepting entries that are not in the list")
        .arg(caption);
}

void sortItems(QList<PickListItem> &items)
{
    // Values that differ only in case count as equal and keep their incoming order, which for
    // readItems() is FIELD_VAL, then LISTITEM_ID. The comparison must stay a strict "less than":
    // std::stable_sort requires false for equal elements.
    std::stable_sort(items.begin(), items.end(), [](const PickListItem &a, const PickListItem &b) {
        return a.value.compare(b.value, Qt::CaseInsensitive) < 0;
    });
}

PickListStore::PickListStore(std::shared_ptr<db::Connection> connection) : m_connection(std::move(connection)) {}

void PickListStore::setReadCache(int refreshSeconds, std::function<QDateTime()> clock)
{
    m_refreshSeconds = refreshSeconds;
    m_clock = std::move(clock);
    // Kept entries carry times from the previous clock, which can't be compared with the new one.
    forgetReads();
}

void PickListStore::forgetReads()
{
    m_found.clear();
    m_items.clear();
}

QDateTime PickListStore::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

// With 30 seconds, a read made 29 seconds ago is still used and one made 30 seconds ago is not. At
// 0 nothing is fresh.
bool PickListStore::fresh(const QDateTime &readAt) const
{
    return m_refreshSeconds > 0 && readAt.secsTo(now()) < m_refreshSeconds;
}

Result<std::optional<PickListInfo>> PickListStore::find(const QString &tableName, const QString &fieldName)
{
    // The line break keeps the two names apart: without it, "AB" with "C" and "A" with "BC" would
    // share the key "ABC".
    const QString key = (tableName + QLatin1Char('\n') + fieldName).toUpper();
    if (auto kept = m_found.constFind(key); kept != m_found.constEnd() && fresh(kept->first))
        return kept->second;
    auto found = readFind(tableName, fieldName);
    // "No such list" is kept too, so a field without a list doesn't query on every call; create()
    // drops that answer. Failures are not kept, and the next call tries again.
    if (found && m_refreshSeconds > 0)
        m_found.insert(key, {now(), *found});
    return found;
}

// When several rows carry the same names, the lowest LISTS_ID wins. No row is a success holding
// nullopt, which callers must tell apart from a failed query.
Result<std::optional<PickListInfo>> PickListStore::readFind(const QString &tableName, const QString &fieldName)
{
    auto rs = m_connection->query(QStringLiteral("select %1 from LISTS where TABLE_NAME = :table and FIELD_NAME = :field order by LISTS_ID")
                                      .arg(kListColumns),
                                  {{QStringLiteral(":table"), tableName}, {QStringLiteral(":field"), fieldName}});
    if (!rs)
        return rs.failure();
    if ((*rs)->eof())
        return std::optional<PickListInfo>();
    return std::optional<PickListInfo>(readInfo(**rs));
}

Result<PickListInfo> PickListStore::create(const QString &tableName, const QString &fieldName)
{
    forgetReads();
    auto id = m_connection->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                                   {{QStringLiteral("TABLE_NAME"), tableName}, {QStringLiteral("FIELD_NAME"), fieldName}});
    if (!id)
        return id.failure();
    // The row is read back, so the returned title and flags are what the database holds for the
    // columns the insert left out.
    return load(int(*id));
}

// Always queries, bypassing the kept reads. A missing row is an error here, unlike in find(),
// because the caller already holds an id.
Result<PickListInfo> PickListStore::load(int listsId)
{
    auto rs = m_connection->query(QStringLiteral("select %1 from LISTS where LISTS_ID = :id").arg(kListColumns),
                                  {{QStringLiteral(":id"), listsId}});
    if (!rs)
        return rs.failure();
    if ((*rs)->eof())
        return makeError(ErrorKind::NotFound, QStringLiteral("The pick list %1 does not exist").arg(listsId));
    return readInfo(**rs);
}

// An id without items, or without a list, gives an empty list and no error.
Result<QList<PickListItem>> PickListStore::items(int listsId)
{
    if (auto kept = m_items.constFind(listsId); kept != m_items.constEnd() && fresh(kept->first))
        return kept->second;
    auto read = readItems(listsId);
    if (read && m_refreshSeconds > 0)
        m_items.insert(listsId, {now(), *read});
    return read;
}

Result<QList<PickListItem>> PickListStore::readItems(int listsId)
{
    auto rs = m_connection->query(
        QStringLiteral("select LISTITEM_ID, FIELD_VAL, ITEMDESC, ISDEFAULT from LISTITEM where LISTS_ID = :id order by FIELD_VAL, LISTITEM_ID"),
        {{QStringLiteral(":id"), listsId}});
    if (!rs)
        return rs.failure();
    QList<PickListItem> items;
    // Values are taken by position, so the order of the selected columns must match the order of
    // PickListItem's fields.
    for (db::RecordSet &r = **rs; !r.eof(); r.next())
        items.append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString(), r.value(3).toInt() != 0});
    // The database's own ordering may treat case differently, so the order that display and
    // completion rely on is made here.
    sortItems(items);
    return items;
}

// Returns the new row's id, which the look-up dialog uses to focus the item. ISDEFAULT is not
// written here; a NULL there reads as false.
Result<int> PickListStore::addItem(int listsId, const QString &value, const QString &description)
{
    forgetReads();
    auto id = m_connection->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                                   {{QStringLiteral("LISTS_ID"), listsId},
                                    {QStringLiteral("FIELD_VAL"), nullWhenEmpty(value)},
                                    {QStringLiteral("ITEMDESC"), nullWhenEmpty(description)}});
    if (!id)
        return id.failure();
    return int(*id);
}

Result<void> PickListStore::updateItem(int itemId, const QString &value, const QString &description)
{
    forgetReads();
    // A null QString could be bound as NULL, so it is swapped for an empty, non-null one. Clearing
    // a value here therefore stores an empty text, while addItem() stores NULL.
    auto rows = m_connection->execute(QStringLiteral("update LISTITEM set FIELD_VAL = :value, ITEMDESC = :descr where LISTITEM_ID = :id"),
                                      {{QStringLiteral(":value"), value.isNull() ? QString(QLatin1String("")) : value},
                                       {QStringLiteral(":descr"), nullWhenEmpty(description)},
                                       {QStringLiteral(":id"), itemId}});
    if (!rows)
        return rows.failure();
    // No row matched the id, so the item is gone and the user's change was not saved.
    if (*rows == 0)
        return makeError(ErrorKind::Conflict, QStringLiteral("The item was deleted by another user meanwhile"));
    return {};
}

// The row count is not examined: an item that is already gone counts as deleted.
Result<void> PickListStore::deleteItem(int itemId)
{
    forgetReads();
    auto rows = m_connection->execute(QStringLiteral("delete from LISTITEM where LISTITEM_ID = :id"), {{QStringLiteral(":id"), itemId}});
    if (!rows)
        return rows.failure();
    return {};
}

Result<void> PickListStore::setDefault(int listsId, int itemId, bool isDefault)
{
    forgetReads();
    // Between the two updates the list has no default at all; the transaction keeps others from
    // being left with that state if the second one fails.
    db::Transaction transaction(*m_connection);
    if (auto begun = transaction.begin(); !begun)
        return begun;
    // Clearing must come first, since it covers the whole list and would wipe a mark set before
    // it. With isDefault false the second update merely writes false again, leaving no default.
    auto cleared = m_connection->execute(QStringLiteral("update LISTITEM set ISDEFAULT = :no where LISTS_ID = :list"),
                                         {{QStringLiteral(":no"), false}, {QStringLiteral(":list"), listsId}});
    if (!cleared)
        return cleared.failure();
    auto marked = m_connection->execute(QStringLiteral("update LISTITEM set ISDEFAULT = :yes where LISTITEM_ID = :id"),
                                        {{QStringLiteral(":yes"), isDefault}, {QStringLiteral(":id"), itemId}});
    if (!marked)
        return marked.failure();
    return transaction.commit();
}

// The title is bound as given, without the NULL conversion used for descriptions. A list that no
// longer exists is reported as a conflict.
Result<void> PickListStore::saveOptions(int listsId, const QString &title, bool allowBlank, bool validEntry)
{
    forgetReads();
    auto rows = m_connection->execute(
        QStringLiteral("update LISTS set TITLE = :title, ALLOW_BLANK = :blank, VALID_ENTRY = :valid where LISTS_ID = :id"),
        {{QStringLiteral(":title"), title},
         {QStringLiteral(":blank"), allowBlank},
         {QStringLiteral(":valid"), validEntry},
         {QStringLiteral(":id"), listsId}});
    if (!rows)
        return rows.failure();
    if (*rows == 0)
        return makeError(ErrorKind::Conflict, QStringLiteral("The pick list was deleted by another user meanwhile"));
    return {};
}

} // namespace kv::picklist
