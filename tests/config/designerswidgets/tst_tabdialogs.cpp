/*
 * Drives the inquiry tab dialogs through their widgets and checks what reaches FieldMap, the
 * settings and the tab XML. The TEST_P cases run once per database engine: they seed rows or a
 * setting group through the fixture f, act on a dialog and read the result back. Nested dialogs,
 * pickers and questions are replaced by callbacks and scripted answers, which must be in place
 * before the click that needs them. The plain TEST cases use no database; the two for editors work
 * on an XML element, with prepare loading it into the widgets and store writing it back.
 */
#include <configfixture.h>

#include <config/designers/designermodels.h>
#include <config/designers/tabdocument.h>
#include <config/designerswidgets/itemeditors.h>
#include <config/designerswidgets/tabdesigner.h>
#include <config/designerswidgets/tabdialogs.h>
#include <fieldpicker/fieldpicker.h>
#include <config/cmpages/inquirytabpages.h>
#include <db/connection.h>
#include <prompter/scriptedprompter.h>
#include <settings/kelvarosettings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QListView>
#include <QTreeView>

#include <gtest/gtest.h>

using kv::config::TInquiryTabStatusFields;
using kv::config::TInquiryTabDesignerDlg;
using kv::config::TInquiryTabViewOptions;

namespace {

// Adds one seeding helper to ConfigTest, which supplies f with the database, the settings data and
// the scripted prompter.
class TabDialogsTest : public kvtest::config::ConfigTest {
protected:
    // Inserts one FieldMap row and returns its FIELDMAP_ID, by which the tests find the row again.
    // Callers first delete the view's rows, so position n becomes row n - 1 in the dialog's model.
    qint64 addField(int view, int position, const QString &caption, const QString &table, const QString &field, const QString &validator)
    {
        // CANMODIFY starts at 1 in each seeded row, so a 0 read later shows that the dialog
        // changed it.
        auto id = f->database()->insert(QStringLiteral("FieldMap"), QStringLiteral("FIELDMAP_ID"),
                                        {{QStringLiteral("VIEWID"), view},
                                         {QStringLiteral("MAP_POSITION"), position},
                                         {QStringLiteral("CAPTION"), caption},
                                         {QStringLiteral("TABLENAME"), table},
                                         {QStringLiteral("FIELDNAME"), field},
                                         {QStringLiteral("FIELDVALIDATOR"), validator},
                                         {QStringLiteral("CANMODIFY"), 1}});
        // ASSERT_TRUE returns without a value and cannot be used in a function with a result, so a
        // failed insert is recorded here and the caller gets -1.
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return id.ok() ? id.value() : -1;
    }
};

} // namespace

