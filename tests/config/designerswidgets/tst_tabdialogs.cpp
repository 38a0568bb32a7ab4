#include <configfixture.h>

#include <config/designers/tabdocument.h>
#include <config/designerswidgets/itemeditors.h>
#include <config/designerswidgets/tabdesigner.h>
#include <config/designerswidgets/tabdialogs.h>
#include <db/connection.h>
#include <settings/kelvarosettings.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeView>

#include <gtest/gtest.h>

using kv::config::TInquiryTabStatusFields;
using kv::config::TInquiryTabDesignerDlg;
using kv::config::TInquiryTabViewOptions;

namespace {

class TabDialogsTest : public kvtest::config::ConfigTest {
protected:
    qint64 addField(int view, int position, const QString &caption, const QString &table, const QString &field, const QString &validator)
    {
        auto id = f->database()->insert(QStringLiteral("FieldMap"), QStringLiteral("FIELDMAP_ID"),
                                        {{QStringLiteral("VIEWID"), view},
                                         {QStringLiteral("MAP_POSITION"), position},
                                         {QStringLiteral("CAPTION"), caption},
                                         {QStringLiteral("TABLENAME"), table},
                                         {QStringLiteral("FIELDNAME"), field},
                                         {QStringLiteral("FIELDVALIDATOR"), validator},
                                         {QStringLiteral("CANMODIFY"), 1}});
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return id.ok() ? id.value() : -1;
    }
};

} // namespace

