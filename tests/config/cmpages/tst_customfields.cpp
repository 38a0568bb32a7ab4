// Custom fields of the built-in contact manager on both engines: a field
// added to a Contacts table that holds rows (its column, its CONFLDS row and
// a character field's pick list, in one transaction), a refused name that
// leaves nothing behind, resizing and deleting, and the pages' rules.

#include "cmpagestest.h"

#include <cmpages/cmpagenames.h>
#include <cmpages/customfields.h>
#include <settingspages/settingsform.h>

using namespace kv::config;
using kvtest::config::CMPagesTest;

namespace {

TEST(CustomFieldNames, OnlyPlainNamesUpToTwelveCharacters)
{
    // A name starts with a letter and goes on with letters, digits or underscores. The last one
    // has exactly twelve characters, the longest allowed.
    for (const char *good : {"Region", "a1", "Asset_Tag", "ABCDEFGHIJKL"})
        EXPECT_TRUE(ContactCustomFields::validName(QString::fromLatin1(good))) << good;
    // ABCDEFGHIJKLM is one character too long. The others break the rule on the first character or
    // hold a space, a sign or a quote. The name becomes a column name, which SQL cannot take as a
    // bound parameter, so the check has to be this strict.
    for (const char *bad : {"", "1st", "_x", "two words", "x;DROP", "ABCDEFGHIJKLM", "na-me", "\"q\""})
        EXPECT_FALSE(ContactCustomFields::validName(QString::fromLatin1(bad))) << bad;
    // The stored type PickList is shown as Character. Reading it ignores case, while writing
    // always uses the one spelling.
    EXPECT_EQ(ContactCustomFields::typeName(QStringLiteral("PICKLIST")), QStringLiteral("Character"));
    EXPECT_EQ(ContactCustomFields::storedType(QStringLiteral("Character")), QStringLiteral("PickList"));
}

// Every test starts with the built-in contact manager and two contacts, so columns are added to
// and removed from a table that holds data.
class CustomFields : public CMPagesTest {
protected:
    void SetUp() override
    {
        CMPagesTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the server is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
        // A table with rows.
        for (const char *name : {"Ann Archer", "Bob Baker"})
            ASSERT_TRUE(f->database()->insert(QStringLiteral("CONTACTS"), QStringLiteral("CONTACTS_ID"),
                                              {{QStringLiteral("CONTACT"), QString::fromLatin1(name)}}));
    }
    int count(const QString &sql, const kv::db::Params &params = {}) { return f->scalar(sql, params).toInt(); }
    // The properties page for a new field, filled in.
    TCMCustomFieldProperties *newField(const QString &prompt, const QString &name, int type, const QString &size)
    {
        // Goes through the list page, as a user would, so that saving or going back returns there
        // and rowOf can look at the list afterwards.
        open(pages::cmCustomFieldsMenu());
        current<ListPage>()->trigger(QStringLiteral("rzbtnAdd"));
        auto *page = current<TCMCustomFieldProperties>();
        // Null tells the caller that the properties page did not open; the tests assert on it.
        if (!page)
            return nullptr;
        page->setText(QStringLiteral("edtPrompt"), prompt);
        page->setText(QStringLiteral("edtFieldName"), name);
        page->setValue(QStringLiteral("cbxFieldType"), type);
        page->setText(QStringLiteral("edtFieldSize"), size);
        return page;
    }
    // Finds a field by the second cell, its name; the first is the prompt. Gives -1 when the field
    // is not listed or when the current page is not a list.
    int rowOf(const QString &name)
    {
        auto *menu = current<ListPage>();
        for (int i = 0; menu && i < menu->rows().size(); ++i)
            if (menu->rows().at(i).cells.value(1) == name)
                return i;
        return -1;
    }
};

TEST_P(CustomFields, ACharacterFieldAddsItsColumnRowAndPickList)
{
    // Type 0 is the character field, the one kind that needs a size.
    auto *page = newField(QStringLiteral("Region"), QStringLiteral("Region"), 0, QStringLiteral("20"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("  New Standalone Contact Manager Custom Field"));
    ASSERT_TRUE(host().nextButton().enabled);
    next();
    ASSERT_EQ(host().currentClassName(), pages::cmCustomFieldsMenu()) << f->prompter().texts().join(u'|').toStdString();
    // The column takes values in the rows that were there.
    ASSERT_TRUE(f->database()->execute(QStringLiteral("UPDATE CONTACTS SET Region = 'West' WHERE CONTACT = 'Ann Archer'")));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT Region FROM CONTACTS WHERE CONTACT = 'Ann Archer'")).toString(), QStringLiteral("West"));
    // The row that was not updated holds null: adding the column fills in nothing.
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT Region FROM CONTACTS WHERE CONTACT = 'Bob Baker'")).isNull());
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT FIELD_TYPE FROM CONFLDS WHERE FIELD_NAME = 'Region'")).toString(), QStringLiteral("PickList"));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT FIELD_SIZE FROM CONFLDS WHERE FIELD_NAME = 'Region'")).toInt(), 20);
    // CONFLDS spells the table Contacts, while the pick list in LISTS is filed under CONTACTS.
    // Queries on either table have to use its own spelling.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT TABLE_NAME FROM CONFLDS WHERE FIELD_NAME = 'Region'")).toString(), QStringLiteral("Contacts"));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT TITLE FROM LISTS WHERE TABLE_NAME = 'CONTACTS' AND FIELD_NAME = 'Region'")).toString(),
              QStringLiteral("Region"));
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT ALLOW_BLANK FROM LISTS WHERE FIELD_NAME = 'Region'")).toBool());
    // Listed as Character with its size.
    const int row = rowOf(QStringLiteral("Region"));
    ASSERT_GE(row, 0);
    // The cells are prompt, name, type and size, and the stored PickList appears as Character.
    EXPECT_EQ(current<ListPage>()->rows().at(row).cells, (QStringList{"Region", "Region", "Character", "20"}));
}