TEST_P(TabDialogsTest, StatusFieldsSetThePromptsAndNeedACaption)
{
    // Only one prompt is stored, so the dialog must mix stored text with defaults. Box 0 holds the
    // tab caption and box n + 1 holds InquiryUserString n: box 3 shows the stored "Serial", box 4
    // the default "Field 3".
    f->setGroup(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserString2=Serial"));
    TInquiryTabStatusFields dialog(f->data().Settings());
    EXPECT_EQ(dialog.TabCaption(), QStringLiteral("User Fields"));
    EXPECT_EQ(dialog.edit(3)->text(), QStringLiteral("Serial"));
    EXPECT_EQ(dialog.edit(4)->text(), QStringLiteral("Field 3"));
    // A caption of blanks counts as no caption and turns OK off.
    dialog.edit(0)->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    dialog.edit(0)->setText(QStringLiteral("Status"));
    // An empty prompt is allowed, unlike an empty caption. Box 5 is InquiryUserString4, which is
    // read back empty below.
    dialog.edit(5)->clear();
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(f->data().Settings().GetSetting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserTab")), QStringLiteral("Status"));
    EXPECT_EQ(f->data().Settings().GetSetting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserString4")), QString());
}

// The three rows cover a known validator, an unknown one and a field with neither prompt nor
// mapping. The first two are then cleared, and both the table and the model are checked.
TEST_P(TabDialogsTest, ViewOptionsListTheViewsFieldsAndClearSelectedOnes)
{
    (void)f->database()->execute(QStringLiteral("DELETE FROM FieldMap WHERE VIEWID = 3"));
    const qint64 a = addField(3, 1, QStringLiteral("Serial"), QStringLiteral("INQUIRY"), QStringLiteral("SERIALNO"), QStringLiteral("STRING"));
    const qint64 b = addField(3, 2, QStringLiteral("Since"), QStringLiteral("CONTACT1"), QStringLiteral("SINCE"), QStringLiteral("odd"));
    addField(3, 3, QString(), QString(), QString(), QString());
    TInquiryTabViewOptions dialog(f->data(), f->prompter());
    dialog.setTabCaption(QStringLiteral("View 3"));
    dialog.setViewId(3);
    // Reads the model anew on each call, so the same helper serves before and after the clearing.
    // Column 1 is the prompt, 4 the validator's display text and 5 Can Modify.
    const auto text = [&dialog](int row, int column) { return dialog.fieldModel()->index(row, column).data().toString(); };
    ASSERT_EQ(dialog.fieldModel()->rowCount(), 3);
    EXPECT_EQ(text(0, 4), QStringLiteral("String (no validation)"));
    EXPECT_EQ(text(0, 5), QStringLiteral("Yes"));
    // The validator "odd" has no display text; the cell then holds a single space, not an empty
    // string.
    EXPECT_EQ(text(1, 4), QStringLiteral(" "));
    EXPECT_TRUE(text(2, 5).isEmpty()) << "no prompt, no Can Modify";
    EXPECT_FALSE(dialog.clearButton()->isEnabled());
    // Without a second argument selectRow replaces the selection; with true it adds to it, so two
    // rows are selected here.
    dialog.selectRow(0);
    dialog.selectRow(1, true);
    EXPECT_TRUE(dialog.clearButton()->isEnabled());
    // The confirmation is answered from the script, so the Yes has to be queued before the slot
    // runs.
    f->prompter().answer(kv::prompt::Answer::Yes);
    dialog.ClearSelectedClick();
    for (qint64 id : {a, b}) {
        // The caption may come back empty or NULL, but the field name must be NULL. CANMODIFY
        // falls from the seeded 1 to 0.
        EXPECT_TRUE(f->scalar(QStringLiteral("SELECT CAPTION FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), id}}).toString().isEmpty());
        EXPECT_TRUE(f->scalar(QStringLiteral("SELECT FIELDNAME FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), id}}).isNull());
        EXPECT_EQ(f->scalar(QStringLiteral("SELECT CANMODIFY FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), id}}).toInt(), 0);
    }
    // The model shows the cleared prompt without setViewId being called again.
    EXPECT_EQ(text(0, 1), QString());
    // A blank caption blocks OK here too, whatever the field list holds.
    dialog.setTabCaption(QStringLiteral(" "));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
}

// Starts from a stored group with one view tab, adds the status tab, renames the view tab and
// saves. The two changes end up in different setting groups: the status caption in PROMPTS, the
// tab list in INQUIRYTABS.
TEST_P(TabDialogsTest, TheDesignerAddsTheStatusTabThroughItsDialog)
{
    f->setGroup(QStringLiteral("INQUIRYTABS"),
                QStringLiteral("<qnkv-inquiry-tab-config><tabs><tab name=\"view1\" type=\"system:view:1\" caption=\"View 1\"/></tabs></qnkv-inquiry-tab-config>"));
    TInquiryTabDesignerDlg dialog(f->data().Settings(), f->prompter());
    dialog.setConnection(f->database());
    dialog.setData(&f->data());
    // The tab positions used below come from the loaded document, so going on after a failed load
    // would be pointless.
    ASSERT_TRUE(dialog.load());
    // Stands in for the dialog that asks for the kind of tab. The argument holds the standard tabs
    // already taken as bits: view 1 is bit 1, so one tab of type system:view:1 gives 1.
    dialog.askTabType = [](int used) {
        EXPECT_EQ(used, 1);
        return kv::config::InquiryTabDocument::kStatusFlag;
    };
    // Runs where the status dialog would be shown. accept stores the prompts, and the true result
    // lets the designer add the tab, with the text of box 0 as its caption.
    dialog.statusFields = [](TInquiryTabStatusFields &status) {
        status.edit(0)->setText(QStringLiteral("Customer Status"));
        status.accept();
        return true;
    };
    // Both callbacks run inside this call: first the kind is asked, then the status fields.
    dialog.NewTabClick();
    ASSERT_EQ(dialog.tabBar()->count(), 2);
    EXPECT_EQ(dialog.tabBar()->tabText(1), QStringLiteral("Customer Status"));
    // The view tab's caption through the view dialog.
    dialog.tabBar()->setCurrentIndex(0);
    // The view dialog arrives already filled from the tab element: the id 1 from the end of
    // system:view:1 and the caption from its attribute. The designer takes the new caption once
    // the callback returns true.
    dialog.viewOptions = [](TInquiryTabViewOptions &view) {
        EXPECT_EQ(view.ViewId(), 1);
        EXPECT_EQ(view.TabCaption(), QStringLiteral("View 1"));
        view.setTabCaption(QStringLiteral("Product"));
        return true;
    };
    // Editing works on the current tab, which is why index 0 was selected first.
    dialog.EditTabClick();
    EXPECT_EQ(dialog.tabBar()->tabText(0), QStringLiteral("Product"));
    dialog.SaveClick();
    // The group is read again before the check, so that the value compared is the saved one and
    // not one still held in memory.
    f->data().Settings().ReloadGroup(QStringLiteral("PROMPTS"));
    EXPECT_EQ(f->data().Settings().GetSetting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserTab")), QStringLiteral("Customer Status"));
    f->data().Settings().ReloadGroup(QStringLiteral("INQUIRYTABS"));
    const QString stored = f->data().Settings().GetSettingGroupText(QStringLiteral("INQUIRYTABS"));
    // The view tab is recognised by its new caption, the status tab by its type.
    EXPECT_TRUE(stored.contains(QLatin1String("caption=\"Product\""))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QLatin1String("system:statuspub"))) << stored.toStdString();
}

// Stores the same list name twice and expects the second round to reuse the user list row. For
// example, with no Regions row at the start, the count is 1 after the first round and still 1
// after the second.
TEST_P(TabDialogsTest, ATypedPickListGetsOneUserListRow)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<tab><picklist fieldname=\"Inquiry.A\"/></tab>")));
    // A QDomElement is a handle to the node in doc, so what store writes in the first round is
    // what prepare reads in the second.
    QDomElement pick = doc.documentElement().firstChildElement();
    const auto rows = [this] {
        return f->scalar(QStringLiteral("SELECT COUNT(*) FROM LISTS WHERE TABLE_NAME = 'userlist' AND FIELD_NAME = 'Regions'")).toInt();
    };
    // The database may already hold a Regions list; the count taken here decides whether one row
    // is expected or no change.
    const int before = rows();
    for (int round = 0; round < 2; ++round) {
        // A fresh editor in each round carries nothing over, so the second can know the list only
        // from the element and the database.
        kv::config::TInquiryTabCustomFieldEdit edit;
        edit.setConnection(f->database().get());
        edit.prepare(pick);
        if (round == 0)
            edit.pickList()->setCurrentText(QStringLiteral("Regions"));
        else
            EXPECT_EQ(edit.pickList()->currentText(), QStringLiteral("Regions")) << "the stored list is chosen again";
        edit.store(pick);
        EXPECT_EQ(pick.attribute(QStringLiteral("listname")), QStringLiteral("userlist.Regions"));
        EXPECT_EQ(rows(), before == 0 ? 1 : before);
    }
}

// Two levels of dialog run inside one click: the view dialog calls fieldDetails, and the pick
// button in it calls the field picker. The second field moves from a contact field to an inquiry
// field, and the row, the list and the session are checked afterwards.
TEST_P(TabDialogsTest, EditSelectedFieldOpensTheFieldsPropertiesAndWritesThem)
{
    // Set before the dialog is created; the validator choices expected below belong to this
    // contact manager.
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    (void)f->database()->execute(QStringLiteral("DELETE FROM FieldMap WHERE VIEWID = 2"));
    addField(2, 1, QStringLiteral("City"), QStringLiteral("CONTACT1"), QStringLiteral("CITY"), QStringLiteral("STRING"));
    const qint64 b = addField(2, 2, QStringLiteral("Since"), QStringLiteral("CONTACT1"), QStringLiteral("SINCE"), QStringLiteral("BOOLEAN"));
    TInquiryTabViewOptions dialog(f->data(), f->prompter());
    dialog.setTabCaption(QStringLiteral("View 2"));
    dialog.setViewId(2);
    // The CMLINK.SA list offers no BOOLEAN: the second field's type is blank.
    EXPECT_EQ(dialog.fieldModel()->index(1, 4).data().toString(), QStringLiteral(" "));
    // Edit needs exactly one selected row: it is off with none, off with two and on again when
    // selectRow(1) replaces the selection.
    EXPECT_FALSE(dialog.editButton()->isEnabled());
    dialog.selectRow(0);
    dialog.selectRow(1, true);
    EXPECT_FALSE(dialog.editButton()->isEnabled()) << "one field at a time";
    dialog.selectRow(1);
    EXPECT_TRUE(dialog.editButton()->isEnabled());

    // The picker answers with an inquiry field.
    kv::config::setFieldPickerDialog([](kv::config::FieldPickerModel &model, kv::config::TFieldSource mode) {
        EXPECT_EQ(mode, kv::config::TFieldSource::fsUserDefinedInquiry);
        // The row is searched by field name, so the test does not depend on the order of the
        // picker's list.
        for (int i = 0; i < model.rows().size(); ++i)
            if (model.rows().at(i).fieldName == QLatin1String("USERFLD_NUM02"))
                model.select(i);
        return true;
    });
    // Counts the callback's runs, because the checks inside it would pass unnoticed if it were not
    // called at all.
    int shown = 0;
    dialog.fieldDetails = [&](kv::config::TInquiryTabViewFieldDetails &details) {
        ++shown;
        // The view dialog passes the view and the field to the details dialog through the session,
        // as text, and the keys must be set while the callback runs.
        EXPECT_EQ(f->data().GetSession(kv::config::tabsession::viewIndex()), QStringLiteral("2"));
        EXPECT_EQ(f->data().GetSession(kv::config::tabsession::selectedFieldId()), QString::number(b));
        EXPECT_EQ(details.windowTitle(), QStringLiteral("Inquiry Center View Tab Field Properties"));
        // The table CONTACT1 selects the contact manager choice, and the mapping is shown as table
        // and field name joined by a dot.
        EXPECT_TRUE(details.contactManagerChoice()->isChecked());
        EXPECT_EQ(details.mapping()->text(), QStringLiteral("CONTACT1.SINCE"));
        EXPECT_TRUE(details.mapping()->isReadOnly());
        EXPECT_EQ(details.prompt()->text(), QStringLiteral("Since"));
        EXPECT_TRUE(details.allowEdit()->isEnabled());
        EXPECT_TRUE(details.allowEdit()->isChecked());
        // The stored BOOLEAN is not in the list, so the box stands on STRING instead of having no
        // choice.
        EXPECT_EQ(details.validator()->currentData().toString(), QStringLiteral("STRING")) << "BOOLEAN is not offered for CMLINK.SA";
        // Switching to an inquiry field locks Allow Edit but keeps its tick, and changes no
        // mapping by itself.
        details.inquiryChoice()->click();
        EXPECT_FALSE(details.allowEdit()->isEnabled());
        EXPECT_TRUE(details.allowEdit()->isChecked());
        EXPECT_EQ(details.mapping()->text(), QStringLiteral("CONTACT1.SINCE")) << "the mapping stays until picked";
        // Runs the picker callback. An inquiry field is shown by its name alone; its table appears
        // only in the saved row, as INQUIRY.
        details.pickButton()->click();
        EXPECT_EQ(details.mapping()->text(), QStringLiteral("USERFLD_NUM02"));
        EXPECT_FALSE(details.prompt()->text().isEmpty());
        details.prompt()->setText(QStringLiteral("Units"));
        // The entry is found by its stored code, not by its display text, which is "Number
        // (Integers only)".
        details.validator()->setCurrentIndex(details.validator()->findData(QStringLiteral("INTEGER")));
        // A real click takes the path through the button's own handler; result() then tells
        // whether the dialog accepted the values, and the view dialog learns it from the return
        // value.
        QTest::mouseClick(details.okButton(), Qt::LeftButton);
        return details.result() == QDialog::Accepted;
    };
    QTest::mouseClick(dialog.editButton(), Qt::LeftButton);
    // Removes the picker, whose checks on the mode would otherwise run in later tests.
    kv::config::setFieldPickerDialog({});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT TABLENAME FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), b}}).toString(),
              QStringLiteral("INQUIRY"));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT FIELDNAME FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), b}}).toString(),
              QStringLiteral("USERFLD_NUM02"));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT FIELDVALIDATOR FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), b}}).toString(),
              QStringLiteral("INTEGER"));
    // Still true: the locked check box kept its tick, and the tick is what gets saved.
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT CANMODIFY FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), b}}).toBool());
    // The list shows the change; the session no longer carries the field.
    EXPECT_EQ(dialog.fieldModel()->index(1, 1).data().toString(), QStringLiteral("Units"));
    EXPECT_EQ(dialog.fieldModel()->index(1, 4).data().toString(), QStringLiteral("Number (Integers only)"));
    EXPECT_TRUE(f->data().GetSession(kv::config::tabsession::selectedFieldId()).isEmpty());
}

