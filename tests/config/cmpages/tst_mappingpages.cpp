// The field picker's sources and the three mapping pages headless on both
// engines, with the built-in contact manager's field list and a scripted
// picker.

#include "cmpagestest.h"

#include <cmpages/cmpagenames.h>
#include <fieldpicker/fieldpicker.h>
#include <cmpages/mappingpages.h>
#include <config/workflow/workflowpages.h>
#include <settingspages/featurepages.h>
#include <settingspages/settingsnames.h>
#include <settingspages/settingspages.h>
#include <settings/kelvarosettings.h>

using namespace kv::config;
using kvtest::config::CMPagesTest;

namespace {

TEST(FieldPickerRows, LinkFieldPathsSplitIntoTableAndField)
{
    struct Case {
        const char *line;
        const char *prompt;
        const char *field;
        const char *table;
    };
    // The part before the equals sign is the path, and the third comma value after it is the
    // prompt. A path without a dot gets the table Contact. With one dot the table comes first;
    // with two, the first two parts are the table, so Contact1.Company.NAME gives Contact1.Company
    // and NAME. With three, just the first two parts count: A.B.C.D gives table A and field B. A
    // line with fewer than three values has an empty prompt.
    const Case cases[] = {{"CITY=1,50,City", "City", "CITY", "Contact"},
                          {"Contacts.CITY=1,50,Town", "Town", "CITY", "Contacts"},
                          {"Contact1.Company.NAME=1,40,Firm", "Firm", "NAME", "Contact1.Company"},
                          {"A.B.C.D=1,2,L", "L", "B", "A"},
                          {"Contacts.NOTES=15", "", "NOTES", "Contacts"},
                          {"Contacts.PHONE", "", "PHONE", "Contacts"}};
    for (const Case &c : cases) {
        // The split is a static function, so these cases need neither a database nor a link.
        const PickerRow row = FieldPickerModel::linkFieldRow(QString::fromLatin1(c.line));
        // The line is added to the message because all cases share these three checks.
        EXPECT_EQ(row.prompt, QString::fromLatin1(c.prompt)) << c.line;
        EXPECT_EQ(row.fieldName, QString::fromLatin1(c.field)) << c.line;
        EXPECT_EQ(row.tableName, QString::fromLatin1(c.table)) << c.line;
    }
    EXPECT_EQ(FieldPickerModel::captionFor(TFieldSource::fsInquiryStatusFields), QStringLiteral("Inquiry Fields"));
    EXPECT_EQ(FieldPickerModel::captionFor(TFieldSource::fsUserPickSource), QStringLiteral("Select Field Mapping"));
}

// The class adds nothing to its base; it gives these tests a suite name of their own, which needs
// its own instantiation below.
class FieldPickerSources : public CMPagesTest {};

TEST_P(FieldPickerSources, EachSourceListsItsFields)
{
    (void)f->database()->execute(QStringLiteral("DELETE FROM FieldMap WHERE TableName = 'Inquiry'"));
    (void)f->database()->insert(QStringLiteral("FIELDMAP"), QStringLiteral("FIELDMAP_ID"),
                                {{QStringLiteral("TableName"), QStringLiteral("Inquiry")},
                                 {QStringLiteral("FieldName"), QStringLiteral("USERFLD_TEXT02")},
                                 {QStringLiteral("CAPTION"), QStringLiteral("Asset Tag")}});
    (void)f->database()->insert(QStringLiteral("FIELDMAP"), QStringLiteral("FIELDMAP_ID"),
                                {{QStringLiteral("TableName"), QStringLiteral("Inquiry")},
                                 {QStringLiteral("FieldName"), QStringLiteral("USERFLD_NUM01")},
                                 {QStringLiteral("CAPTION"), QString()}});
    // The field map rows are put in first, because the prompts are taken from them when the model
    // is filled.
    FieldPickerModel model(*f->database());
    ASSERT_TRUE(model.fill(TFieldSource::fsUserDefinedInquiry));
    // The count does not follow the field map, which has just two rows for Inquiry here. The list
    // of user fields is fixed, and the map merely changes their prompts.
    ASSERT_EQ(model.rows().size(), 24);
    // Keyed by field name, so that the prompts can be checked without depending on the sort order.
    QMap<QString, QString> prompts;
    for (const PickerRow &r : model.rows()) {
        prompts.insert(r.fieldName, r.prompt);
        EXPECT_EQ(r.tableName, QStringLiteral("Inquiry"));
    }
    // TEXT02 has a caption in the field map. TEXT01 and MEMO4 have no row there and fall back to a
    // prompt made from the kind and the number.
    EXPECT_EQ(prompts.value(QStringLiteral("USERFLD_TEXT02")), QStringLiteral("Asset Tag"));
    EXPECT_EQ(prompts.value(QStringLiteral("USERFLD_TEXT01")), QStringLiteral("User Text 1"));
    EXPECT_EQ(prompts.value(QStringLiteral("USERFLD_MEMO4")), QStringLiteral("User Memo 4"));
    // value() also gives an empty string for a key that is absent, so the presence of the field is
    // checked separately.
    EXPECT_TRUE(prompts.contains(QStringLiteral("USERFLD_NUM01")));
    // A row with an empty caption counts as a caption: the prompt stays empty and does not fall
    // back to the default.
    EXPECT_EQ(prompts.value(QStringLiteral("USERFLD_NUM01")), QString());
    // Sorted by prompt: the empty one first.
    EXPECT_EQ(model.rows().first().fieldName, QStringLiteral("USERFLD_NUM01"));
    // Nothing selected: every answer is empty.
    EXPECT_EQ(model.SelectedField(), QString());
    // Row 1 is "Asset Tag": the empty prompt sorts before it, and the defaults beginning with
    // "User" come after it.
    model.select(1);
    // The answer joins table and field with a dot, which is the form the mapping pages store.
    EXPECT_EQ(model.SelectedField(), QStringLiteral("Inquiry.USERFLD_TEXT02"));
    EXPECT_EQ(model.Caption(), QStringLiteral("Asset Tag"));

    // The same model is filled again, and the rows of the new source replace the old ones.
    ASSERT_TRUE(model.fill(TFieldSource::fsInquiryFields));
    ASSERT_FALSE(model.rows().isEmpty());
    for (const PickerRow &r : model.rows()) {
        // The name is put into upper case first, so the check holds whichever case an engine
        // reports its columns in.
        EXPECT_TRUE(r.fieldName.toUpper().contains(QStringLiteral("CON"))) << r.fieldName.toStdString();
        EXPECT_EQ(r.tableName, QStringLiteral("VIEWINQUIRY"));
    }
    // An empty list is not a failure: fill() succeeds for a source that has nothing to offer.
    ASSERT_TRUE(model.fill(TFieldSource::fsUserPickSource));
    EXPECT_TRUE(model.rows().isEmpty());
    // Without a link the contact-manager source lists nothing.
    ASSERT_TRUE(model.fill(TFieldSource::fsContactManager));
    EXPECT_TRUE(model.rows().isEmpty());
}

class MappingPages : public CMPagesTest {
protected:
    void TearDown() override
    {
        // The scripted picker is set outside the fixture and would stay in place for later tests,
        // so it is taken away again before the base class cleans up.
        setFieldPickerDialog({});
        CMPagesTest::TearDown();
    }
    // The picker answers with the row whose field name is `field` (empty: no row).
    void pickerChooses(const QString &field)
    {
        // The field is captured by value, because the function is called later, when
        // pickerChooses() has long returned.
        setFieldPickerDialog([field](FieldPickerModel &model, TFieldSource) {
            for (int i = 0; i < model.rows().size(); ++i)
                if (model.rows().at(i).fieldName == field)
                    model.select(i);
            // True means the picker was confirmed, even when no row matched. Confirmed without a
            // row clears the mapping; a cancelled picker answers false and changes nothing.
            return true;
        });
    }
};

TEST_P(MappingPages, CompanyAndContactAreNeededAndAnEmptyPickClears)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    // COMPANY is stored without a table here, while the picker answers with "Contacts.COMPANY".
    // The two spellings let the checks below tell the stored value from the one in memory.
    f->setGroup(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_ContactId=CONTACTS_ID\r\nMAP_ConName=CONTACT\r\nMAP_ConCompany=COMPANY\r\n"
                                                            "MAP_conCity=Gone.NOWHERE"));
    auto *page = open<TCMMapGeneralFields>(pages::cmMapGeneralFields());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(host().backButton().caption, QStringLiteral("&Cancel"));
    // Company and contact both have a mapping, so Next is on. The city that no longer exists does
    // not hold it back.
    EXPECT_TRUE(host().nextButton().enabled);
    // The edit takes no typing; its text changes through the picker.
    EXPECT_FALSE(page->isEnabled(QStringLiteral("edCompany")));
    // A stored mapping the link no longer has is shown as it is.
    EXPECT_EQ(page->text(QStringLiteral("edCity")), QStringLiteral("Gone.NOWHERE"));
    pickerChooses(QString());
    page->trigger(TCMMapPage::pickAction(QStringLiteral("edCompany")));
    EXPECT_EQ(page->text(QStringLiteral("edCompany")), QString());
    // The page judges Next again after a pick, so losing the company turns it off at once.
    EXPECT_FALSE(host().nextButton().enabled);
    pickerChooses(QStringLiteral("COMPANY"));
    page->trigger(TCMMapPage::pickAction(QStringLiteral("edCompany")));
    EXPECT_EQ(page->text(QStringLiteral("edCompany")), QStringLiteral("Contacts.COMPANY"));
    EXPECT_TRUE(host().nextButton().enabled);
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmMapAdditionalFields());
    // In memory only until the user page's Save.
    EXPECT_EQ(data().Settings().GetSetting(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_ConCompany")), QStringLiteral("Contacts.COMPANY"));
    // The database still has the old spelling, so leaving the page at this point would lose
    // nothing that was saved before.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_ConCompany")), QStringLiteral("COMPANY"));
    // The built-in link offers the notepad.
    EXPECT_TRUE(current()->isVisible(QStringLiteral("pnlNotepad")));
    // Nothing is changed on this page or the next; they are passed to reach the Save that writes
    // what the first page put into memory.
    next();
    ASSERT_EQ(host().currentClassName(), pages::cmMapUserFields());
    EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Save"));
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu());
    EXPECT_EQ(stored(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_ConCompany")), QStringLiteral("Contacts.COMPANY"));
    // A mapping nobody touched is written back as it was, even though the link does not know the
    // field.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_conCity")), QStringLiteral("Gone.NOWHERE"));
}

TEST_P(MappingPages, TheUserPageSavesMappingsAndCaptions)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    // Other belongs to no caption on the page. It is there to show that Save changes the captions
    // within the group and does not replace the group.
    f->setGroup(QStringLiteral("PROMPTS"), QStringLiteral("User2Prompt=Region\r\nOther=kept"));
    f->setGroup(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_ContactId=CONTACTS_ID\r\nMAP_ConName=CONTACT\r\nMAP_conUsrFld3=Contacts.ZIP"));
    auto *page = open<TCMMapUserFields>(pages::cmMapUserFields());
    ASSERT_NE(page, nullptr);
    // User1Prompt is not stored, so the page shows the default made from the slot number. Slot 2
    // has a stored caption and shows that.
    EXPECT_EQ(page->text(QStringLiteral("edUserDefPrompt1")), QStringLiteral("User 1"));
    EXPECT_EQ(page->text(QStringLiteral("edUserDefPrompt2")), QStringLiteral("Region"));
    pickerChooses(QStringLiteral("STATE"));
    page->trigger(TCMMapPage::pickAction(QStringLiteral("edUserDef1")));
    EXPECT_EQ(page->text(QStringLiteral("edUserDef1")), QStringLiteral("Contacts.STATE"));
    // Clearing asks first; No keeps the mapping.
    f->prompter().answer(kv::prompt::Answer::No);
    // The number is that of the slot: 3 goes with edUserDef3 and is stored as MAP_conUsrFld3. The
    // answer has to be given beforehand, because the question is asked within this call.
    page->trigger(TCMMapUserFields::clearAction(3));
    EXPECT_EQ(page->text(QStringLiteral("edUserDef3")), QStringLiteral("Contacts.ZIP"));
    f->prompter().answer(kv::prompt::Answer::Yes);
    page->trigger(TCMMapUserFields::clearAction(3));
    EXPECT_EQ(page->text(QStringLiteral("edUserDef3")), QString());
    EXPECT_EQ(f->prompter().prompts().last().text, QStringLiteral("Are you sure you wish to clear this mapping?"));
    page->setText(QStringLiteral("edUserDefPrompt1"), QStringLiteral("State"));
    page->setText(QStringLiteral("edUserDefPrompt2"), QString());
    next();
    // One Save writes two groups: the mappings go to the group of the link, the captions to
    // PROMPTS.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_conUsrFld1")), QStringLiteral("Contacts.STATE"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.SA"), QStringLiteral("MAP_conUsrFld3")), QString());
    EXPECT_EQ(stored(QStringLiteral("PROMPTS"), QStringLiteral("User1Prompt")), QStringLiteral("State"));
    EXPECT_EQ(stored(QStringLiteral("PROMPTS"), QStringLiteral("User2Prompt")), QString());
    EXPECT_EQ(stored(QStringLiteral("PROMPTS"), QStringLiteral("Other")), QStringLiteral("kept"));
    // An emptied caption shows its default again.
    auto *again = open<TCMMapUserFields>(pages::cmMapUserFields());
    // The default is made when the page is shown; what is stored stays empty.
    EXPECT_EQ(again->text(QStringLiteral("edUserDefPrompt2")), QStringLiteral("User 2"));
}

TEST_P(MappingPages, TheNotepadIsHiddenForOtherLinksYetKeptAndALinkThatFailsIsReported)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=ACT2013"));
    // For this choice the mappings are in CMLINK.ADN, not in CMLINK.SA as for the built-in link.
    f->setGroup(QStringLiteral("CMLINK.ADN"), QStringLiteral("MAP_conNotepad=Contact.NOTES\r\nMAP_conPhone=Contact.PHONE"));
    auto *page = open(pages::cmMapAdditionalFields());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isVisible(QStringLiteral("pnlNotepad")));
    // The edit is filled although its panel is hidden. Save takes its text from there, so an
    // unfilled edit would wipe the stored mapping.
    EXPECT_EQ(page->text(QStringLiteral("edNotepad")), QStringLiteral("Contact.NOTES"));
    // No link module is registered here: the pick reports it and changes nothing.
    f->prompter().clear();
    pickerChooses(QStringLiteral("PHONE"));
    page->trigger(TCMMapPage::pickAction(QStringLiteral("edPhone")));
    // The scripted picker would have confirmed a row, so the single prompt and the unchanged text
    // show that the failing link ends the pick first.
    EXPECT_EQ(f->prompter().prompts().size(), 1);
    EXPECT_EQ(page->text(QStringLiteral("edPhone")), QStringLiteral("Contact.PHONE"));
    // The first Next leads to the user page, the second is its Save.
    next();
    next();
    EXPECT_EQ(stored(QStringLiteral("CMLINK.ADN"), QStringLiteral("MAP_conNotepad")), QStringLiteral("Contact.NOTES"));
}