TEST_P(CustomFields, OtherTypesAddTheirColumnsWithoutAPickList)
{
    // Counted first, since none of the five fields below may add a pick list.
    const int lists = count(QStringLiteral("SELECT COUNT(*) FROM LISTS"));
    struct Case {
        const char *name;
        int type;
        const char *value; // written into the new column and read back
    };
    // Types 1 to 5 in turn. Gold has no value to write, so its column is left as it was created
    // and read at the end.
    const Case cases[] = {{"Since", 1, "2026-12-17 10:30:00"}, {"Seats", 2, "12"}, {"Credit", 3, "12.5"}, {"Gold", 4, nullptr}, {"Remarks", 5, "long text"}};
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        ASSERT_NE(newField(name + QStringLiteral(" prompt"), name, c.type, QString()), nullptr);
        ASSERT_TRUE(host().nextButton().enabled) << c.name;
        next();
        ASSERT_EQ(host().currentClassName(), pages::cmCustomFieldsMenu()) << f->prompter().texts().join(u'|').toStdString();
        // These types have no size: CONFLDS holds null, and the list shows N/A in its place.
        EXPECT_TRUE(f->scalar(QStringLiteral("SELECT FIELD_SIZE FROM CONFLDS WHERE FIELD_NAME = :n"), {{QStringLiteral(":n"), name}}).isNull());
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(current<ListPage>()->rows().at(row).cells.value(3), QStringLiteral("N/A"));
        if (c.value) {
            // The update has no condition and reaches both contacts, which is why Bob Baker's
            // Seats can be read as 12 below. The value is bound as text for every type and left to
            // the database to convert.
            ASSERT_TRUE(f->database()->execute(QStringLiteral("UPDATE CONTACTS SET %1 = :v").arg(name), {{QStringLiteral(":v"), QString::fromLatin1(c.value)}}))
                << c.name;
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LISTS")), lists);
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT Seats FROM CONTACTS WHERE CONTACT = 'Bob Baker'")).toInt(), 12);
    // An untouched column of this type reads as false, whether it holds null or a stored zero.
    EXPECT_FALSE(f->scalar(QStringLiteral("SELECT Gold FROM CONTACTS WHERE CONTACT = 'Bob Baker'")).toBool());
}

TEST_P(CustomFields, ADuplicateOrRefusedNameChangesNothing)
{
    ASSERT_NE(newField(QStringLiteral("Region"), QStringLiteral("Region"), 0, QStringLiteral("20")), nullptr);
    next();
    const int fields = count(QStringLiteral("SELECT COUNT(*) FROM CONFLDS"));
    const int lists = count(QStringLiteral("SELECT COUNT(*) FROM LISTS"));
    f->prompter().clear();
    // Differs from the existing field in case only and still counts as a duplicate. The page finds
    // this itself and stays open with its message.
    ASSERT_NE(newField(QStringLiteral("Again"), QStringLiteral("REGION"), 0, QStringLiteral("10")), nullptr);
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmCustomFieldProperties());
    ASSERT_EQ(f->prompter().prompts().size(), 1);
    EXPECT_EQ(f->prompter().prompts().first().text, ContactCustomFields::notUnique());
    // A column the table has already (a standard one, without a CONFLDS row): the database refuses, all is rolled back.
    (void)f->database()->execute(QStringLiteral("DELETE FROM CONFLDS WHERE UPPER(FIELD_NAME) = 'COMPANY'"));
    // Counted again, because the deletion above may have removed a row; that is also why the last
    // comparison with the first count allows for fewer.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CONFLDS"));
    f->prompter().clear();
    // COMPANY is a valid name and no longer has a CONFLDS row, so the page's own checks let it
    // through and the refusal comes from the database.
    ASSERT_NE(newField(QStringLiteral("Firm"), QStringLiteral("COMPANY"), 0, QStringLiteral("10")), nullptr);
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmCustomFieldProperties());
    EXPECT_EQ(f->prompter().prompts().size(), 1);
    // Both counts are unchanged, so a refused column leaves neither a field row nor a pick list
    // behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CONFLDS")), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LISTS")), lists);
    EXPECT_LE(before, fields);
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACTS")).toInt(), 2);
}