// Opens the second field by mouse and cancels, which covers both the choice of the row and that a
// cancelled dialog writes nothing.
TEST_P(TabDialogsTest, ADoubleClickOnAFieldEditsIt)
{
    (void)f->database()->execute(QStringLiteral("DELETE FROM FieldMap WHERE VIEWID = 1"));
    addField(1, 1, QStringLiteral("City"), QStringLiteral("CONTACT1"), QStringLiteral("CITY"), QStringLiteral("STRING"));
    const qint64 b = addField(1, 2, QStringLiteral("Phone"), QStringLiteral("CONTACT1"), QStringLiteral("PHONE1"), QStringLiteral("STRING"));
    TInquiryTabViewOptions dialog(f->data(), f->prompter());
    dialog.setTabCaption(QStringLiteral("View 1"));
    dialog.setViewId(1);
    // The cell's rectangle is needed below, and a view has a dependable layout only once it has a
    // size and is shown.
    dialog.resize(620, 380);
    dialog.show();
    QString opened;
    // Rejecting and returning false is the cancel path. The id shows that the field under the
    // mouse was opened and not the first one.
    dialog.fieldDetails = [&](kv::config::TInquiryTabViewFieldDetails &details) {
        opened = details.prompt()->text();
        EXPECT_EQ(details.details().id(), b);
        details.reject();
        return false;
    };
    // visualRect gives viewport coordinates, so the mouse events must go to the viewport and not
    // to the view itself.
    const QRect cell = dialog.fields()->visualRect(dialog.fieldModel()->index(1, 1));
    // An item view accepts a double click only on the item pressed before it; the single click
    // makes the cell that item.
    QTest::mouseClick(dialog.fields()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(dialog.fields()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // opened stays empty if the callback does not run, so this check also proves that the dialog
    // was reached.
    EXPECT_EQ(opened, QStringLiteral("Phone"));
    // Cancelled: the row is as it was.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT CAPTION FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), b}}).toString(),
              QStringLiteral("Phone"));
}

// The dialog takes its field from the session at construction. With no such row, loaded() keeps
// the error, and Execute reports it through the prompter and returns false.
TEST_P(TabDialogsTest, TheFieldsPropertiesDoNotOpenForAMissingField)
{
    f->data().SetSession(kv::config::tabsession::selectedFieldId(), QStringLiteral("424242"));
    kv::config::TInquiryTabViewFieldDetails details(f->data(), f->prompter());
    EXPECT_FALSE(details.loaded().ok());
    EXPECT_FALSE(details.Execute());
    EXPECT_TRUE(f->prompter().texts().contains(QStringLiteral("Unable to locate FieldMap record \"424242\""))) << f->prompter().texts().join(u'|').toStdString();
    // Leaves no selected field behind, the same state the view dialog leaves after an edit.
    f->data().SetSession(kv::config::tabsession::selectedFieldId(), QString());
}

// Runs each TEST_P above on both engines; the plain TEST cases below are not affected.
INSTANTIATE_TEST_SUITE_P(Engines, TabDialogsTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

// Covers one pass of prepare, pick, reorder and store on an edit field, then a pick list whose
// name is typed.
TEST(FieldEditor, PickedFieldFillsNameAndCaptionAndTabOrderMovesTheField)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<tab><edit fieldname=\"Inquiry.A\"/><label caption=\"x\"/><memo fieldname=\"Inquiry.B\"/>"
                                              "<picklist fieldname=\"Inquiry.C\"/></tab>")));
    QDomElement first = doc.documentElement().firstChildElement(QStringLiteral("edit"));
    kv::config::TInquiryTabCustomFieldEdit edit;
    // Starts at a value the picker is not expected to pass, so the later 0 proves that the
    // callback ran.
    int askedSource = -1;
    edit.setFieldPicker([&](int source) -> std::optional<kv::config::TInquiryTabCustomFieldEdit::Picked> {
        askedSource = source;
        return kv::config::TInquiryTabCustomFieldEdit::Picked{QStringLiteral("USERINQFIELDS.STRING1"), QStringLiteral("Serial")};
    });
    EXPECT_TRUE(edit.fieldName()->isReadOnly());
    edit.prepare(first);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Modify Edit Field"));
    // Three places for four elements: the label is not a field and takes no place in the tab
    // order.
    EXPECT_EQ(edit.tabOrder()->count(), 3);
    EXPECT_EQ(edit.tabOrder()->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(edit.okButton()->isEnabled());
    edit.PickField();
    EXPECT_EQ(askedSource, 0);
    EXPECT_EQ(edit.fieldName()->text(), QStringLiteral("USERINQFIELDS.STRING1"));
    // The first field to place 2 of 3: behind the field that was second.
    edit.tabOrder()->setCurrentIndex(1);
    // Without the edit field, memo has place 1 and picklist place 2, so place 2 lies directly
    // behind memo. The label keeps its position, which gives label, memo, edit, picklist.
    edit.store(first);
    QStringList order;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    EXPECT_EQ(order, (QStringList{"label", "memo", "edit", "picklist"}));
    // The handle still refers to the element after its move within the document.
    EXPECT_EQ(first.attribute(QStringLiteral("fieldname")), QStringLiteral("USERINQFIELDS.STRING1"));
    // Neither attribute was in the source XML; store writes both from the editor's state.
    EXPECT_EQ(first.attribute(QStringLiteral("canedit")), QStringLiteral("0"));
    EXPECT_EQ(first.attribute(QStringLiteral("validator")), QStringLiteral("string"));

    // A pick list typed without a table belongs to the user lists.
    QDomElement pick = doc.documentElement().firstChildElement(QStringLiteral("picklist"));
    // This editor has no database connection, yet the list name still gets its table prefix.
    kv::config::TInquiryTabCustomFieldEdit second;
    second.prepare(pick);
    second.pickList()->setCurrentText(QStringLiteral("Regions"));
    second.store(pick);
    EXPECT_EQ(pick.attribute(QStringLiteral("listname")), QStringLiteral("userlist.Regions"));
}

