/*
 * Drives the contact form designer through its public surface, then checks both what it shows and
 * what it stores. The tests share one path: a layout is put into the SACFLAYOUT settings group, or
 * the group is left empty, a designer loads it, the test clicks or nudges items, and accept()
 * writes the XML back. The result is read again as raw XML or through the contact dialog's own
 * parser, so designer and client are held to the same geometry. load() has to succeed before tabs
 * or items are looked at, and items() covers the current tab. The last two tests cover the menu
 * that opens the designer and the list of fields it offers.
 */
#include <configfixture.h>

#include <config/cmpages/cmpages.h>
#include <config/cmpages/linkpages.h>
#include <config/core/pagenames.h>
#include <config/designerswidgets/contactformdesigner.h>
#include <contacts/contactlayout.h>
#include <config/designerswidgets/stretchhandlewidget.h>
#include <db/connection.h>
#include <settings/kelvarosettings.h>

#include <QAction>
#include <QDomNamedNodeMap>
#include <QListView>
#include <QTabBar>

#include <gtest/gtest.h>

using kv::config::TCMCustomFormLayout;

namespace {

// Adds one helper to the shared configuration fixture. Folders, settings, prompter and database
// are all reached through the inherited f.
class ContactFormTest : public kvtest::config::ConfigTest {
protected:
    // Reloads the group first, so the document comes from what was stored and not from text the
    // settings object still holds. Call it after accept().
    QDomDocument stored()
    {
        f->data().Settings().ReloadGroup(QStringLiteral("SACFLAYOUT"));
        QDomDocument doc;
        // Trimmed because an XML declaration is valid only at the very start of the text. EXPECT
        // is used since the ASSERT macros return without a value and do not compile in a function
        // that returns a document. Text that fails to parse is recorded as a failure here, and the
        // caller goes on with a document without content.
        EXPECT_TRUE(doc.setContent(f->data().Settings().GetSettingGroupText(QStringLiteral("SACFLAYOUT")).trimmed()));
        return doc;
    }
};

// Counts at any depth below parent, not just direct children, because elementsByTagName searches
// all descendants.
int count(const QDomElement &parent, const QString &tag)
{
    return parent.elementsByTagName(tag).size();
}

} // namespace

