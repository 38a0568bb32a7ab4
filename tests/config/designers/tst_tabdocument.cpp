/*
 * Checks the editing of an inquiry tab layout kept as XML: loading it, adding, moving and removing
 * tabs, placing items on custom tabs, and writing it back. The tab list and the DOM have to change
 * together, so tests compare captions and flags with the elements underneath. Elements handed out
 * by the document are live handles on its nodes, and attributes set on them later appear in
 * ToXml(). The last test feeds the written text to the client's TabLayout to show that both sides
 * read the same format.
 */
#include <designers/tabdocument.h>
#include <inquiry/window/tablayout.h>

#include <QFile>

#include <gtest/gtest.h>

using kv::config::InquiryTabDocument;
using kv::config::TabFeatures;

namespace {

// A file that cannot be opened fails the test but does not stop it: the text is then empty, and an
// empty text loads as the default layout.
QString fixture(const char *name)
{
    QFile file(QStringLiteral(KV_DESIGNER_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

TabFeatures allOn()
{
    return TabFeatures{true, true, true, true, true};
}

QStringList captions(const InquiryTabDocument &doc)
{
    QStringList out;
    for (const auto &t : doc.tabs())
        out << t.caption;
    return out;
}

// Gives one entry per child element, an empty one where the attribute is missing, so the size of
// the list also serves as a count of the children.
QStringList elementNames(const QDomElement &parent, const char *attribute)
{
    QStringList out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out << e.attribute(QLatin1String(attribute));
    return out;
}

// The client's reading of a stored layout, every tab kind switched on.
std::vector<kv::inquiry::TabItem> clientTabs(const QString &text, kv::inquiry::TabLayout &layout)
{
    // The layout belongs to the caller, who can ask it after the build whether it fell back to its
    // built-in tabs.
    layout.Load(text);
    kv::inquiry::TabContext context;
    context.viewHasMappings = [](int) { return true; };
    context.userInqFields = true;
    context.inquiryUserTabCaption = QStringLiteral("Customer Status");
    return layout.Build(context);
}

} // namespace

// Seven tabs remain when all five features are off, and twelve when all are on. A text of blanks
// counts as empty, just like a null string.
TEST(TabDocument, EmptyGroupGivesTheDefaultLessSwitchedOffFeatures)
{
    InquiryTabDocument doc;
    ASSERT_TRUE(doc.Load(QString(), TabFeatures{}).ok());
    EXPECT_EQ(captions(doc), (QStringList{"View 1", "View 2", "View 3", "Customer Status", "Links", "Time Logs", "History"}));
    EXPECT_EQ(doc.tabFlags(), 1 | 2 | 4 | 16384 | 512 | 1024 | 8192);
    // Tabs of switched-off features are missing from the written XML too, not just from the list.
    // The taborder attribute still names rma, so it does not follow the tabs that are present.
    const QString saved = doc.ToXml();
    EXPECT_FALSE(saved.contains(QLatin1String("system:rma")));
    EXPECT_FALSE(saved.contains(QLatin1String("system:billing")));
    // The general element stays as loaded.
    EXPECT_TRUE(saved.contains(QLatin1String("taborder=\"view1,view2,view3,intake,links,timelog,rma,contract,history,statuspub,tasks\"")));

    InquiryTabDocument all;
    ASSERT_TRUE(all.Load(QStringLiteral("  "), allOn()).ok());
    EXPECT_EQ(all.tabs().size(), 12u);
    EXPECT_EQ(all.tabFlags(), InquiryTabDocument::kAllStandardFlags);
}

TEST(TabDocument, UnreadableXmlFailsWithTheParsersPosition)
{
    InquiryTabDocument doc;
    // The line break puts the unclosed tag on the second line, which is the position the error
    // text has to mention.
    const auto loaded = doc.Load(QStringLiteral("<qnkv-inquiry-tab-config><tabs>\n<tab name=\"x\"</tabs>"), allOn());
    ASSERT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.error().contains(QLatin1String("line 2"))) << loaded.error().toStdString();
}

TEST(TabDocument, CustomTabCaptionsAndNames)
{
    InquiryTabDocument doc;
    ASSERT_TRUE(doc.Load(QString(), allOn()).ok());
    // A caption of nothing but blanks is refused and adds no tab, so the next one gets index 12,
    // right behind the twelve defaults.
    EXPECT_EQ(doc.AddCustomTab(QStringLiteral("   "), QDateTime::currentDateTime()), -1);
    const int index = doc.AddCustomTab(QStringLiteral("  Parts "), QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7)));
    ASSERT_EQ(index, 12);
    const auto &tab = doc.tabs().at(size_t(index));
    EXPECT_TRUE(tab.custom);
    // Custom tabs have no bit in tabFlags().
    EXPECT_EQ(tab.flag, 0);
    // The name is made from the time passed in, two digits each for year, month, day, hour, minute
    // and second: 18 December 2026, 09:05:07 gives 261218090507. Passing the time keeps the name
    // predictable.
    EXPECT_EQ(tab.element.attribute(QStringLiteral("name")), QStringLiteral("custom_261218090507"));
    EXPECT_EQ(tab.element.attribute(QStringLiteral("type")), QStringLiteral("custom"));
    // Trimming serves only the test for blankness; the caption is stored with its outer blanks.
    EXPECT_EQ(tab.element.attribute(QStringLiteral("caption")), QStringLiteral("  Parts "));
    EXPECT_FALSE(doc.SetCaption(index, QStringLiteral(" ")));
    EXPECT_TRUE(doc.SetCaption(index, QStringLiteral("Spares")));
    EXPECT_EQ(doc.tabs().at(size_t(index)).element.attribute(QStringLiteral("caption")), QStringLiteral("Spares"));
}

