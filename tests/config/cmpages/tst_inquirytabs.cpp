// The inquiry view tab pages on both engines: the slots of the chosen view,
// clearing and editing a slot, the tab's caption and visibility, and the
// validators each link offers.

#include "cmpagestest.h"

#include <cmpages/cmpagenames.h>
#include <fieldpicker/fieldpicker.h>
#include <cmpages/inquirytabpages.h>

using namespace kv::config;
using kvtest::config::CMPagesTest;

namespace {

// Checks which validator codes each link offers, then drives the inquiry tab pages over the
// FIELDMAP table. The fixture replaces the table's rows with three slots in view 1 and one in view
// 2, and the tests compare both the page and the stored row, found by its id. From the list page a
// slot or a tab opens in a details page, where Next saves and returns to the list. Field choices
// come from a callback set by a free function, not on the page, so the fixture resets it after
// each test.
QStringList codes(ValidatorUse use, const char *group)
{
    QStringList all;
    for (const auto &[code, text] : fieldValidators(use, QString::fromLatin1(group)))
        all << code;
    return all;
}

TEST(FieldValidators, EachLinkOffersItsCodes)
{
    // The lists are compared in order as well as content, because the pages address a validator by
    // its index in this list.
    EXPECT_EQ(codes(ValidatorUse::ContactManagerField, "CMLINK.SA"), (QStringList{"DATE", "DATETIME", "INTEGER", "STRING", "YESNO"}));
    EXPECT_EQ(codes(ValidatorUse::ContactManagerField, "CMLINK.ACT"), (QStringList{"DATE", "DATETIME", "INTEGER", "DECIMALS", "STRING"}));
    EXPECT_EQ(codes(ValidatorUse::ContactManagerField, "CMLINK.ADN"),
              (QStringList{"DATE", "DATETIME", "INTEGER", "DECIMALS", "STRING", "YESNO", "BOOLEAN"}));
    // The same link offers fewer codes for a list than for a field: YESNO and BOOLEAN are gone.
    EXPECT_EQ(codes(ValidatorUse::List, "CMLINK.ADN"), (QStringList{"DATE", "DATETIME", "INTEGER", "DECIMALS", "STRING"}));
    // The group name is given in lower case and is still recognised. For this link a list has
    // BOOLEAN but no dates, the reverse of the inquiry field below.
    EXPECT_EQ(codes(ValidatorUse::List, "cmlink.gm"), (QStringList{"INTEGER", "DECIMALS", "STRING", "BOOLEAN"}));
    EXPECT_EQ(codes(ValidatorUse::InquiryField, "CMLINK.GM"), (QStringList{"DATE", "DATETIME", "INTEGER", "DECIMALS", "STRING", "YESNO"}));
}

class InquiryTabs : public CMPagesTest {
protected:
    // The base SetUp comes first because it provides f. A skip or a fatal failure in it returns
    // only from that function, so both are tested here before f is used. The table is then
    // emptied, which makes row indexes 0 to 2 in view 1 match positions 1 to 3.
    void SetUp() override
    {
        CMPagesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
        ASSERT_TRUE(f->database()->execute(QStringLiteral("DELETE FROM FIELDMAP")));
        slot(1, 1, QStringLiteral("Contacts"), QStringLiteral("CITY"), QStringLiteral("City"), true, QStringLiteral("STRING"));
        // A free slot: its record exists and holds its position, but it maps no field.
        slot(1, 2, QString(), QString(), QString(), false, QString());
        // BOOLEAN is chosen because the link in use does not offer it for its fields, which lets
        // the list test see how an unknown code is shown.
        slot(1, 3, QStringLiteral("Inquiry"), QStringLiteral("USERFLD_TEXT01"), QStringLiteral("Asset"), false, QStringLiteral("BOOLEAN"));
        slot(2, 1, QStringLiteral("Contacts"), QStringLiteral("PHONE"), QStringLiteral("Phone"), false, QStringLiteral("STRING"));
    }
    // Puts an empty function in place of the callback before the base cleans up; otherwise the
    // lambda of one test would still answer in the next.
    void TearDown() override
    {
        setFieldPickerDialog({});
        CMPagesTest::TearDown();
    }
    // Inserts one FIELDMAP record and returns its new key. A failed insert is reported by
    // EXPECT_TRUE and gives 0; ASSERT_TRUE cannot be used here because it needs a function that
    // returns void.
    qint64 slot(int view, int position, const QString &table, const QString &field, const QString &caption, bool canModify,
                const QString &validator)
    {
        auto id = f->database()->insert(QStringLiteral("FIELDMAP"), QStringLiteral("FIELDMAP_ID"),
                                        {{QStringLiteral("VIEWID"), view},
                                         {QStringLiteral("MAP_POSITION"), position},
                                         {QStringLiteral("TableName"), table},
                                         {QStringLiteral("FieldName"), field},
                                         {QStringLiteral("CAPTION"), caption},
                                         {QStringLiteral("CANMODIFY"), canModify},
                                         {QStringLiteral("FIELDVALIDATOR"), validator}});
        EXPECT_TRUE(id);
        return id.valueOr(0);
    }
    // Reads one column of one slot straight from the table, past whatever the page holds. A column
    // name cannot be bound as a parameter, so it is written into the statement and callers pass
    // literals; the id is bound.
    QVariant column(qint64 id, const char *name)
    {
        return f->scalar(QStringLiteral("SELECT %1 FROM FIELDMAP WHERE FIELDMAP_ID = :id").arg(QLatin1String(name)), {{QStringLiteral(":id"), id}});
    }
};

TEST_P(InquiryTabs, TheListShowsTheChosenViewsSlots)
{
    // Set before the page is opened, so that its view list is built with the caption. Views 1 and
    // 3 have none and show their numbered names.
    f->setGroup(QStringLiteral("PROMPTS"), QStringLiteral("InquiryView2Tab=Billing"));
    auto *page = open<TCMInquiryTabFields>(pages::cmInquiryTabFields());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->items(QStringLiteral("cbViewSelect")), (QStringList{"View 1", "Billing", "View 3"}));
    EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Menu"));
    ASSERT_EQ(page->rows().size(), 3);
    // The cells run position, caption, field, table, validator text, can modify. The code STRING
    // is shown by its description, not as stored.
    EXPECT_EQ(page->rows().at(0).cells, (QStringList{"1", "City", "CITY", "Contacts", "String (no validation)", "Yes"}));
    // A free slot: no "Can Modify"; a code the link does not offer: a blank.
    EXPECT_EQ(page->rows().at(1).cells.value(5), QString());
    EXPECT_EQ(page->rows().at(2).cells.value(4), QStringLiteral(" "));
    // No row is selected yet, so there is nothing to edit.
    EXPECT_FALSE(page->isEnabled(QStringLiteral("RzButton2")));
    // The box counts from 0, so index 1 is view 2, which holds the single Phone slot.
    page->setValue(QStringLiteral("cbViewSelect"), 1);
    ASSERT_EQ(page->rows().size(), 1);
    EXPECT_EQ(page->rows().at(0).cells.value(1), QStringLiteral("Phone"));
    // Menu returns to the link menu.
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu());
}