TEST_P(TabDialogsTest, StatusFieldsSetThePromptsAndNeedACaption)
{
    f->setGroup(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserString2=Serial"));
    TInquiryTabStatusFields dialog(f->data().Settings());
    EXPECT_EQ(dialog.TabCaption(), QStringLiteral("User Fields"));
    EXPECT_EQ(dialog.edit(3)->text(), QStringLiteral("Serial"));
    EXPECT_EQ(dialog.edit(4)->text(), QStringLiteral("Field 3"));
    dialog.edit(0)->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    dialog.edit(0)->setText(QStringLiteral("Status"));
    dialog.edit(5)->clear();
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(f->data().Settings().GetSetting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserTab")), QStringLiteral("Status"));
    EXPECT_EQ(f->data().Settings().GetSetting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserString4")), QString());
}

TEST_P(TabDialogsTest, ViewOptionsListTheViewsFieldsAndClearSelectedOnes)
{
    (void)f->database()->execute(QStringLiteral("DELETE FROM FieldMap WHERE VIEWID = 3"));
    const qint64 a = addField(3, 1, QStringLiteral("Serial"), QStringLiteral("INQUIRY"), QStringLiteral("SERIALNO"), QStringLiteral("STRING"));
    const qint64 b = addField(3, 2, QStringLiteral("Since"), QStringLiteral("CONTACT1"), QStringLiteral("SINCE"), QStringLiteral("odd"));
    addField(3, 3, QString(), QString(), QString(), QString());
    TInquiryTabViewOptions dialog(f->data(), f->prompter());
    dialog.setTabCaption(QStringLiteral("View 3"));
    dialog.setViewId(3);
    const auto text = [&dialog](int row, int column) { return dialog.fieldModel()->index(row, column).data().toString(); };
    ASSERT_EQ(dialog.fieldModel()->rowCount(), 3);
    EXPECT_EQ(text(0, 4), QStringLiteral("String (no validation)"));
    EXPECT_EQ(text(0, 5), QStringLiteral("Yes"));
    EXPECT_EQ(text(1, 4), QStringLiteral(" "));
    EXPECT_TRUE(text(2, 5).isEmpty()) << "no prompt, no Can Modify";
    EXPECT_FALSE(dialog.clearButton()->isEnabled());
    dialog.selectRow(0);
    dialog.selectRow(1, true);
    EXPECT_TRUE(dialog.clearButton()->isEnabled());
    f->prompter().answer(kv::prompt::Answer::Yes);
    dialog.ClearSelectedClick();
    for (qint64 id : {a, b}) {
        EXPECT_TRUE(f->scalar(QStringLiteral("SELECT CAPTION FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), id}}).toString().isEmpty());
        EXPECT_TRUE(f->scalar(QStringLiteral("SELECT FIELDNAME FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), id}}).isNull());
        EXPECT_EQ(f->scalar(QStringLiteral("SELECT CANMODIFY FROM FieldMap WHERE FIELDMAP_ID = :id"), {{QStringLiteral(":id"), id}}).toInt(), 0);
    }
    EXPECT_EQ(text(0, 1), QString());
    dialog.setTabCaption(QStringLiteral(" "));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
}

TEST_P(TabDialogsTest, TheDesignerAddsTheStatusTabThroughItsDialog)
{
    f->setGroup(QStringLiteral("INQUIRYTABS"),
                QStringLiteral("<qnkv-inquiry-tab-config><tabs><tab name=\"view1\" type=\"system:view:1\" caption=\"View 1\"/></tabs></qnkv-inquiry-tab-config>"));
    TInquiryTabDesignerDlg dialog(f->data().Settings(), f->prompter());
    dialog.setConnection(f->database());
    dialog.setData(&f->data());
    ASSERT_TRUE(dialog.load());
    dialog.askTabType = [](int used) {
        EXPECT_EQ(used, 1);
        return kv::config::InquiryTabDocument::kStatusFlag;
    };
    dialog.statusFields = [](TInquiryTabStatusFields &status) {
        status.edit(0)->setText(QStringLiteral("Customer Status"));
        status.accept();
        return true;
    };
    dialog.NewTabClick();
    ASSERT_EQ(dialog.tabBar()->count(), 2);
    EXPECT_EQ(dialog.tabBar()->tabText(1), QStringLiteral("Customer Status"));
    // The view tab's caption through the view dialog.
    dialog.tabBar()->setCurrentIndex(0);
    dialog.viewOptions = [](TInquiryTabViewOptions &view) {
        EXPECT_EQ(view.ViewId(), 1);
        EXPECT_EQ(view.TabCaption(), QStringLiteral("View 1"));
        view.setTabCaption(QStringLiteral("Product"));
        return true;
    };
    dialog.EditTabClick();
    EXPECT_EQ(dialog.tabBar()->tabText(0), QStringLiteral("Product"));
    dialog.SaveClick();
    f->data().Settings().ReloadGroup(QStringLiteral("PROMPTS"));
    EXPECT_EQ(f->data().Settings().GetSetting(QStringLiteral("PROMPTS"), QStringLiteral("InquiryUserTab")), QStringLiteral("Customer Status"));
    f->data().Settings().ReloadGroup(QStringLiteral("INQUIRYTABS"));
    const QString stored = f->data().Settings().GetSettingGroupText(QStringLiteral("INQUIRYTABS"));
    EXPECT_TRUE(stored.contains(QLatin1String("caption=\"Product\""))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QLatin1String("system:statuspub"))) << stored.toStdString();
}

TEST_P(TabDialogsTest, ATypedPickListGetsOneUserListRow)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<tab><picklist fieldname=\"Inquiry.A\"/></tab>")));
    QDomElement pick = doc.documentElement().firstChildElement();
    const auto rows = [this] {
        return f->scalar(QStringLiteral("SELECT COUNT(*) FROM LISTS WHERE TABLE_NAME = 'userlist' AND FIELD_NAME = 'Regions'")).toInt();
    };
    const int before = rows();
    for (int round = 0; round < 2; ++round) {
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

INSTANTIATE_TEST_SUITE_P(Engines, TabDialogsTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

TEST(FieldEditor, PickedFieldFillsNameAndCaptionAndTabOrderMovesTheField)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<tab><edit fieldname=\"Inquiry.A\"/><label caption=\"x\"/><memo fieldname=\"Inquiry.B\"/>"
                                              "<picklist fieldname=\"Inquiry.C\"/></tab>")));
    QDomElement first = doc.documentElement().firstChildElement(QStringLiteral("edit"));
    kv::config::TInquiryTabCustomFieldEdit edit;
    int askedSource = -1;
    edit.setFieldPicker([&](int source) -> std::optional<kv::config::TInquiryTabCustomFieldEdit::Picked> {
        askedSource = source;
        return kv::config::TInquiryTabCustomFieldEdit::Picked{QStringLiteral("USERINQFIELDS.STRING1"), QStringLiteral("Serial")};
    });
    EXPECT_TRUE(edit.fieldName()->isReadOnly());
    edit.prepare(first);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Modify Edit Field"));
    EXPECT_EQ(edit.tabOrder()->count(), 3);
    EXPECT_EQ(edit.tabOrder()->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(edit.okButton()->isEnabled());
    edit.PickField();
    EXPECT_EQ(askedSource, 0);
    EXPECT_EQ(edit.fieldName()->text(), QStringLiteral("USERINQFIELDS.STRING1"));
    // The first field to place 2 of 3: behind the field that was second.
    edit.tabOrder()->setCurrentIndex(1);
    edit.store(first);
    QStringList order;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    EXPECT_EQ(order, (QStringList{"label", "memo", "edit", "picklist"}));
    EXPECT_EQ(first.attribute(QStringLiteral("fieldname")), QStringLiteral("USERINQFIELDS.STRING1"));
    EXPECT_EQ(first.attribute(QStringLiteral("canedit")), QStringLiteral("0"));
    EXPECT_EQ(first.attribute(QStringLiteral("validator")), QStringLiteral("string"));

    // A pick list typed without a table belongs to the user lists.
    QDomElement pick = doc.documentElement().firstChildElement(QStringLiteral("picklist"));
    kv::config::TInquiryTabCustomFieldEdit second;
    second.prepare(pick);
    second.pickList()->setCurrentText(QStringLiteral("Regions"));
    second.store(pick);
    EXPECT_EQ(pick.attribute(QStringLiteral("listname")), QStringLiteral("userlist.Regions"));
}
