/*
 * Drives the inquiry tab designer and checks what it leaves in the INQUIRYTABS settings group. A
 * dialog loads the group or falls back to default tabs, the test adds, drags, moves or removes
 * tabs and items, and SaveClick() or reject() ends the session. The stored text is then read by
 * the client's TabLayout or by InquiryTabDocument, the model the dialog edits. The rule behind
 * several tests is that the row of tabs and the document keep the same order, so that an index in
 * one is valid in the other. Questions and input dialogs are replaced by callbacks and queued
 * prompter answers, set before the call that needs them.
 */
#include <configfixture.h>

#include <config/cmpages/cmpages.h>
#include <config/cmpages/linkpages.h>
#include <config/core/pagenames.h>
#include <config/designerswidgets/stretchhandlewidget.h>
#include <config/designerswidgets/tabdesigner.h>
#include <inquiry/window/tablayout.h>
#include <settings/kelvarosettings.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using kv::config::InquiryTabDocument;
using kv::config::TInquiryTabDesignerDlg;

namespace {

// Adds nothing to the shared fixture; it gives these tests their own suite name and engine
// parameter.
class TabDesignerTest : public kvtest::config::ConfigTest {};

// Delivers one mouse event directly and returns once it has been handled. "button" is the one that
// caused the event and "buttons" are those held afterwards: a move while dragging has NoButton and
// LeftButton, a release has LeftButton and NoButton.
void send(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

QString storedLayout(kvtest::config::ConfigFolders &f)
{
    // What the next reader finds in the database, not what memory holds.
    f.data().Settings().ReloadGroup(QStringLiteral("INQUIRYTABS"));
    return f.data().Settings().GetSettingGroupText(QStringLiteral("INQUIRYTABS"));
}

} // namespace

// Goes the whole way: a new custom tab with a field, its label and a button, a cancelled item, a
// drag, the save, the client's view of the result and a second designer. The item counts build on
// each other, so steps cannot be reordered freely.
TEST_P(TabDesignerTest, DesignsACustomTabThatTheClientReads)
{
    auto &prompter = f->prompter();
    TInquiryTabDesignerDlg dialog(f->data().Settings(), prompter);
    dialog.resize(720, 480);
    dialog.show();
    ASSERT_TRUE(dialog.load());
    // Empty group: the default tabs less the switched-off features.
    EXPECT_EQ(dialog.tabBar()->count(), 7);
    // Items can be added to custom tabs only. The action is off here and comes on once the new tab
    // is current.
    EXPECT_FALSE(dialog.action(QStringLiteral("tbAddItem"))->isEnabled());

    // Answers the question for the kind of tab; 0 gives a custom one. The caption is asked through
    // the prompter, so its answer is queued before NewTabClick().
    dialog.askTabType = [](int) { return 0; };
    prompter.answerText(QStringLiteral("Service"));
    dialog.NewTabClick();
    ASSERT_EQ(dialog.tabBar()->count(), 8);
    // The new tab is added at the end, index 7 of 8, and becomes current, so the items below go
    // onto it.
    EXPECT_EQ(dialog.tabBar()->currentIndex(), 7);
    EXPECT_TRUE(dialog.action(QStringLiteral("tbAddItem"))->isEnabled());

    // A field with its caption, then a launch button.
    dialog.askItemType = [] { return 1; };
    // Stands in for the field editor. QDomElement is a handle to a shared node, so attributes set
    // on the copy received here reach the designer's element. A caption written through the
    // pointer becomes a label of its own, and returning true keeps the item.
    dialog.editField = [](QDomElement e, bool isNew, QString *caption) {
        EXPECT_TRUE(isNew);
        e.setAttribute(QStringLiteral("fieldsource"), QStringLiteral("0"));
        e.setAttribute(QStringLiteral("fieldname"), QStringLiteral("Inquiry.SERIALNO"));
        e.setAttribute(QStringLiteral("canedit"), QStringLiteral("-1"));
        e.setAttribute(QStringLiteral("validator"), QStringLiteral("string"));
        *caption = QStringLiteral("Serial no.");
        return true;
    };
    ASSERT_TRUE(dialog.AddScreenItem(120, 40));
    // The edit and its label count as two items and are selected together.
    ASSERT_EQ(dialog.items().size(), 2u);
    EXPECT_EQ(dialog.handleWidget()->handle().ChildCount(), 2);
    dialog.askItemType = [] { return 3; };
    dialog.editButton = [](QDomElement e, bool isNew) {
        e.setAttribute(QStringLiteral("caption"), QStringLiteral("Manual"));
        e.setAttribute(QStringLiteral("type"), QStringLiteral("launch"));
        e.setAttribute(QStringLiteral("filename"), QStringLiteral("manual.pdf"));
        // True for a new button, so the item is kept, and the call would count as cancelled if the
        // designer did not report it as new.
        return isNew;
    };
    ASSERT_TRUE(dialog.AddScreenItem(2000, 2000)); // fitted inside the surface
    ASSERT_EQ(dialog.items().size(), 3u);
    const QRect button = dialog.items().back()->geometry();
    // The button is taken as 100 by 21. On a surface 700 pixels wide its x can be 600 at most,
    // although 2000 was asked for.
    EXPECT_LE(button.x() + 100, dialog.surface()->width());
    EXPECT_LE(button.y() + 21, dialog.surface()->height());

    // A cancelled field leaves nothing behind.
    dialog.askItemType = [] { return 2; };
    // Returning false is the cancel. The element made for the item has to go again, which the
    // check for a memo in the saved tab confirms.
    dialog.editField = [](QDomElement, bool, QString *) { return false; };
    EXPECT_FALSE(dialog.AddScreenItem(10, 200));
    EXPECT_EQ(dialog.items().size(), 3u);

    // The field dragged with the mouse on the selection handle.
    auto *field = *std::find_if(dialog.items().begin(), dialog.items().end(),
                                [](auto *item) { return item->element().tagName() == QLatin1String("edit"); });
    // Selecting puts the handle on the field. The mouse events are sent to the handle, not to the
    // field, and the handle moves what is selected.
    dialog.selectItem(field, false);
    auto *handle = dialog.handleWidget();
    const QRect before = field->geometry();
    const QPoint grab(20, 10);
    send(handle, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    send(handle, QEvent::MouseMove, grab + QPoint(30, 50), Qt::NoButton, Qt::LeftButton);
    send(handle, QEvent::MouseButtonRelease, grab + QPoint(30, 50), Qt::LeftButton, Qt::NoButton);
    // The field moves 2 pixels less than the mouse in each direction: 30, 50 becomes 28, 48, so a
    // field at 120, 40 would land on 148, 88. The saved bounds are compared with the same offset.
    EXPECT_EQ(field->geometry().topLeft(), before.topLeft() + QPoint(30 - 2, 50 - 2));

    dialog.SaveClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const QString stored = storedLayout(*f);
    // The client's own reader. It falls back to built-in tabs when it cannot use the stored text,
    // so usedBuiltIn() is checked before anything found in the layout counts as proof.
    kv::inquiry::TabLayout layout;
    layout.Load(stored);
    ASSERT_FALSE(layout.usedBuiltIn()) << stored.toStdString();
    kv::inquiry::TabContext context;
    const auto tabs = layout.Build(context);
    const auto custom = std::find_if(tabs.begin(), tabs.end(), [](const auto &t) { return t.kind == QLatin1String("custom"); });
    ASSERT_NE(custom, tabs.end());
    EXPECT_EQ(custom->caption, QStringLiteral("Service"));
    const QDomElement edit = custom->element.firstChildElement(QStringLiteral("edit"));
    EXPECT_EQ(edit.attribute(QStringLiteral("fieldname")), QStringLiteral("Inquiry.SERIALNO"));
    EXPECT_EQ(InquiryTabDocument::ItemBounds(edit).topLeft(), before.topLeft() + QPoint(28, 48));
    // The label follows its edit directly in the XML.
    EXPECT_EQ(edit.nextSiblingElement().tagName(), QStringLiteral("label"));
    EXPECT_EQ(edit.nextSiblingElement().attribute(QStringLiteral("caption")), QStringLiteral("Serial no."));
    EXPECT_EQ(custom->element.firstChildElement(QStringLiteral("button")).attribute(QStringLiteral("filename")), QStringLiteral("manual.pdf"));
    EXPECT_TRUE(custom->element.firstChildElement(QStringLiteral("memo")).isNull());

    // Opened again, the designer shows what was saved.
    TInquiryTabDesignerDlg again(f->data().Settings(), prompter);
    again.show();
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.tabBar()->count(), 8);
    // items() belongs to the current tab, so the custom tab has to be chosen before counting.
    again.tabBar()->setCurrentIndex(7);
    EXPECT_EQ(again.items().size(), 3u);
    const auto shown = std::find_if(again.items().begin(), again.items().end(),
                                    [](auto *item) { return item->element().tagName() == QLatin1String("edit"); });
    ASSERT_NE(shown, again.items().end());
    // The designer shows the field name without "Inquiry." and with a blank in front.
    EXPECT_EQ((*shown)->text(), QStringLiteral(" SERIALNO"));
}

// Changes order and number of tabs, then cancels. The stored layout has to keep both the removed
// tab and the old order.
TEST_P(TabDesignerTest, MovingAndRemovingTabsAndCancel)
{
    auto &prompter = f->prompter();
    // The defaults are written out here so that there is a stored text to compare with after the
    // cancel.
    f->setGroup(QStringLiteral("INQUIRYTABS"), InquiryTabDocument::DefaultDocumentText());
    TInquiryTabDesignerDlg dialog(f->data().Settings(), prompter);
    dialog.show();
    ASSERT_TRUE(dialog.load());
    // The second tab goes to the front. Caption and element are both checked, since the row and
    // the document have to move together.
    dialog.MoveTab(1, 0);
    EXPECT_EQ(dialog.tabBar()->tabText(0), QStringLiteral("View 2"));
    EXPECT_EQ(dialog.document().tabs().front().element.attribute(QStringLiteral("name")), QStringLiteral("view2"));
    dialog.tabBar()->setCurrentIndex(0);
    // Removing a standard tab asks first. With Yes queued, "View 2", now at index 0, is removed
    // and 6 tabs remain.
    prompter.answer(kv::prompt::Answer::Yes);
    dialog.RemoveTabClick();
    EXPECT_EQ(dialog.tabBar()->count(), 6);
    EXPECT_TRUE(prompter.texts().last().startsWith(QStringLiteral("The standard tab you selected is about to be removed")));
    // Cancel answered No keeps the dialog; Yes leaves the store as it was.
    prompter.answer(kv::prompt::Answer::No);
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    prompter.answer(kv::prompt::Answer::Yes);
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    // view2 was removed in the dialog but is still in the store.
    EXPECT_TRUE(storedLayout(*f).contains(QLatin1String("view2")));
    InquiryTabDocument stored;
    ASSERT_TRUE(stored.Load(storedLayout(*f), kv::config::TabFeatures{}).ok());
    EXPECT_EQ(stored.tabs().front().caption, QStringLiteral("View 1"));
}

// Here the order is changed by dragging in the tab bar itself, not by MoveTab(), and the document
// has to follow.
TEST_P(TabDesignerTest, ATabDraggedAlongTheRowMovesItsElement)
{
    f->setGroup(QStringLiteral("INQUIRYTABS"), InquiryTabDocument::DefaultDocumentText());
    TInquiryTabDesignerDlg dialog(f->data().Settings(), f->prompter());
    // Wide enough for the first three tabs to lie side by side, as the drag uses their rectangles.
    dialog.resize(900, 480);
    dialog.show();
    // The mouse positions come from tabRect(), so the window has to be on screen before they are
    // taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(dialog.load());
    QTabBar *row = dialog.tabBar();
    ASSERT_GE(row->count(), 3);
    const QString first = row->tabText(0), second = row->tabText(1), third = row->tabText(2);
    const QString firstName = dialog.document().tabs().at(0).element.attribute(QStringLiteral("name"));

    // The first tab is pressed and dragged by the mouse past the middle of the third.
    const QPoint from = row->tabRect(0).center();
    // 4 pixels past the middle of the third tab, so that the dragged tab changes places with it as
    // well as with the second.
    const QPoint to(row->tabRect(2).center().x() + 4, from.y());
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, from);
    // Moves in steps of 5 pixels, as a hand would, and not in one jump. The loop can stop up to 4
    // pixels short: from 30 to 252 its last step is 250, and the extra move after it covers the
    // rest.
    for (int x = from.x() + 5; x <= to.x(); x += 5)
        QTest::mouseMove(row, QPoint(x, from.y()));
    QTest::mouseMove(row, to);
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, to);
    QTest::qWait(400); // the tab slides into its place

    // The first tab has passed both others: first, second, third becomes second, third, first.
    EXPECT_EQ(row->tabText(0), second);
    EXPECT_EQ(row->tabText(1), third);
    EXPECT_EQ(row->tabText(2), first);
    // The document follows the row: tab index and element index stay equal.
    ASSERT_GE(dialog.document().tabs().size(), 3u);
    EXPECT_EQ(dialog.document().tabs().at(2).element.attribute(QStringLiteral("name")), firstName);
    EXPECT_EQ(dialog.document().tabs().at(0).caption, second);
    // Reordering asks nothing and reports nothing.
    EXPECT_TRUE(f->prompter().texts().isEmpty()) << f->prompter().texts().join(u'|').toStdString();

    dialog.SaveClick();
    // Loaded from the store into a fresh document, so the new order is shown to be saved and not
    // just held by the dialog.
    InquiryTabDocument stored;
    ASSERT_TRUE(stored.Load(storedLayout(*f), kv::config::TabFeatures{}).ok());
    EXPECT_EQ(stored.tabs().at(2).element.attribute(QStringLiteral("name")), firstName);
}

