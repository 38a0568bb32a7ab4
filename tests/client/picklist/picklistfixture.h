#pragma once

// A new database of this version on either engine, with helpers to put pick
// lists and items in place as another program would.

#include <picklist/picklistdata.h>
#include <prompter/scriptedprompter.h>

#include <dbfixture.h>

namespace kvtest {

class PickListTest : public DbTest {
protected:
    void SetUp() override;

    // Adds a LISTS row (title empty means NULL) and returns its id.
    int addList(const QString &table, const QString &field, const QString &title = {}, bool allowBlank = false,
                bool validEntry = false);
    int addItem(int listsId, const QString &value, const QString &description = {}, bool isDefault = false);
    // FIELD_VAL of the list's items in id order.
    QStringList storedValues(int listsId);
    int listCount(const QString &table, const QString &field);

    std::unique_ptr<kv::picklist::PickListStore> store;
    kv::prompt::ScriptedPrompter prompter;
};

} // namespace kvtest
