// The Launch menu's entries from the four lists, on both engines: their
// order and pictures, the separators, and "(none)" when every list is empty.

#include "launchfixture.h"

#include <launch/launchmenu.h>
#include <launch/linkliststore.h>

using namespace kv::launchpad;

namespace kvtest {
namespace {

class LaunchMenuTest : public LaunchTest {};

// Flattens each entry to its caption and picture number, or "-" for a separator, so that one list
// comparison checks order, pictures and separators together. The shared launch-pad entry, for
// instance, becomes "Shared tool:26".
QStringList shape(const QList<LaunchMenuEntry> &entries)
{
    QStringList out;
    for (const LaunchMenuEntry &e : entries)
        out << (e.separator ? QStringLiteral("-") : e.item.description + QLatin1Char(':') + QString::number(e.image));
    return out;
}

TEST_P(LaunchMenuTest, EveryListEmptyLeavesOnlyNone)
{
    LinkListStore store(db);
    auto entries = launchMenuEntries(store, adminId);
    // Stops the test on a failed read, since the lines below dereference the result.
    ASSERT_TRUE(entries.ok()) << entries.error().toStdString();
    EXPECT_TRUE(entries->isEmpty());
    EXPECT_TRUE(launchMenuEmpty(*entries));
}

TEST_P(LaunchMenuTest, FourListsInOrderWithTheirPicturesAndSeparators)
{
    LinkListStore store(db);
    ASSERT_TRUE(store.writeGlobal(kLaunchPadKey, QStringLiteral("Shared tool\t/opt/tool\t-v\r\n")).ok());
    ASSERT_TRUE(store.writeUser(kLaunchPadKey, adminId, QStringLiteral("ADMIN"), QStringLiteral("My notes\t/home/notes.txt\t\r\n")).ok());
    ASSERT_TRUE(store.writeGlobal(kLinksKey, QStringLiteral("Wiki\thttps://wiki.example.com\t\r\n")).ok());
    // Belongs to another user id, so it must not reach the menu built for adminId. A lookup by key
    // alone would add "Not mine" to the expected list.
    ASSERT_TRUE(store.writeUser(kLinksKey, adminId + 1, QStringLiteral("OTHER"), QStringLiteral("Not mine\thttp://x\t\r\n")).ok());
    auto entries = launchMenuEntries(store, adminId);
    ASSERT_TRUE(entries.ok()) << entries.error().toStdString();
    // A separator closes the launch-pad entries and another closes the links, even though nothing
    // follows the second one. The operator has no personal links, and that empty list adds neither
    // an entry nor a separator.
    EXPECT_EQ(shape(*entries), (QStringList{QStringLiteral("Shared tool:26"), QStringLiteral("My notes:27"), QStringLiteral("-"),
                                            QStringLiteral("Wiki:29"), QStringLiteral("-")}));
    EXPECT_EQ(entries->first().item.target, QStringLiteral("/opt/tool"));
    EXPECT_EQ(entries->first().item.parameters, QStringLiteral("-v"));
    EXPECT_FALSE(launchMenuEmpty(*entries));
}

TEST_P(LaunchMenuTest, ALineWithoutTabIsAllCaption)
{
    LinkListStore store(db);
    ASSERT_TRUE(store.writeUser(kLinksKey, adminId, QStringLiteral("ADMIN"), QStringLiteral("Just a caption\r\n")).ok());
    auto entries = launchMenuEntries(store, adminId);
    ASSERT_TRUE(entries.ok());
    // One link plus the separator that closes its group. A launch-pad group without entries
    // contributes no separator of its own.
    ASSERT_EQ(entries->size(), 2);
    EXPECT_EQ(entries->first().item.description, QStringLiteral("Just a caption"));
    EXPECT_TRUE(entries->first().item.target.isEmpty());
    EXPECT_EQ(entries->first().image, LaunchMenuEntry::PersonalLinks);
    EXPECT_FALSE(launchItem(launcher, entries->first().item.target, {}).ok()) << "an empty command cannot start";
}

KV_DB_INSTANTIATE(LaunchMenuTest);

} // namespace
} // namespace kvtest