TEST(ButtonEditor, BrowseFillsTheProgramThroughTheFilePicker)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<tab><button caption=\"Manual\" type=\"launch\" filename=\"/opt/help/manual.pdf\"/></tab>")));
    QDomElement button = doc.documentElement().firstChildElement();
    kv::config::TInquiryTabCustomButtonEdit edit;
    // The dialog is not shown, so isVisible would be false in any case; isHidden tells whether the
    // button itself was hidden.
    EXPECT_TRUE(edit.browseButton()->isHidden()) << "without a file picker the path is typed";
    kv::prompt::ScriptedPrompter prompter;
    edit.setPrompter(&prompter);
    EXPECT_FALSE(edit.browseButton()->isHidden());
    edit.prepare(button, false);
    // The type "launch" selects this choice, and the browse button depends on it.
    ASSERT_TRUE(edit.launch()->isChecked());
    EXPECT_TRUE(edit.browseButton()->isEnabled());
    // Cancelled: the program stays.
    edit.browseButton()->click();
    EXPECT_EQ(edit.program()->text(), QStringLiteral("/opt/help/manual.pdf"));
    // Queued before the click, as the file question takes its answer from the script at once.
    prompter.answerText(QStringLiteral("/usr/local/bin/remote-assist"));
    edit.browseButton()->click();
    EXPECT_EQ(edit.program()->text(), QStringLiteral("/usr/local/bin/remote-assist"));
    // The cancelled question is recorded too, so the answered one is at index 1. Its start folder
    // comes from the path that the cancel left in place: /opt/help/manual.pdf gives /opt/help.
    ASSERT_EQ(prompter.prompts().size(), 2);
    EXPECT_EQ(prompter.prompts().at(1).type, kv::prompt::Prompt::Type::OpenFile);
    EXPECT_EQ(prompter.prompts().at(1).caption, QStringLiteral("Select Program to Launch"));
    EXPECT_EQ(prompter.prompts().at(1).text, QStringLiteral("/opt/help")) << "starts in the current program's folder";
    EXPECT_TRUE(kv::config::TInquiryTabCustomButtonEdit::programFilter().startsWith(QLatin1String("Executable Files (*.exe);;Shortcuts (*.lnk)")));
    edit.store(button);
    EXPECT_EQ(button.attribute(QStringLiteral("filename")), QStringLiteral("/usr/local/bin/remote-assist"));

    // A memo timestamp button has no program to browse for.
    QDomDocument memoDoc;
    ASSERT_TRUE(memoDoc.setContent(QStringLiteral("<tab><memo fieldname=\"Inquiry.NOTES\"/><button caption=\"Stamp\" type=\"addnote\" notepad=\"Inquiry.NOTES\"/></tab>")));
    // The same editor is prepared again for another element. The prompter is still set, so the
    // button is now disabled by the kind of button alone.
    edit.prepare(memoDoc.documentElement().firstChildElement(QStringLiteral("button")), false);
    EXPECT_FALSE(edit.browseButton()->isEnabled());
}