// Follows one designer from an empty group to the saved XML: a field with a prompt, a cancelled
// choice, a field without a prompt near the corner, then a nudge and OK. Later steps count on the
// items placed by earlier ones, so their order matters.
TEST_P(ContactFormTest, EmptyGroupOpensOneTabAndFieldsArePlacedWithTheirPrompts)
{
    TCMCustomFormLayout designer(f->data(), f->prompter());
    // The clicks below use fixed points such as 150, 40, so the window gets a known size before it
    // is shown.
    designer.resize(640, 440);
    designer.show();
    ASSERT_TRUE(designer.load());
    ASSERT_EQ(designer.tabBar()->count(), 1);
    EXPECT_EQ(designer.tabBar()->tabText(0), QStringLiteral("Contact Fields"));

    QStringList offeredPlaced;
    // Stands in for the field choice dialog. The designer passes the names already placed, and the
    // returned Choice carries field name, type, size and prompt in that order. The lambda writes
    // to offeredPlaced by reference, so that list has to live as long as the callback can be
    // called.
    designer.chooseField = [&](const QStringList &placed) {
        offeredPlaced = placed;
        return TCMCustomFormLayout::Choice{QStringLiteral("VIP"), QStringLiteral("YesNo"), QString(), QStringLiteral("Very important:")};
    };
    designer.action(QStringLiteral("tbInsertField"))->trigger();
    designer.surfaceClicked(QPoint(150, 40));
    // One click gives two items, the field and a label made from the prompt "Very important:".
    ASSERT_EQ(designer.items().size(), 2u);
    const QRect field = designer.items().front()->geometry();
    // The field's top left corner is the clicked point, and a YesNo field is a square of 21
    // pixels.
    EXPECT_EQ(field, QRect(150, 40, 21, 21));
    const QRect label = designer.items().back()->geometry();
    // The label ends 4 pixels before the field, whatever width its font gives it. A label 90
    // pixels wide would start at 56, since 56 + 90 + 4 = 150. It sits 3 pixels lower than the
    // field, at 40 + 3 = 43.
    EXPECT_EQ(label.x() + label.width() + 4, 150);
    EXPECT_EQ(label.y(), 43);
    // Field and label are both attached to the selection handle after placing.
    EXPECT_EQ(designer.handleWidget()->handle().ChildCount(), 2);
    // A completed placement switches back to the select tool, so the insert tool has to be
    // triggered again for the next field.
    EXPECT_TRUE(designer.action(QStringLiteral("tbSelect"))->isChecked());

    // A second field: the first is reported as placed; a cancelled choice keeps the tool down.
    designer.chooseField = [&](const QStringList &placed) {
        offeredPlaced = placed;
        // An empty Choice, without a field name, is how a cancelled dialog is reported.
        return TCMCustomFormLayout::Choice{};
    };
    designer.action(QStringLiteral("tbInsertField"))->trigger();
    designer.surfaceClicked(QPoint(600, 420));
    EXPECT_EQ(offeredPlaced, QStringList{QStringLiteral("VIP")});
    EXPECT_TRUE(designer.action(QStringLiteral("tbInsertField"))->isChecked());
    // Works with the tool still down from the cancelled attempt, so tbInsertField is not triggered
    // again. The empty prompt means that no label is made, which is why the count goes from 2 to 3
    // and not to 4.
    designer.chooseField = [](const QStringList &) {
        return TCMCustomFormLayout::Choice{QStringLiteral("REGION"), QStringLiteral("Character"), QStringLiteral("20"), QString()};
    };
    // The point is 10 pixels from the right edge and 5 from the bottom, too close for the field to
    // fit, so the designer has to shift it back inside.
    designer.surfaceClicked(QPoint(designer.surface()->width() - 10, designer.surface()->height() - 5));
    ASSERT_EQ(designer.items().size(), 3u);
    // QRect::right() is x + width - 1, hence the + 1. On a surface 600 pixels wide the field's
    // last column is 599.
    EXPECT_EQ(designer.items().back()->geometry().right() + 1, designer.surface()->width());

    // Arrow key nudges the selected field before OK stores it.
    designer.selectItem(designer.items().back(), false);
    designer.handleWidget()->handle().arrowKey(Qt::Key_Up);
    // Taken after the key press, so the saved "top" is compared with the moved position and not
    // with the one the field was placed at.
    const QRect nudged = designer.items().back()->geometry();
    designer.accept();

    const QDomDocument doc = stored();
    const QDomElement tab = doc.documentElement().firstChildElement(QStringLiteral("tab"));
    EXPECT_EQ(tab.attribute(QStringLiteral("caption")), QStringLiteral("Contact Fields"));
    ASSERT_EQ(count(tab, QStringLiteral("edit")), 2);
    const QDomElement vip = tab.firstChildElement(QStringLiteral("edit"));
    EXPECT_EQ(vip.attribute(QStringLiteral("fieldname")), QStringLiteral("VIP"));
    EXPECT_EQ(vip.attribute(QStringLiteral("width")), QStringLiteral("21"));
    // The label is written directly behind its edit element. The walk to the second field relies
    // on that order: VIP, its label, then REGION.
    EXPECT_EQ(vip.nextSiblingElement().tagName(), QStringLiteral("label"));
    EXPECT_EQ(vip.nextSiblingElement().attribute(QStringLiteral("caption")), QStringLiteral("Very important:"));
    const QDomElement region = vip.nextSiblingElement().nextSiblingElement();
    EXPECT_EQ(region.attribute(QStringLiteral("fieldsize")), QStringLiteral("20"));
    EXPECT_EQ(region.attribute(QStringLiteral("top")), QString::number(nudged.y()));
}