// Checks the drawn pixels, not just a flag, because the tint exists only in what the tab bar
// paints.
TEST_P(TabDesignerTest, CustomTabsAreTintedLightBlueInTheRow)
{
    auto &prompter = f->prompter();
    f->setGroup(QStringLiteral("INQUIRYTABS"), InquiryTabDocument::DefaultDocumentText());
    TInquiryTabDesignerDlg dialog(f->data().Settings(), prompter);
    dialog.resize(900, 480);
    dialog.show();
    ASSERT_TRUE(dialog.load());
    dialog.askTabType = [](int) { return 0; };
    prompter.answerText(QStringLiteral("Service"));
    dialog.NewTabClick();
    QTabBar *row = dialog.tabBar();
    const int custom = row->currentIndex();
    ASSERT_EQ(row->tabText(custom), QStringLiteral("Service"));
    // Another tab is current, so both are drawn as plain tabs.
    row->setCurrentIndex(0);
    // Lets pending layout and paint work finish before the picture is taken.
    QApplication::processEvents();
    const QImage image = row->grab().toImage();
    // A point of the tab's face beside its caption.
    auto face = [&](int index) {
        const QRect r = row->tabRect(index);
        // tabRect() is in logical pixels and the image in device pixels. At a ratio of 2 the point
        // 105, 15 is found at 210, 30.
        return image.pixelColor(QPoint(r.left() + 5, r.center().y()) * image.devicePixelRatio());
    };
    const QColor marked = face(custom);
    const QColor plain = face(1);
    // Compared by the distance between blue and red, so no exact shade is required: a light blue
    // of 200, 220, 255 gives 55, a grey close to 0.
    EXPECT_GT(marked.blue() - marked.red(), 30) << marked.name().toStdString();
    EXPECT_LT(std::abs(plain.blue() - plain.red()), 12) << plain.name().toStdString();
    // The tab's data carries the custom mark: true for the new tab, false for a standard one.
    EXPECT_TRUE(row->tabData(custom).toBool());
    EXPECT_FALSE(row->tabData(1).toBool());
    // The caption keeps the default colour.
    EXPECT_FALSE(row->tabTextColor(custom).isValid());
}

