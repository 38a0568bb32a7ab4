// The stored launch-pad and link lists, their editor's rules and the item
// dialog's checks, on SQLite and PostgreSQL.

#include "launchfixture.h"

#include <launch/linklist.h>
#include <launch/linkpropscontroller.h>
#include <launch/listlinkscontroller.h>

#include <db/connection.h>

#include <gtest/gtest.h>

using namespace kv::launchpad;

namespace kvtest {
namespace {

// Pins the reading rules. A line is cut at its first two tabs, so "a\tb\tc\td" gives "a", "b" and
// "c\td"; missing fields are empty and blanks are kept. Both "\r\n" and "\n" end a line. The final
// line end adds no item, but an empty line in the middle yields an empty one, so positions are
// preserved.
TEST(LinkListFormat, ReadTable)
{
    struct Case {
        const char *name;
        QString text;
        QList<LinkItem> items;
    } cases[] = {
        {"empty", QString(), {}},
        {"one line", QStringLiteral("Docs\t/srv/docs\t-r\r\n"), {{QStringLiteral("Docs"), QStringLiteral("/srv/docs"), QStringLiteral("-r")}}},
        {"no parameters field", QStringLiteral("Web\thttp://x"), {{QStringLiteral("Web"), QStringLiteral("http://x"), QString()}}},
        {"description only", QStringLiteral("Lonely\r\n"), {{QStringLiteral("Lonely"), QString(), QString()}}},
        {"blanks kept", QStringLiteral("  My  docs \t /a b/c \t x  y \r\n"),
         {{QStringLiteral("  My  docs "), QStringLiteral(" /a b/c "), QStringLiteral(" x  y ")}}},
        {"extra tabs stay with the parameters", QStringLiteral("a\tb\tc\td\r\n"), {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c\td")}}},
        {"bare line feeds", QStringLiteral("a\tb\tc\nd\te\tf\n"),
         {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")}}},
        {"empty line in the middle", QStringLiteral("a\tb\t\r\n\r\nc\td\t\r\n"),
         {{QStringLiteral("a"), QStringLiteral("b"), {}}, {}, {QStringLiteral("c"), QStringLiteral("d"), {}}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseLinkList(c.text), c.items) << c.name;
}

TEST(LinkListFormat, WriteAndRoundTrip)
{
    // An empty list is written as no text at all, not as a lone line break, which would not mean
    // the same when read back.
    EXPECT_EQ(formatLinkList({}), QString());
    // A line with only a description and a target is written with an empty
    // third field after two tabs.
    const auto read = parseLinkList(QStringLiteral("Web\thttp://x"));
    EXPECT_EQ(formatLinkList(read), QStringLiteral("Web\thttp://x\t\r\n"));
    // The middle item has three empty fields and must survive: it is written as a line holding
    // just two tabs and comes back as an empty item. The others cover blanks at the edges,
    // backslashes, quotes and non-ASCII text.
    const QList<LinkItem> items{{QStringLiteral(" spaced  out "), QStringLiteral("C:\\Program Files\\tool.exe"), QStringLiteral("\"a b\" c")},
                                {QString(), QString(), QString()},
                                {QStringLiteral("Ünïcode"), QStringLiteral("https://example.org/ä"), QString()}};
    EXPECT_EQ(parseLinkList(formatLinkList(items)), items);
    // A tab or line break inside a value cannot split the item.
    const QList<LinkItem> awkward{{QStringLiteral("two\tparts"), QStringLiteral("line\r\nbreak"), QStringLiteral("p\tq")}};
    // Separators inside values are replaced one for one by blanks, so "line\r\nbreak" returns with
    // two of them. Such an item remains a single item, but its text does not come back unchanged.
    const QList<LinkItem> back = parseLinkList(formatLinkList(awkward));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].description, QStringLiteral("two parts"));
    EXPECT_EQ(back[0].target, QStringLiteral("line  break"));
    EXPECT_EQ(back[0].parameters, QStringLiteral("p q"));
}

TEST(LinkListFormat, WebSchemes)
{
    struct Case {
        const char *target;
        bool scheme;
        bool looksWeb;
    } cases[] = {
        {"http://a", true, true},  {"HTTPS://A", true, true}, {"ftp://a", true, true}, {"http", true, true},
        {"www.example.org", false, true}, {"example.org", false, false}, {"mailto://x", false, false},
        {"/home/me/ftpnotes.txt", false, true}, {"file:///etc", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hasWebScheme(QString::fromLatin1(c.target)), c.scheme) << c.target;
        EXPECT_EQ(looksLikeWebAddress(QString::fromLatin1(c.target)), c.looksWeb) << c.target;
    }
}

// Both users share the same id and operator name and differ only in the last flag, so any
// difference in the editor's behaviour comes from that flag.
class ListLinksTest : public LaunchTest {
protected:
    LinkListUser supervisor() const { return {adminId, QStringLiteral("ADMIN"), true}; }
    LinkListUser operatorUser() const { return {adminId, QStringLiteral("ADMIN"), false}; }
};

TEST_P(ListLinksTest, SupervisorSavesBothLists)
{
    LinkListStore store(db);
    // Only the shared list exists beforehand, which is why the personal tab opens empty and the
    // global tab shows one item.
    ASSERT_TRUE(store.writeGlobal(kLaunchPadKey, QStringLiteral("Shared\t/srv\t\r\n")).ok());
    ListLinksController editor(store, supervisor());
    ASSERT_TRUE(editor.EditLaunchpad().ok());
    EXPECT_EQ(editor.caption(), QStringLiteral("My Kelvaro Launchpad Items"));
    EXPECT_TRUE(editor.tabsVisible());
    EXPECT_EQ(editor.tab(), ListLinksController::Tab::Personal);
    EXPECT_TRUE(editor.items().isEmpty());

    // items() and addItem() work on the list of the current tab. Each list keeps its unsaved
    // changes while the other is shown, and one accept() writes both.
    editor.setTab(ListLinksController::Tab::Global);
    ASSERT_EQ(editor.items().size(), 1);
    editor.addItem({QStringLiteral("Manuals"), QStringLiteral("/srv/manuals"), QStringLiteral("-v")});
    editor.setTab(ListLinksController::Tab::Personal);
    editor.addItem({QStringLiteral("Mine"), QStringLiteral("/home/me"), QString()});
    ASSERT_TRUE(editor.accept().ok());
    // The new item is appended behind the one already stored, whose text is written back in the
    // same form.
    EXPECT_EQ(globalData(kLaunchPadKey), QStringLiteral("Shared\t/srv\t\r\nManuals\t/srv/manuals\t-v\r\n"));
    EXPECT_EQ(userData(kLaunchPadKey, adminId), QStringLiteral("Mine\t/home/me\t\r\n"));
}

TEST_P(ListLinksTest, OperatorWritesTheSharedListBackUnchanged)
{
    LinkListStore store(db);
    ListLinksController editor(store, operatorUser());
    ASSERT_TRUE(editor.EditLinks().ok());
    EXPECT_FALSE(editor.tabsVisible());
    EXPECT_TRUE(editor.linkMode());
    EXPECT_EQ(editor.targetColumnCaption(), QStringLiteral("URL Location"));
    // Since the call is ignored, the item added next goes to the personal list. Had the tab
    // switched, "Search" would turn up in the shared data checked below.
    editor.setTab(ListLinksController::Tab::Global); // hidden tabs do not switch
    editor.addItem({QStringLiteral("Search"), QStringLiteral("https://search.example"), QString()});
    ASSERT_TRUE(editor.accept().ok());
    // The shared row is created empty; the personal list is saved.
    EXPECT_EQ(globalData(kLinksKey), QString(QLatin1String("")));
    EXPECT_EQ(userData(kLinksKey, adminId), QStringLiteral("Search\thttps://search.example\t\r\n"));

    // A second OK updates the same rows instead of adding more.
    ASSERT_TRUE(editor.EditLinks().ok());
    ASSERT_EQ(editor.items().size(), 1);
    // deleteSelected() works on the current selection, so the item has to be selected first.
    editor.select(0);
    editor.deleteSelected();
    ASSERT_TRUE(editor.accept().ok());
    // Saving an emptied list overwrites the old text. If accept() skipped empty lists, the deleted
    // link would return at the next load.
    EXPECT_EQ(userData(kLinksKey, adminId), QString(QLatin1String("")));
    // Counts by key alone, so a duplicate row for any user would show. Two saves must leave
    // exactly one.
    auto rows = db->scalar(QStringLiteral("select count(*) from USERSETTINGS where [KEY] = :k"), {{QStringLiteral(":k"), kLinksKey}});
    EXPECT_EQ(rows->toInt(), 1);
}

TEST_P(ListLinksTest, InquiryLaunchPadIsGlobalOnly)
{
    LinkListStore store(db);
    // Starts with an empty line and two blanks and ends with an extra empty line. The plain parser
    // would keep these as empty items and as part of the caption, but this editor loads the single
    // item "Form", so the outer white space is removed before parsing.
    ASSERT_TRUE(store.writeGlobal(kInquiryLaunchPadKey, QStringLiteral("\r\n  Form\t/srv/form.pdf\t\r\n\r\n")).ok());
    ListLinksController editor(store, supervisor());
    ASSERT_TRUE(editor.EditInquiryLaunchpad().ok());
    EXPECT_TRUE(editor.globalOnly());
    EXPECT_FALSE(editor.tabsVisible());
    EXPECT_EQ(editor.caption(), QStringLiteral("Inquiry Launchpad Items"));
    ASSERT_EQ(editor.items().size(), 1);
    EXPECT_EQ(editor.items()[0].description, QStringLiteral("Form"));
    editor.setAllowUrl(true);
    editor.addItem({QStringLiteral("Portal"), QStringLiteral("https://portal"), QString()});
    ASSERT_TRUE(editor.accept().ok());
    EXPECT_EQ(globalData(kInquiryLaunchPadKey), QStringLiteral("Form\t/srv/form.pdf\t\r\nPortal\thttps://portal\t\r\n"));
    // Checks that no user row exists at all, which is stricter than checking for an empty one: in
    // this mode accept() must leave the personal data alone.
    EXPECT_FALSE(userData(kInquiryLaunchPadKey, adminId).has_value());
}

TEST_P(ListLinksTest, SelectionAndMoves)
{
    LinkListStore store(db);
    ListLinksController editor(store, operatorUser());
    ASSERT_TRUE(editor.EditLaunchpad().ok());
    for (const char *name : {"a", "b", "c"})
        editor.addItem({QString::fromLatin1(name), QStringLiteral("/x"), QString()});
    // Adding items selects none of them, so every command that needs a selection is off.
    EXPECT_FALSE(editor.canEdit() || editor.canDelete() || editor.canMoveUp() || editor.canMoveDown());
    editor.select(0);
    EXPECT_TRUE(editor.canEdit());
    EXPECT_FALSE(editor.canMoveUp());
    EXPECT_TRUE(editor.canMoveDown());
    // The selection travels with the moved item. Starting from a, b, c with "a" selected, the
    // first move gives b, a, c with index 1 and the second gives b, c, a with index 2.
    editor.moveDown();
    EXPECT_EQ(editor.selected(), 1);
    editor.moveDown();
    EXPECT_EQ(editor.selected(), 2);
    EXPECT_FALSE(editor.canMoveDown());
    editor.moveDown(); // nothing happens at the end
    QStringList order;
    for (const LinkItem &item : editor.items())
        order << item.description;
    EXPECT_EQ(order, QStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    // Replaces the item at index 2, which also shows that the move refused at the end left the
    // selection where it was.
    editor.replaceSelected({QStringLiteral("z"), QStringLiteral("/z"), QStringLiteral("-q")});
    EXPECT_EQ(editor.items()[2].parameters, QStringLiteral("-q"));
}

TEST_P(ListLinksTest, ItemChecks)
{
    const QString folder = testDb->folder();
    const QString file = makeFile(QStringLiteral("notes.txt"));
    LinkPropsController props(prompter);
    // Each case states the mode, whether addresses are allowed, and the verdict. In link mode the
    // target needs a web scheme. In launch mode it must exist on disk, or carry a web scheme when
    // addresses are allowed: the https target fails with the flag off, the ftp one passes with it
    // on, and gopher fails even then.
    struct Case {
        LinkPropsController::Mode mode;
        bool allowUrl;
        QString target;
        bool ok;
    } cases[] = {
        {LinkPropsController::Mode::LinkItem, false, QStringLiteral("HTTPS://example.org"), true},
        {LinkPropsController::Mode::LinkItem, false, QStringLiteral("http"), true},
        {LinkPropsController::Mode::LinkItem, false, QStringLiteral("example.org"), false},
        {LinkPropsController::Mode::LaunchItem, false, folder, true},
        {LinkPropsController::Mode::LaunchItem, false, file, true},
        {LinkPropsController::Mode::LaunchItem, false, folder + QStringLiteral("/missing.txt"), false},
        {LinkPropsController::Mode::LaunchItem, false, QStringLiteral("https://example.org"), false},
        {LinkPropsController::Mode::LaunchItem, true, QStringLiteral("ftp://example.org"), true},
        {LinkPropsController::Mode::LaunchItem, true, QStringLiteral("gopher://example.org"), false},
    };
    for (const Case &c : cases) {
        // EditLinkItem() takes no argument, so allowUrl has no effect on the link cases.
        if (c.mode == LinkPropsController::Mode::LinkItem)
            props.EditLinkItem();
        else
            props.EditLaunchItem(c.allowUrl);
        // Prompts pile up across calls. Clearing them for each case ties the check below to this
        // one validation: a refusal must prompt and a pass must stay silent.
        prompter.clear();
        EXPECT_EQ(props.validate(c.target), c.ok) << c.target.toStdString();
        EXPECT_EQ(prompter.prompts().isEmpty(), c.ok) << c.target.toStdString();
    }
    // The same bad target is refused in both modes, but the message follows the mode: link mode
    // speaks of the scheme alone, launch mode with addresses allowed also of the file or directory
    // that was not found.
    props.EditLinkItem();
    prompter.clear();
    (void)props.validate(QStringLiteral("nothing"));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Unable to continue.\nThe specified URL must begin with HTTP://, HTTPS:// or FTP://")});
    props.EditLaunchItem(true);
    prompter.clear();
    (void)props.validate(QStringLiteral("nothing"));
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("Unable to continue.\nThe file name or directory you specified could not be located \n"
                                         "and any specified URL must begin with HTTP://, HTTPS:// or FTP://")});
    // Both fields must be filled; the content of the target is left to validate().
    EXPECT_TRUE(LinkPropsController::okEnabled(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(LinkPropsController::okEnabled(QString(), QStringLiteral("b")));
    EXPECT_FALSE(LinkPropsController::okEnabled(QStringLiteral("a"), QString()));
    // For an existing file the browse dialog starts in the folder that holds it. When that folder
    // does not exist the result is empty, so a caller must be ready for having no start folder.
    EXPECT_EQ(LinkPropsController::browseFolder(file), folder);
    EXPECT_EQ(LinkPropsController::browseFolder(QStringLiteral("/no/such/folder/x")), QString());
}

KV_DB_INSTANTIATE(ListLinksTest);

} // namespace
} // namespace kvtest