// OK depends on both steps: a standard tab needs a chosen row, while a custom tab needs none.
TEST(TabKindChoice, AStandardTabIsChosenFromTheList)
{
    kv::config::TabFeatures features;
    // The test looks for the Inquiry Tasks entry below, so the feature is turned on before the
    // dialog is built.
    features.useTasks = true;
    kv::config::TSelectCustomTabDlg dialog(features);
    // The bits 1 and 2 mark the first two views as taken, so the list begins with "Standard View
    // 3".
    dialog.load(1 | 2);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.list()->isEnabled());
    dialog.standardChoice()->click();
    EXPECT_TRUE(dialog.list()->isEnabled());
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "no tab chosen yet";
    const auto *choices = dialog.choices();
    // The row is found by its text, as its position depends on the taken tabs; -1 means not found.
    int tasks = -1;
    for (int i = 0; i < choices->rowCount(); ++i)
        if (choices->index(i, 0).data().toString() == QLatin1String("Inquiry Tasks"))
            tasks = i;
    ASSERT_GE(tasks, 0);
    EXPECT_EQ(choices->index(0, 0).data().toString(), QStringLiteral("Standard View 3"));
    ASSERT_TRUE(dialog.selectRow(tasks));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    // The chosen row yields its own tab flag, a single bit like those passed to load.
    EXPECT_EQ(dialog.TabType(), 32768);
    // Choosing a custom tab overrides the row picked before: the type becomes 0 and OK stays on.
    dialog.customChoice()->click();
    EXPECT_FALSE(dialog.list()->isEnabled());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.TabType(), 0);
    // A row past the end is refused with false.
    EXPECT_FALSE(dialog.selectRow(99));
}