// The stored text has no closing tags and cannot be parsed. load() has to return false with a
// message and leave the text as it is, where an empty group would give the default tabs.
TEST_P(TabDesignerTest, UnreadableStoredLayoutIsReportedNotReplaced)
{
    f->setGroup(QStringLiteral("INQUIRYTABS"), QStringLiteral("<qnkv-inquiry-tab-config><tabs>"));
    TInquiryTabDesignerDlg dialog(f->data().Settings(), f->prompter());
    EXPECT_FALSE(dialog.load());
    ASSERT_FALSE(f->prompter().texts().isEmpty());
    EXPECT_TRUE(f->prompter().texts().last().contains(QLatin1String("cannot be read")));
    // Read from the database again and trimmed, so blanks or line breaks around the text do not
    // matter.
    EXPECT_EQ(storedLayout(*f).trimmed(), QStringLiteral("<qnkv-inquiry-tab-config><tabs>"));
}

// Tests only that the button reaches the designer callback, and does so once. The counter stands
// in for the dialog.
TEST_P(TabDesignerTest, TheContactManagerMenuOpensTheDesigner)
{
    kv::config::registerCMPages(f->registry());
    auto *menu = f->show<kv::config::TCMLinkMenu>(kv::config::pages::cmLinkMenu());
    ASSERT_NE(menu, nullptr);
    int opened = 0;
    menu->setTabDesigner([&](kv::config::TKelvaroData &, kv::prompt::Prompter &) { ++opened; });
    menu->trigger(QStringLiteral("RzBitBtn2"));
    EXPECT_EQ(opened, 1);
}

// Runs the suite on both engines, so saving and reloading the layout is checked against each
// database.
INSTANTIATE_TEST_SUITE_P(Engines, TabDesignerTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