TEST_P(InquiryTabs, ClearingASlotEmptiesIt)
{
    auto *page = open<TCMInquiryTabFields>(pages::cmInquiryTabFields());
    page->select(0);
    // Taken before the clearing, so the stored record can be checked by key whatever the list
    // shows afterwards.
    const qint64 id = page->rows().at(0).id;
    // The question is asked while the trigger runs, so its answer has to be waiting.
    f->prompter().answer(kv::prompt::Answer::Yes);
    page->trigger(QStringLiteral("RzButton3"));
    EXPECT_TRUE(column(id, "CAPTION").toString().isEmpty());
    EXPECT_TRUE(column(id, "FieldName").toString().isEmpty());
    EXPECT_FALSE(column(id, "CANMODIFY").toBool());
    EXPECT_EQ(page->rows().at(0).cells.value(5), QString());
}

TEST_P(InquiryTabs, SeveralSlotsAreClearedAtOnceAndOnlyOneIsEdited)
{
    auto *page = open<TCMInquiryTabFields>(pages::cmInquiryTabFields());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->multiSelect());
    const qint64 first = page->rows().at(0).id;
    const qint64 free = page->rows().at(1).id;
    const qint64 third = page->rows().at(2).id;
    // Given in reverse order on purpose: the selection comes back sorted, and selected() reports
    // the first of the sorted rows.
    page->selectRows({2, 0});
    EXPECT_EQ(page->selectedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(page->selected(), 0);
    // Edit takes exactly one slot; Clear takes any number.
    EXPECT_FALSE(page->isEnabled(QStringLiteral("RzButton2")));
    EXPECT_TRUE(page->isEnabled(QStringLiteral("RzButton3")));
    // Triggering the disabled button must do nothing, so the list page is still current.
    page->trigger(QStringLiteral("RzButton2"));
    EXPECT_EQ(host().currentClassName(), pages::cmInquiryTabFields());

    // No: nothing changes.
    f->prompter().answer(kv::prompt::Answer::No);
    page->trigger(QStringLiteral("RzButton3"));
    EXPECT_EQ(column(first, "CAPTION").toString(), QStringLiteral("City"));
    EXPECT_EQ(column(third, "CAPTION").toString(), QStringLiteral("Asset"));

    f->prompter().answer(kv::prompt::Answer::Yes);
    page->trigger(QStringLiteral("RzButton3"));
    // All five mapping columns are checked, since a leftover table or validator would make the
    // slot look half used.
    for (qint64 id : {first, third}) {
        EXPECT_TRUE(column(id, "CAPTION").toString().isEmpty());
        EXPECT_TRUE(column(id, "FieldName").toString().isEmpty());
        EXPECT_TRUE(column(id, "TableName").toString().isEmpty());
        EXPECT_TRUE(column(id, "FIELDVALIDATOR").toString().isEmpty());
        EXPECT_FALSE(column(id, "CANMODIFY").toBool());
    }
    // The slot of another view is untouched; the list was read again.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT CAPTION FROM FIELDMAP WHERE VIEWID = 2")).toString(), QStringLiteral("Phone"));
    // Clearing empties the columns but keeps the records, so the view still has three rows and the
    // free slot is still the second.
    EXPECT_EQ(page->rows().size(), 3);
    EXPECT_EQ(page->rows().at(1).id, free);
    // Reading the list again drops the selection, and the Clear button goes off with it.
    EXPECT_TRUE(page->selectedRows().isEmpty());
    EXPECT_FALSE(page->isEnabled(QStringLiteral("RzButton3")));

    // A single row selected again can be edited.
    page->selectRows({1});
    EXPECT_TRUE(page->isEnabled(QStringLiteral("RzButton2")));
    page->trigger(QStringLiteral("RzButton2"));
    EXPECT_EQ(host().currentClassName(), pages::cmInquiryTabFieldDetails());
    // The list hands the slot to the details page through this session value, as the record's id
    // and not its row number.
    EXPECT_EQ(data().GetSession(QStringLiteral("CMInquiryTabFields.SelectedFieldId")), QString::number(free));
}