// Checks that switching contract tracking on adds a second tab, that a field already placed on
// another tab is left out of it, and that saving and loading again does not add the tab twice.
TEST_P(ContactFormTest, ContractTrackingAddsItsTabWithoutFieldsPlacedElsewhere)
{
    // Tracking is switched on with -1, and one contract value is mapped to a contact field. Both
    // groups have to be set before load(), which decides on the extra tab.
    f->setGroup(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking=-1\r\nMAP_CT_Balance=CONTACTS.Balance"));
    f->setGroup(QStringLiteral("SACFLAYOUT"),
                QStringLiteral("<tablayout><tab caption=\"Contact Fields\"><edit fieldname=\"ConUsed\" fieldtype=\"Number\" top=\"5\" left=\"5\" "
                               "height=\"21\" width=\"100\"/></tab></tablayout>"));
    TCMCustomFormLayout designer(f->data(), f->prompter());
    designer.show();
    ASSERT_TRUE(designer.load());
    ASSERT_EQ(designer.tabBar()->count(), 2);
    EXPECT_EQ(designer.tabBar()->tabText(1), QStringLiteral("Contract Tracking"));
    // The items of the contract tab can be counted only once it is current. Seven pairs of field
    // and label make 14.
    designer.tabBar()->setCurrentIndex(1);
    // Seven pairs: "Units Used" is on the first tab already.
    EXPECT_EQ(designer.items().size(), 14u);
    designer.accept();
    const QDomDocument doc = stored();
    // The contract tab was added behind the stored one, so it is the last tab element. Its "type"
    // attribute tells it apart from an ordinary tab, whatever its caption says.
    const QDomElement contract = doc.documentElement().lastChildElement(QStringLiteral("tab"));
    EXPECT_EQ(contract.attribute(QStringLiteral("type")), QStringLiteral("contract"));
    QStringList fields;
    const QDomNodeList edits = contract.elementsByTagName(QStringLiteral("edit"));
    for (int i = 0; i < edits.size(); ++i)
        fields << edits.at(i).toElement().attribute(QStringLiteral("fieldname"));
    // The field is saved as "Balance", without the "CONTACTS." that precedes it in the mapping.
    EXPECT_TRUE(fields.contains(QStringLiteral("Balance")));
    EXPECT_FALSE(fields.contains(QStringLiteral("ConUsed")));

    // Opened again, no second contract tab.
    TCMCustomFormLayout again(f->data(), f->prompter());
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.tabBar()->count(), 2);
}

// Items without a position stand at 10, 10 in the designer; what it saves
// puts them there in the contact dialog too, on tabs not opened as well.
TEST_P(ContactFormTest, ItemsWithoutAPositionAreSavedWhereTheDesignerShowsThem)
{
    // Three incomplete positions in one layout: none at all, a "top" that is not a number, and a
    // "left" without a "top". Each missing or unreadable coordinate becomes 10 on its own, so the
    // label keeps its 40 and ends up at 40, 10.
    f->setGroup(QStringLiteral("SACFLAYOUT"),
                QStringLiteral("<tablayout><tab caption=\"First\"><edit fieldname=\"REGION\" fieldtype=\"Character\"/></tab>"
                               "<tab caption=\"Second\"><edit fieldname=\"VIP\" fieldtype=\"YesNo\" top=\"x\"/>"
                               "<label caption=\"Note\" left=\"40\"/></tab></tablayout>"));
    TCMCustomFormLayout designer(f->data(), f->prompter());
    designer.show();
    ASSERT_TRUE(designer.load());
    ASSERT_EQ(designer.items().size(), 1u);
    // Size has defaults too: 100 by 21 for a Character field without width and height.
    EXPECT_EQ(designer.items().front()->geometry(), QRect(10, 10, 100, 21));
    designer.accept(); // the second tab was never opened

    // Read with the contact dialog's parser and not with the designer, as agreement between the
    // two is what is being tested.
    const QList<kv::client::ContactLayoutPage> pages = kv::client::parseContactLayout(f->data().Settings().GetSettingGroupText(QStringLiteral("SACFLAYOUT")));
    ASSERT_EQ(pages.size(), 2);
    ASSERT_EQ(pages.at(0).items.size(), 1);
    EXPECT_EQ(pages.at(0).items.at(0).geometry, QRect(10, 10, 100, 21));
    ASSERT_EQ(pages.at(1).items.size(), 2);
    // Just the corner is compared for the YesNo item. The label after it is compared with its
    // size.
    EXPECT_EQ(pages.at(1).items.at(0).geometry.topLeft(), QPoint(10, 10));
    EXPECT_EQ(pages.at(1).items.at(1).geometry, QRect(40, 10, 100, 21));
    // The client could also arrive at 10 by a default of its own, so the XML is checked as well:
    // the unreadable "x" has been replaced by a written 10.
    const QDomElement vip = stored().documentElement().lastChildElement(QStringLiteral("tab")).firstChildElement(QStringLiteral("edit"));
    EXPECT_EQ(vip.attribute(QStringLiteral("top")), QStringLiteral("10"));
}