TEST(TabDocument, RemovingAndAddingAStandardTabWritesNoCaption)
{
    InquiryTabDocument doc;
    ASSERT_TRUE(doc.Load(QString(), allOn()).ok());
    int rma = -1;
    // The tab is looked up by its flag, so the test does not depend on where the default layout
    // puts it.
    for (size_t i = 0; i < doc.tabs().size(); ++i)
        if (doc.tabs()[i].flag == 2048)
            rma = int(i);
    ASSERT_GE(rma, 0);
    ASSERT_TRUE(doc.RemoveTab(rma));
    EXPECT_EQ(doc.tabFlags() & 2048, 0);
    const int again = doc.AddSystemTab(QStringLiteral("rma"));
    ASSERT_GE(again, 0);
    EXPECT_EQ(doc.tabs().at(size_t(again)).caption, QStringLiteral("RMA"));
    // The caption RMA is supplied for the list and not written, so the element stays like one that
    // was never renamed.
    EXPECT_FALSE(doc.tabs().at(size_t(again)).element.hasAttribute(QStringLiteral("caption")));
    EXPECT_EQ(doc.tabFlags(), InquiryTabDocument::kAllStandardFlags);
    // The view tabs were not removed, and a standard tab that is still present cannot be added a
    // second time.
    EXPECT_EQ(doc.AddSystemTab(QStringLiteral("view:1")), -1);
}

// A layout keeps at least one tab. RemoveTab enforces this itself, so a caller that skips
// MayRemoveTab is refused as well.
TEST(TabDocument, TheLastTabCannotBeRemoved)
{
    InquiryTabDocument doc;
    ASSERT_TRUE(doc.Load(QStringLiteral("<qnkv-inquiry-tab-config><tabs><tab name=\"links\" type=\"system:links\"/></tabs></qnkv-inquiry-tab-config>"), allOn()).ok());
    EXPECT_FALSE(doc.MayRemoveTab());
    EXPECT_FALSE(doc.RemoveTab(0));
}

TEST(TabDocument, MovingTabsReordersTheElements)
{
    InquiryTabDocument doc;
    ASSERT_TRUE(doc.Load(QString(), TabFeatures{}).ok());
    // This element refers to the node inside the document, so reading it again after each move
    // shows the new order.
    QDomElement tabs = doc.document().documentElement().firstChildElement(QStringLiteral("tabs"));
    ASSERT_TRUE(doc.MoveTab(1, 0).ok());
    EXPECT_EQ(elementNames(tabs, "name").mid(0, 3), (QStringList{"view2", "view1", "view3"}));
    // The second argument is the index the tab has after the move; the last valid one is size - 1,
    // and 99 is an error.
    ASSERT_TRUE(doc.MoveTab(0, int(doc.tabs().size()) - 1).ok());
    EXPECT_EQ(elementNames(tabs, "name").last(), QStringLiteral("view2"));
    EXPECT_EQ(captions(doc).last(), QStringLiteral("View 2"));
    EXPECT_FALSE(doc.MoveTab(0, 99).ok());
}