TEST_P(InquiryTabs, TheTabPropertiesSaveCaptionAndVisibility)
{
    // A neighbouring key in the same group, there to show that the save changes one key and does
    // not rewrite the group.
    f->setGroup(QStringLiteral("Options"), QStringLiteral("Other=1"));
    auto *page = open<TCMInquiryTabFields>(pages::cmInquiryTabFields());
    // Index 2 is view 3, which is where the 3 in InquiryView3Tab and DisplayView3 comes from.
    page->setValue(QStringLiteral("cbViewSelect"), 2);
    page->trigger(QStringLiteral("RzButton1"));
    auto *details = current();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(host().currentClassName(), pages::cmInquiryTabDetails());
    // The group has no DisplayView3 key at this point, so a missing value counts as visible.
    EXPECT_TRUE(details->checked(QStringLiteral("ckTabVisible")));
    details->setText(QStringLiteral("edTabCaption"), QStringLiteral("Assets"));
    details->setChecked(QStringLiteral("ckTabVisible"), false);
    next();
    EXPECT_EQ(stored(QStringLiteral("PROMPTS"), QStringLiteral("InquiryView3Tab")), QStringLiteral("Assets"));
    EXPECT_EQ(stored(QStringLiteral("Options"), QStringLiteral("DisplayView3")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("Options"), QStringLiteral("Other")), QStringLiteral("1"));
    // Back on the list with the same view chosen.
    auto *list = current<TCMInquiryTabFields>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->index(QStringLiteral("cbViewSelect")), 2);
    EXPECT_EQ(list->items(QStringLiteral("cbViewSelect")).value(2), QStringLiteral("Assets"));
}