// Stored layouts spell the position names in any case ("Height", "TOP"):
// the designer shows each item where the contact dialog puts it, saves it
// with every name once, and a moved item is written in lower case with the
// old spelling gone.
TEST_P(ContactFormTest, PositionNamesInAnyCaseAreReadAsTheContactDialogReadsThem)
{
    // One spelling of the four position attributes. The name goes into the failure trace, the
    // position text into the layout.
    struct Case {
        const char *name;
        const char *position;
    };
    const Case cases[] = {
        {"lower case", R"(top="12" left="7" width="140" height="30")"},
        {"capitalised", R"(Top="12" Left="7" Width="140" Height="30")"},
        {"upper case", R"(TOP="12" LEFT="7" WIDTH="140" HEIGHT="30")"},
        {"mixed", R"(tOp="12" left="7" WiDtH="140" Height="30")"},
        {"only the height capitalised", R"(top="12" left="7" width="140" Height="30")"},
    };
    // QRect takes x before y, so left 7 comes before top 12.
    const QRect expected(7, 12, 140, 30);
    const QStringList names{QStringLiteral("top"), QStringLiteral("left"), QStringLiteral("width"), QStringLiteral("height")};
    // Lists each attribute whose name matches in any case, as name=value. XML names are case
    // sensitive, so an element can hold Height="30" and height="21" side by side, and this would
    // then return two entries. A list of size one proves there is no such double.
    auto spellings = [](const QDomElement &e, const QString &name) {
        QStringList found;
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i)
            if (attributes.item(i).toAttr().name().compare(name, Qt::CaseInsensitive) == 0)
                found << attributes.item(i).toAttr().name() + QLatin1Char('=') + attributes.item(i).toAttr().value();
        return found;
    };
    // Position of the first item on the first page as the contact dialog reads it. With no page or
    // no item it returns an empty rectangle, so the comparison fails instead of the access going
    // out of range.
    auto clientGeometry = [this]() -> QRect {
        const auto pages = kv::client::parseContactLayout(f->data().Settings().GetSettingGroupText(QStringLiteral("SACFLAYOUT")));
        if (pages.isEmpty() || pages.at(0).items.isEmpty())
            return {};
        return pages.at(0).items.at(0).geometry;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString layout = QStringLiteral("<tablayout><tab caption=\"Contact Fields\"><edit fieldname=\"REGION\" fieldtype=\"Character\" "
                                              "fieldsize=\"20\" %1/></tab></tablayout>")
                                   .arg(QString::fromLatin1(c.position));
        f->setGroup(QStringLiteral("SACFLAYOUT"), layout);
        // The same group is rewritten in each round. Reloading makes clientGeometry(), which reads
        // through the settings object, see this round's layout.
        f->data().Settings().ReloadGroup(QStringLiteral("SACFLAYOUT"));
        EXPECT_EQ(clientGeometry(), expected) << "the contact dialog";
        {
            // Lives in its own block so that it is gone before the result is read and before the
            // second designer opens.
            TCMCustomFormLayout designer(f->data(), f->prompter());
            designer.resize(640, 440);
            designer.show();
            ASSERT_TRUE(designer.load());
            ASSERT_EQ(designer.items().size(), 1u);
            EXPECT_EQ(designer.items().front()->geometry(), expected) << "the designer";
            designer.accept();
        }
        // First half of the round: saving without touching the item must leave each name exactly
        // once and the geometry as it was.
        const QDomElement saved = stored().documentElement().firstChildElement(QStringLiteral("tab")).firstChildElement(QStringLiteral("edit"));
        for (const QString &name : names)
            EXPECT_EQ(spellings(saved, name).size(), 1) << name.toStdString() << ": " << spellings(saved, name).join(u' ').toStdString();
        EXPECT_EQ(clientGeometry(), expected) << "saved unchanged";

        // Moved one pixel to the right: stored as "left" alone.
        {
            TCMCustomFormLayout designer(f->data(), f->prompter());
            designer.resize(640, 440);
            designer.show();
            ASSERT_TRUE(designer.load());
            ASSERT_EQ(designer.items().size(), 1u);
            designer.selectItem(designer.items().front(), false);
            designer.handleWidget()->handle().arrowKey(Qt::Key_Right);
            // The arrow key moves the item by one pixel: 7, 12 becomes 8, 12 with the size
            // unchanged.
            EXPECT_EQ(designer.items().front()->geometry(), expected.translated(1, 0));
            designer.accept();
        }
        const QDomElement moved = stored().documentElement().firstChildElement(QStringLiteral("tab")).firstChildElement(QStringLiteral("edit"));
        // Compares spelling and value together: the only entry for each name has to be the lower
        // case one. "Left=7" has to end up as "left=8", while top, width and height keep 12, 140
        // and 30 under lower case names.
        for (const QString &name : names)
            EXPECT_EQ(spellings(moved, name), QStringList{name + QLatin1Char('=') + QString::number(name == QLatin1String("top")     ? 12
                                                                                                     : name == QLatin1String("left")  ? 8
                                                                                                     : name == QLatin1String("width") ? 140
                                                                                                                                      : 30)});
        EXPECT_EQ(clientGeometry(), expected.translated(1, 0)) << "moved";
    }
}