TEST(TabDocument, ItemsAndPositions)
{
    InquiryTabDocument doc;
    ASSERT_TRUE(doc.Load(QString(), TabFeatures{}).ok());
    const int tab = doc.AddCustomTab(QStringLiteral("Parts"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(doc.AppendItem(0, QStringLiteral("edit")).isNull()); // not a custom tab
    // Items go on custom tabs only, and an unsupported kind gives a null element there too.
    EXPECT_TRUE(doc.AppendItem(tab, QStringLiteral("script")).isNull());
    QDomElement field = doc.AppendItem(tab, QStringLiteral("edit"));
    QDomElement button = doc.AppendItem(tab, QStringLiteral("button"));
    QDomElement label = doc.InsertItemAfter(field, QStringLiteral("label"));
    // The attribute name does not matter here, since only the number of children is compared.
    EXPECT_EQ(elementNames(doc.tabs().at(size_t(tab)).element, "x").size(), 3);
    EXPECT_EQ(field.nextSiblingElement().tagName(), QStringLiteral("label"));
    EXPECT_EQ(label.nextSiblingElement(), button);

    bool ok = false;
    EXPECT_EQ(InquiryTabDocument::ItemBounds(field, &ok), QRect(10, 10, 100, 21));
    EXPECT_TRUE(ok);
    field.setAttribute(QStringLiteral("left"), QStringLiteral("abc"));
    field.setAttribute(QStringLiteral("top"), QStringLiteral("33"));
    // Each value falls back on its own: the unreadable left becomes the default 10 while top is
    // still read as 33. The flag reports that at least one value was replaced.
    EXPECT_EQ(InquiryTabDocument::ItemBounds(field, &ok), QRect(10, 33, 100, 21));
    EXPECT_FALSE(ok);
    InquiryTabDocument::StoreItemBounds(field, QRect(17, 23, 130, 21));
    EXPECT_EQ(field.attribute(QStringLiteral("left")), QStringLiteral("17"));
    EXPECT_EQ(InquiryTabDocument::ItemBounds(field), QRect(17, 23, 130, 21));
    field.setAttribute(QStringLiteral("fieldname"), QStringLiteral("Inquiry.SERIALNO"));
    // The table prefix is cut off and one blank is put in front.
    EXPECT_EQ(InquiryTabDocument::FieldPanelText(field), QStringLiteral(" SERIALNO"));
    InquiryTabDocument::RemoveItem(button);
    EXPECT_TRUE(label.nextSiblingElement().isNull());
}

TEST(TabDocument, StoredLayoutRoundTripsThroughTheDesignerUnchanged)
{
    const QString stored = fixture("customtab.xml");
    InquiryTabDocument first;
    ASSERT_TRUE(first.Load(stored, allOn()).ok());
    // A tab type the designer does not know is listed with its type between question marks, and
    // the comparison below shows that its element is kept.
    EXPECT_EQ(captions(first), (QStringList{"View 1", " Service & Parts ", "Customer Status", "Links", "History", "??system:gadgets??"}));
    const QString written = first.ToXml();
    InquiryTabDocument second;
    ASSERT_TRUE(second.Load(written, allOn()).ok());
    EXPECT_EQ(second.ToXml(), written);

    // Every attribute of the custom tab's items survives.
    QDomDocument a;
    QDomDocument b;
    ASSERT_TRUE(a.setContent(stored));
    ASSERT_TRUE(b.setContent(written));
    // Both texts are parsed and written again with the same indent, so differences in layout
    // between the stored and the written file do not count.
    EXPECT_EQ(a.toString(1), b.toString(1));
}

TEST(TabDocument, TheClientReadsWhatTheDesignerWrites)
{
    InquiryTabDocument doc;
    ASSERT_TRUE(doc.Load(fixture("customtab.xml"), allOn()).ok());
    const int tab = doc.AddCustomTab(QStringLiteral("Warranty"), QDateTime(QDate(2026, 12, 18), QTime(12, 0, 0)));
    QDomElement field = doc.AppendItem(tab, QStringLiteral("edit"));
    field.setAttribute(QStringLiteral("fieldsource"), QStringLiteral("0"));
    field.setAttribute(QStringLiteral("fieldname"), QStringLiteral("Inquiry.WARRANTY"));
    InquiryTabDocument::StoreItemBounds(field, QRect(96, 12, 120, 21));
    QDomElement launch = doc.AppendItem(tab, QStringLiteral("button"));
    launch.setAttribute(QStringLiteral("caption"), QStringLiteral("Terms"));
    launch.setAttribute(QStringLiteral("type"), QStringLiteral("launch"));
    launch.setAttribute(QStringLiteral("filename"), QStringLiteral("terms.txt"));
    // The new tab sat behind the six stored ones. Moving it to the front shifts the others by one,
    // which is why the stored custom tab is expected at index 2 below.
    ASSERT_TRUE(doc.MoveTab(tab, 0).ok());

    kv::inquiry::TabLayout layout;
    const auto items = clientTabs(doc.ToXml(), layout);
    // The built-in tabs would mean that the client had rejected the text, and the checks that
    // follow would say nothing about the designer's output.
    ASSERT_FALSE(layout.usedBuiltIn());
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items.at(0).kind, QStringLiteral("custom"));
    EXPECT_EQ(items.at(0).caption, QStringLiteral("Warranty"));
    EXPECT_EQ(items.at(0).name, QStringLiteral("custom_261218120000"));
    EXPECT_EQ(items.at(2).caption, QStringLiteral(" Service & Parts "));
    // The client's element carries the items as the designer placed them.
    const QDomElement clientField = items.at(0).element.firstChildElement(QStringLiteral("edit"));
    EXPECT_EQ(clientField.attribute(QStringLiteral("fieldname")), QStringLiteral("Inquiry.WARRANTY"));
    EXPECT_EQ(InquiryTabDocument::ItemBounds(clientField), QRect(96, 12, 120, 21));
    EXPECT_EQ(items.at(0).element.firstChildElement(QStringLiteral("button")).attribute(QStringLiteral("filename")), QStringLiteral("terms.txt"));
}