TEST_P(InquiryTabs, ASlotSwitchedToAnInquiryFieldIsEditableAndStoredAsSuch)
{
    auto *page = open<TCMInquiryTabFields>(pages::cmInquiryTabFields());
    const qint64 id = page->rows().at(0).id;
    // Activating a row opens its details in one step, without selecting it and pressing the Edit
    // button.
    page->activate(0);
    auto *details = current<TCMInquiryTabFieldDetails>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(QStringLiteral("edCmFieldMapping")), QStringLiteral("Contacts.CITY"));
    EXPECT_EQ(details->validatorCodes(), (QStringList{"DATE", "DATETIME", "INTEGER", "STRING", "YESNO"}));
    EXPECT_TRUE(details->isEnabled(QStringLiteral("cbAllowEditing")));
    // Kind 1 is the inquiry field. Such a field can be edited in any case, so the box is ticked
    // and locked, and CANMODIFY is stored as true.
    details->setValue(QStringLiteral("rgFieldKind"), 1);
    EXPECT_FALSE(details->isEnabled(QStringLiteral("cbAllowEditing")));
    EXPECT_TRUE(details->checked(QStringLiteral("cbAllowEditing")));
    // Takes the place of the dialog and must be set before the button is triggered. It selects a
    // row in the model it is given, and returning true accepts the choice. The source it receives
    // shows that the page asks for inquiry fields after the switch.
    setFieldPickerDialog([](FieldPickerModel &model, TFieldSource source) {
        EXPECT_EQ(source, TFieldSource::fsUserDefinedInquiry);
        for (int i = 0; i < model.rows().size(); ++i)
            if (model.rows().at(i).fieldName == QLatin1String("USERFLD_DATE02"))
                model.select(i);
        return true;
    });
    details->trigger(QStringLiteral("edCmFieldMappingButton"));
    // An inquiry field is shown without a table, unlike Contacts.CITY before; the table name
    // INQUIRY is added only when the slot is stored.
    EXPECT_EQ(details->text(QStringLiteral("edCmFieldMapping")), QStringLiteral("USERFLD_DATE02"));
    EXPECT_EQ(details->text(QStringLiteral("edCmFieldPrompt")), QStringLiteral("User Date 2"));
    // The control takes an index, so the code is looked up in the list the page offers now, after
    // the kind was switched. Were DATE missing, indexOf would give -1.
    details->setValue(QStringLiteral("edFieldValidator"), int(details->validatorCodes().indexOf(QStringLiteral("DATE"))));
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmInquiryTabFields());
    EXPECT_EQ(column(id, "TableName").toString(), QStringLiteral("INQUIRY"));
    EXPECT_EQ(column(id, "FieldName").toString(), QStringLiteral("USERFLD_DATE02"));
    EXPECT_EQ(column(id, "CAPTION").toString(), QStringLiteral("User Date 2"));
    EXPECT_TRUE(column(id, "CANMODIFY").toBool());
    EXPECT_EQ(column(id, "FIELDVALIDATOR").toString(), QStringLiteral("DATE"));
}

TEST_P(InquiryTabs, AContactManagerFieldKeepsATableNameWithAPoint)
{
    auto *page = open<TCMInquiryTabFields>(pages::cmInquiryTabFields());
    // Row 1 is the free slot, so the caption and validator stored later cannot be left over from
    // an earlier mapping.
    const qint64 id = page->rows().at(1).id;
    page->select(1);
    page->trigger(QStringLiteral("RzButton2"));
    auto *details = current<TCMInquiryTabFieldDetails>();
    ASSERT_NE(details, nullptr);
    setFieldPickerDialog([](FieldPickerModel &model, TFieldSource) {
        for (int i = 0; i < model.rows().size(); ++i)
            if (model.rows().at(i).fieldName == QLatin1String("STATE"))
                model.select(i);
        return true;
    });
    details->trigger(QStringLiteral("edCmFieldMappingButton"));
    EXPECT_EQ(details->text(QStringLiteral("edCmFieldMapping")), QStringLiteral("Contacts.STATE"));
    details->setChecked(QStringLiteral("cbAllowEditing"), true);
    next();
    EXPECT_EQ(column(id, "TableName").toString(), QStringLiteral("Contacts"));
    EXPECT_EQ(column(id, "FieldName").toString(), QStringLiteral("STATE"));
    // The test types no caption and picks no validator: the slot had neither, and ends up with the
    // field's name and STRING.
    EXPECT_EQ(column(id, "CAPTION").toString(), QStringLiteral("STATE"));
    EXPECT_TRUE(column(id, "CANMODIFY").toBool());
    EXPECT_EQ(column(id, "FIELDVALIDATOR").toString(), QStringLiteral("STRING"));
    // A three-piece mapping keeps its first two pieces as the table.
    (void)f->database()->execute(QStringLiteral("UPDATE FIELDMAP SET TableName = 'Contact1.Company', FieldName = 'NAME' WHERE FIELDMAP_ID = :id"),
                                 {{QStringLiteral(":id"), id}});
    // The record was changed behind the page's back, so the list must be read again before the
    // slot is opened.
    current<TCMInquiryTabFields>()->reload();
    current<TCMInquiryTabFields>()->activate(1);
    next();
    // Opened and saved without a change, Contact1.Company.NAME must split at its last point. A
    // split at the first would store Contact1 as the table and Company.NAME as the field.
    EXPECT_EQ(column(id, "TableName").toString(), QStringLiteral("Contact1.Company"));
    EXPECT_EQ(column(id, "FieldName").toString(), QStringLiteral("NAME"));
}

// Runs each InquiryTabs test once per engine; the FieldValidators test takes no parameter and runs
// once.
INSTANTIATE_TEST_SUITE_P(Engines, InquiryTabs, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
