/*
 * Ties an edit field, named by table and column, to its pick list and answers whether a text is
 * allowed and how to complete it. The list lives in m_dialog and is loaded on the first question;
 * naming another table or field drops it, so the next question loads anew. Failures travel back as
 * Result values, and checkField turns them into messages.
 */
#include "listeditcontroller.h"

#include <core/softassert.h>

namespace kv::picklist {

ListEditController::ListEditController(PickListStore &store, prompt::Prompter &prompter)
    : m_store(store), m_prompter(prompter), m_dialog(store, prompter)
{
}

// Setting the same name again keeps the loaded list.
void ListEditController::setListTable(const QString &table)
{
    if (table != m_listTable)
        (void)m_dialog.setList(std::nullopt);
    m_listTable = table;
}

void ListEditController::setListField(const QString &field)
{
    if (field != m_listField)
        (void)m_dialog.setList(std::nullopt);
    m_listField = field;
}

// A failed lookup is passed on and never leads to creation. Only a lookup that succeeds without a
// match creates the list, and only with m_autoCreate set; otherwise it is NotFound.
Result<PickListInfo> ListEditController::getList()
{
    if (!KV_CHECK(!m_listTable.isEmpty()))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("FListTable is empty"));
    if (!KV_CHECK(!m_listField.isEmpty()))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("FListField is empty"));
    auto found = m_store.find(m_listTable, m_listField);
    if (!found)
        return found.failure();
    if (*found)
        return **found;
    if (!m_autoCreate)
        return makeError(ErrorKind::NotFound,
                         QStringLiteral("There is no pick list for %1.%2").arg(m_listTable, m_listField));
    return m_store.create(m_listTable, m_listField);
}

Result<void> ListEditController::ensureLoaded()
{
    if (m_dialog.list())
        return {};
    return reload();
}

// Drops the old list first, so a failure leaves none loaded and the next question tries again.
Result<void> ListEditController::reload()
{
    (void)m_dialog.setList(std::nullopt);
    auto list = getList();
    if (!list)
        return list.failure();
    return m_dialog.setList(*list);
}

Result<bool> ListEditController::allowBlank()
{
    if (auto loaded = ensureLoaded(); !loaded)
        return loaded.failure();
    return m_dialog.list()->allowBlank;
}

Result<bool> ListEditController::validEntry()
{
    if (auto loaded = ensureLoaded(); !loaded)
        return loaded.failure();
    return m_dialog.list()->validEntry;
}

// Compares whole values without regard to case. It ignores validEntry; checkField decides whether
// a miss matters.
Result<bool> ListEditController::isValid(const QString &text)
{
    if (auto loaded = ensureLoaded(); !loaded)
        return loaded.failure();
    if (m_dialog.list()->allowBlank && text.isEmpty())
        return true;
    for (const PickListItem &item : m_dialog.items())
        if (item.value.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A load error is reported before the text is judged. Text outside the list is refused only when
// validEntry is set.
bool ListEditController::checkField(const QString &text, const QString &caption)
{
    auto blank = allowBlank();
    auto valid = validEntry();
    auto inList = isValid(text);
    if (!blank || !valid || !inList) {
        const QString why = !blank ? blank.error() : !valid ? valid.error() : inList.error();
        m_prompter.error(QStringLiteral("Error"), why);
        return false;
    }
    if (text.isEmpty() && !*blank) {
        m_prompter.error(QStringLiteral("Error"), blankRefusedMessage(caption));
        return false;
    }
    if (*valid && !*inList) {
        m_prompter.error(QStringLiteral("Error"), notInListMessage(caption));
        return false;
    }
    return true;
}

// Relies on the items being in ascending order: the first one not below the prefix decides. With
// Amber, Blue, Brown and "br" before the caret, Brown matches and gives start 2, length 3; "bo"
// stops at Brown with no completion.
std::optional<Completion> ListEditController::complete(const QString &text, int caret)
{
    if (auto loaded = ensureLoaded(); !loaded || m_dialog.items().isEmpty())
        return std::nullopt;
    const QString prefix = text.left(caret);
    if (prefix.isEmpty())
        return std::nullopt;
    for (const PickListItem &item : m_dialog.items()) {
        if (item.value.compare(prefix, Qt::CaseInsensitive) < 0)
            continue;
        if (!item.value.toUpper().startsWith(prefix.toUpper()))
            return std::nullopt;
        return Completion{item.value, int(prefix.size()), int(item.value.size() - prefix.size())};
    }
    return std::nullopt;
}

// A length of 0 or less means no limit.
QString ListEditController::lookupValue(int editMaxLength) const
{
    const QString value = m_dialog.selectedValue();
    return editMaxLength > 0 ? value.left(editMaxLength) : value;
}

bool checkListCaption(const QString &caption, prompt::Prompter &prompter)
{
    if (!caption.isEmpty())
        return true;
    prompter.error(QStringLiteral("Error"), QStringLiteral("A list must have a caption"));
    return false;
}

} // namespace kv::picklist