// A tab element without a caption makes load() return false, after the reason has been given
// through the prompter.
TEST_P(ContactFormTest, ATabWithoutCaptionStopsTheDesigner)
{
    f->setGroup(QStringLiteral("SACFLAYOUT"), QStringLiteral("<tablayout><tab/></tablayout>"));
    TCMCustomFormLayout designer(f->data(), f->prompter());
    EXPECT_FALSE(designer.load());
    EXPECT_EQ(f->prompter().texts().last(), QStringLiteral("Tab caption can not be blank."));
}

// Only the link from menu button to designer is tested. The callback replaces the real designer
// with a counter, so no window opens that would wait for input.
TEST_P(ContactFormTest, TheStandAloneMenuOpensTheFormDesigner)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    // The pages have to be registered before show() can find the menu by its name.
    kv::config::registerCMPages(f->registry());
    auto *menu = f->show<kv::config::TCMLinkMenu>(kv::config::pages::cmLinkMenu());
    ASSERT_NE(menu, nullptr);
    int opened = 0;
    menu->setFormDesigner([&](kv::config::TKelvaroData &, kv::prompt::Prompter &) { ++opened; });
    menu->trigger(QStringLiteral("RzBitBtn3"));
    EXPECT_EQ(opened, 1);
}

// Tests the field choice by itself, without a designer around it: which rows it offers, how placed
// fields are taken out, and what choosing one fills in.
TEST_P(ContactFormTest, TheFieldChoiceListsTheCustomFieldsNotYetPlaced)
{
    auto &db = *f->database();
    // The table is emptied first so that the row counts below depend on these three inserts alone.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM CONFLDS")).ok());
    // Prompts use at most 8 characters of the name: CONTACTS_ID gives "Prompt of CONTACTS", while
    // REGION is shorter and stays whole.
    for (const char *name : {"CONTACTS_ID", "SHOESIZE", "REGION"})
        ASSERT_TRUE(db.insert(QStringLiteral("CONFLDS"), QStringLiteral("CONFLDS_ID"),
                              {{QStringLiteral("FIELD_NAME"), QString::fromLatin1(name)},
                               {QStringLiteral("PROMPT"), QStringLiteral("Prompt of ") + QString::fromLatin1(name).left(8)},
                               {QStringLiteral("FIELD_TYPE"), QStringLiteral("String")},
                               {QStringLiteral("FIELD_SIZE"), 12}})
                        .ok());
    kv::config::TCMCustomFieldLayoutAddEdit choose(f->data());
    ASSERT_EQ(choose.fields()->rowCount(), 2) << "the key column is not offered";
    EXPECT_TRUE(choose.ContactField().isEmpty());
    // Given in lower case while the row holds SHOESIZE, so the match has to ignore case.
    choose.RemoveField(QStringLiteral("shoesize"));
    ASSERT_EQ(choose.fields()->rowCount(), 1);
    // Choosing an existing field selects it and takes its row's values.
    choose.setContactField(QStringLiteral("region"));
    // Returned in the spelling of the table row, not in that of the caller. The size, stored as
    // the number 12, comes back as text.
    EXPECT_EQ(choose.ContactField(), QStringLiteral("REGION"));
    EXPECT_EQ(choose.FieldType(), QStringLiteral("String"));
    EXPECT_EQ(choose.FieldSize(), QStringLiteral("12"));
    EXPECT_EQ(choose.FieldCaption(), QStringLiteral("Prompt of REGION"));
}

// Runs each TEST_P of this fixture twice, once on SQLite and once on PostgreSQL, with the engine's
// name as part of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, ContactFormTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