INSTANTIATE_TEST_SUITE_P(Engines, FieldPickerSources, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
// A parameterized test counts for this instantiation wherever it is written in the file, so the
// MappingPages test that follows below runs on both engines too.
INSTANTIATE_TEST_SUITE_P(Engines, MappingPages, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace

// The contract-tracking mappings and the workflow's sales-person mapping
// pick their contact field through the same picker.
TEST_P(MappingPages, ContractTrackingAndWorkflowMappingsArePicked)
{
    // The two sets of pages must be known to the registry before they can be opened below.
    registerSettingsPages(f->registry());
    registerWorkflowPages(f->registry());
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    // Old.FIELD is a value the picker cannot give here, which makes it plain whether a pick has
    // changed the edit.
    f->setGroup(QStringLiteral("CONTRACKING"), QStringLiteral("ContractType=M\r\nMAP_CT_StartDate=Old.FIELD"));
    auto *contracts = open<TCTMappings>(pages::ctMappings());
    ASSERT_NE(contracts, nullptr);
    const QString start = QStringLiteral("edStartDate");
    EXPECT_FALSE(contracts->isEnabled(start)) << "a mapping comes from the picker";
    EXPECT_TRUE(contracts->isVisible(TCTMappings::pickAction(QStringLiteral("edUsed"))));
    EXPECT_FALSE(contracts->isVisible(TCTMappings::pickAction(QStringLiteral("edDynamicType")))) << "dynamic tracking only";
    // False stands for a cancelled picker. The last pick on this page is its counterpart:
    // confirmed, but without a row.
    setFieldPickerDialog([](FieldPickerModel &, TFieldSource) { return false; });
    contracts->trigger(TCTMappings::pickAction(start));
    EXPECT_EQ(contracts->text(start), QStringLiteral("Old.FIELD")) << "a cancelled pick changes nothing";
    pickerChooses(QStringLiteral("COMPANY"));
    contracts->trigger(TCTMappings::pickAction(start));
    EXPECT_EQ(contracts->text(start), QStringLiteral("Contacts.COMPANY"));
    pickerChooses(QString());
    contracts->trigger(TCTMappings::pickAction(start));
    EXPECT_EQ(contracts->text(start), QString()) << "no row chosen clears the mapping";

    auto *workflow = open(pages::workflowMenu());
    ASSERT_NE(workflow, nullptr);
    // Choice 1 is the mapping by e-mail, so the e-mail button comes on while the one for the code
    // stays off.
    workflow->setValue(QStringLiteral("rbMapType"), 1);
    EXPECT_TRUE(workflow->isEnabled(QStringLiteral("edMapEmailBtn")));
    EXPECT_FALSE(workflow->isEnabled(QStringLiteral("edMapCodeBtn")));
    pickerChooses(QStringLiteral("EMAIL"));
    // The action has the button's own name here; the mapping pages derive theirs from the edit
    // through pickAction().
    workflow->trigger(QStringLiteral("edMapEmailBtn"));
    EXPECT_EQ(workflow->text(QStringLiteral("edMapEmail")), QStringLiteral("Contacts.EMAIL"));
    EXPECT_TRUE(host().nextButton().enabled);
}