TEST_P(CustomFields, SaveWaitsForAPlainNameAndAUsableSize)
{
    struct Case {
        const char *name;
        int type;
        const char *size;
        bool enabled;
    };
    // The size counts for type 0 only, where zero, nothing and a letter are all refused; Since, of
    // type 1, can be saved without one. A bad or empty name disables Save for either type.
    const Case cases[] = {{"Region", 0, "20", true}, {"Region", 0, "0", false},   {"Region", 0, "", false},
                          {"Region", 0, "x", false}, {"two words", 0, "5", false}, {"x;DROP", 1, "", false},
                          {"Since", 1, "", true},    {"", 1, "", false}};
    for (const Case &c : cases) {
        auto *page = newField(QStringLiteral("Prompt"), QString::fromLatin1(c.name), c.type, QString::fromLatin1(c.size));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(host().nextButton().enabled, c.enabled) << c.name << " " << c.size;
        // The size box is shown for the character type alone.
        EXPECT_EQ(page->isVisible(QStringLiteral("edtFieldSize")), c.type == 0);
        // Leaves without saving, so no field is created and the next pass can use the same name.
        back();
    }
}

TEST_P(CustomFields, ShrinkingAsksFirstAndDeletingRemovesThePickList)
{
    ASSERT_NE(newField(QStringLiteral("Region"), QStringLiteral("Region"), 0, QStringLiteral("20")), nullptr);
    next();
    ASSERT_NE(newField(QStringLiteral("Since"), QStringLiteral("Since"), 1, QString()), nullptr);
    next();
    // The id is kept because the LISTS row will be gone by the time its items are counted.
    const qint64 list = f->scalar(QStringLiteral("SELECT LISTS_ID FROM LISTS WHERE FIELD_NAME = 'Region'")).toLongLong();
    ASSERT_TRUE(f->database()->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                                      {{QStringLiteral("LISTS_ID"), list}, {QStringLiteral("FIELD_VAL"), QStringLiteral("West")}}));
    (void)f->database()->execute(QStringLiteral("UPDATE CONFLDS SET FIELD_TYPE = 'picklist' WHERE FIELD_NAME = 'Region'"));
    // The type was changed to lower case directly in the database, so the page has to read its
    // rows again before they are checked.
    current<TCMCustomFieldsMenu>()->reload();

    auto *menu = current<ListPage>();
    menu->select(rowOf(QStringLiteral("Region")));
    EXPECT_EQ(menu->rows().at(menu->selected()).cells.value(2), QStringLiteral("Character"));
    menu->trigger(QStringLiteral("rzbtnEdit"));
    auto *page = current<TCMCustomFieldProperties>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("  Standalone Contact Manager Custom Field Properties"));
    // The name is that of an existing column and cannot be changed once the field is there.
    EXPECT_FALSE(page->isEnabled(QStringLiteral("edtFieldName")));
    EXPECT_EQ(page->index(QStringLiteral("cbxFieldType")), 0);
    // Enlarging asks nothing.
    f->prompter().clear();
    page->setText(QStringLiteral("edtFieldSize"), QStringLiteral("30"));
    page->setText(QStringLiteral("edtPrompt"), QStringLiteral("Sales region"));
    next();
    EXPECT_TRUE(f->prompter().prompts().isEmpty());
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT FIELD_SIZE FROM CONFLDS WHERE FIELD_NAME = 'Region'")).toInt(), 30);
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT PROMPT FROM CONFLDS WHERE FIELD_NAME = 'Region'")).toString(), QStringLiteral("Sales region"));
    // Shrinking asks; No keeps the size.
    menu = current<ListPage>();
    // The save returned to the list, so both the menu and the properties page are fetched anew and
    // not used through the earlier pointers.
    menu->select(rowOf(QStringLiteral("Region")));
    menu->trigger(QStringLiteral("rzbtnEdit"));
    page = current<TCMCustomFieldProperties>();
    // The size is 30 by now, so 5 is smaller and values could be cut off.
    page->setText(QStringLiteral("edtFieldSize"), QStringLiteral("5"));
    f->prompter().answer(kv::prompt::Answer::No);
    next();
    // No keeps the page open with the 5 still in the box, so the second Next asks the same
    // question without further typing.
    EXPECT_EQ(host().currentClassName(), pages::cmCustomFieldProperties());
    // The prompts were last cleared before the enlarging, which asked nothing, so the one counted
    // here is the shrink question.
    EXPECT_EQ(f->prompter().prompts().size(), 1);
    f->prompter().answer(kv::prompt::Answer::Yes);
    next();
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT FIELD_SIZE FROM CONFLDS WHERE FIELD_NAME = 'Region'")).toInt(), 5);

    // Deleting the date field touches no list; deleting the character field removes its list and items.
    const int lists = count(QStringLiteral("SELECT COUNT(*) FROM LISTS"));
    menu = current<ListPage>();
    menu->select(rowOf(QStringLiteral("Since")));
    // Deleting asks first, so the answer is queued before the button is triggered.
    f->prompter().answer(kv::prompt::Answer::Yes);
    menu->trigger(QStringLiteral("rzbtnDelete"));
    EXPECT_EQ(rowOf(QStringLiteral("Since")), -1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LISTS")), lists);
    menu->select(rowOf(QStringLiteral("Region")));
    f->prompter().answer(kv::prompt::Answer::Yes);
    menu->trigger(QStringLiteral("rzbtnDelete"));
    EXPECT_EQ(rowOf(QStringLiteral("Region")), -1);
    // The list is one shorter now; the date field above left this count alone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LISTS")), lists - 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LISTITEM WHERE LISTS_ID = :l"), {{QStringLiteral(":l"), list}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CONFLDS WHERE FIELD_NAME IN ('Region', 'Since')")), 0);
    // Asked of the database directly because the query is meant to fail: the column itself is
    // gone, not only its description in CONFLDS.
    EXPECT_FALSE(f->database()->scalar(QStringLiteral("SELECT Region FROM CONTACTS")));
    // Adding, changing and dropping columns has kept both contacts.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACTS")).toInt(), 2);
    // Menu goes back to the link menu.
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu());
}

TEST_P(CustomFields, TheMenuOffersCustomFieldsForTheBuiltInManagerOnly)
{
    auto *menu = open(pages::cmLinkMenu());
    // The entry is looked up by its caption here and triggered through its button's name below.
    EXPECT_TRUE(menu->isVisible(QStringLiteral("Manage Custom Fields")));
    menu->trigger(QStringLiteral("RzBitBtn4"));
    EXPECT_EQ(host().currentClassName(), pages::cmCustomFieldsMenu());
    // Edit is disabled on the freshly opened list, before a field has been selected.
    EXPECT_FALSE(current<ListPage>()->isEnabled(QStringLiteral("rzbtnEdit")));
    // GMS is an external link, so its menu must not offer the fields of the built-in contact
    // table.
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=GMS"));
    menu = open(pages::cmLinkMenu());
    EXPECT_FALSE(menu->isVisible(QStringLiteral("Manage Custom Fields")));
}

// Runs each test of the fixture once on SQLite and once on PostgreSQL; the name check at the top
// needs no database and stays outside.
INSTANTIATE_TEST_SUITE_P(Engines, CustomFields, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
