// The tab strip as the stored layout and the switches build it, including
// the two layouts that are not taken as written (a bad view number, a billing
// tab for a user without the billing right).

#include <window/tablayout.h>
#include <window/tabpages.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace kv::inquiry;

namespace {

// Feeds stored layout texts and switch settings to a tab layout and compares the captions, kinds
// and skip count of the strip that comes back, then checks that a page factory serves items by
// kind. In the table tests a row's context starts with every view mapped, is adjusted, and goes to
// Build after Load has taken the text. Build also writes appended tabs into the layout's own
// document, so rows do not share a layout. Captions are compared as whole lists, which makes the
// order of tabs part of each expectation.
QStringList captions(const std::vector<TabItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.caption;
    return out;
}

// KVTEST_WINDOW_DATA must be a string literal, because it is joined to the slash at compile time.
// The open check is an EXPECT, since a gtest ASSERT cannot be used in a function that returns a
// value; after a failed open the text is empty and the caller's row goes on. Rows call this while
// their table is being built, before any SCOPED_TRACE, so the message carries the file name
// itself.
QString fixture(const char *name)
{
    QFile f(QStringLiteral(KVTEST_WINDOW_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// Maps every view number, so a view missing from a result was dropped for another reason, such as
// its range. The remaining switches keep the defaults of TabContext.
TabContext allViews()
{
    TabContext c;
    c.viewHasMappings = [](int) { return true; };
    return c;
}

} // namespace

TEST(TabLayout, Layouts)
{
    struct Case {
        const char *name;
        QString text;
        // Runs on the fresh context before Build and may replace the view predicate as well as set
        // switches.
        std::function<void(TabContext &)> adjust;
        QStringList expected;
        // Counts what Build reports as refused: a bad view number, an unknown kind, or a stored
        // billing tab without the right. A tab that is merely switched off, or a view without
        // mappings, disappears without being counted.
        int skipped;
    };
    const QString layoutWithBilling = QStringLiteral(
        "<qnkv-inquiry-tab-config><tabs><tab name=\"links\" type=\"system:links\"/>"
        "<tab name=\"billing\" type=\"system:billing\"/></tabs></qnkv-inquiry-tab-config>");
    // Empty, blank and unreadable texts all end in the built-in strip. The unreadable row also
    // sets the view predicate to null, which hides the views instead of failing. Contract follows
    // two rules: a stored contract tab needs a contract to show and, being stored, is not appended
    // a second time, giving an empty strip; an appended one shows without a contract.
    const Case cases[] = {
        {"empty group: the built-in strip", QString(), [](TabContext &) {}, {"View 1", "View 2", "View 3", "Links", "Time Logs", "History"}, 0},
        {"blank group", QStringLiteral("  \r\n "), [](TabContext &) {}, {"View 1", "View 2", "View 3", "Links", "Time Logs", "History"}, 0},
        {"unreadable XML: the built-in strip", QStringLiteral("<tabs><tab"), [](TabContext &c) { c.viewHasMappings = nullptr; },
         {"Links", "Time Logs", "History"}, 0},
        {"views without mappings are hidden", QString(), [](TabContext &c) { c.viewHasMappings = [](int n) { return n == 2; }; },
         {"View 2", "Links", "Time Logs", "History"}, 0},
        {"switches and plus marks", QString(),
         [](TabContext &c) {
             // The plus marks come from different sources: a flag for intake forms, counts for
             // links, time logs and history. One time log is enough for a plus, while history
             // needs more than one row, as the next table row shows. "Time Logs+" has no space
             // before its plus, unlike the others.
             c.userInqFields = true;
             c.inquiryUserTabCaption = QString();
             c.useIntake = true;
             c.intakeFormsExist = true;
             c.links = 2;
             c.timeLogs = 1;
             c.useRma = true;
             c.useTasks = true;
             c.historyRows = 2;
             c.useContractTracking = true;
             c.hasContract = true;
         },
         {"View 1", "View 2", "View 3", "statuspub", "Intake Forms +", "Links +", "Time Logs+", "RMA", "Contract", "History +", "Tasks"}, 0},
        {"one history row has no plus", QString(), [](TabContext &c) { c.historyRows = 1; },
         {"View 1", "View 2", "View 3", "Links", "Time Logs", "History"}, 0},
        {"a bad view number skips that tab", fixture("layout-bad-view.xml"), [](TabContext &) {}, {"First view", "Links"}, 2},
        {"billing appended with the right", QString(),
         [](TabContext &c) {
             // The switch and the right are both needed before billing is appended; the rows flag
             // only adds the plus.
             c.useBilling = true;
             c.mayViewBilling = true;
             c.billingRowsExist = true;
         },
         {"View 1", "View 2", "View 3", "Links", "Time Logs", "History", "Billing +"}, 0},
        {"billing not appended without the right", QString(), [](TabContext &c) { c.useBilling = true; },
         {"View 1", "View 2", "View 3", "Links", "Time Logs", "History"}, 0},
        {"stored billing tab hidden without the right", layoutWithBilling, [](TabContext &c) { c.useBilling = true; }, {"Links"}, 1},
        {"stored billing tab shown with the right", layoutWithBilling,
         [](TabContext &c) {
             c.useBilling = true;
             c.mayViewBilling = true;
         },
         {"Links", "Billing"}, 0},
        {"stored contract tab without contract; not appended again", QStringLiteral(
             "<x><tabs><tab name=\"contract\" type=\"system:contract\"/></tabs></x>"),
         [](TabContext &c) { c.useContractTracking = true; }, {}, 0},
        {"contract appended even without contract", QStringLiteral("<x><tabs><tab name=\"links\" type=\"system:links\"/></tabs></x>"),
         [](TabContext &c) { c.useContractTracking = true; }, {"Links", "Contract"}, 0},
        {"custom keeps its caption; unknown kinds are skipped", QStringLiteral(
             "<x><tabs><tab name=\"custom_261217\" type=\"custom\" caption=\"Site\"/>"
             "<tab name=\"odd\" type=\"system:odd\"/><tab name=\"n\" type=\"other:1\" caption=\"\"/></tabs></x>"),
         [](TabContext &) {}, {"Site"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Context and layout are new for each row, so neither adjusted switches nor tabs appended
        // to a document reach the next row.
        TabContext context = allViews();
        c.adjust(context);
        TabLayout layout;
        layout.Load(c.text);
        QStringList skipped;
        const auto items = layout.Build(context, &skipped);
        EXPECT_EQ(captions(items), c.expected) << captions(items).join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(skipped.size(), c.skipped) << skipped.join(QLatin1Char('|')).toStdString();
    }
}

// A type without its "system:" prefix (or spelled in other case) names the
// same kind and passes the same rights and range checks.
TEST(TabLayout, EveryKindPassesTheSameChecksHoweverSpelled)
{
    struct Case {
        const char *name;
        QString text;
        std::function<void(TabContext &)> adjust;
        QStringList expected;
        // Kinds are checked beside captions because they come back normalised: "View:2" gives
        // "view" and "Tasks" gives "tasks", whatever caption the tab has.
        QStringList kinds;
        int skipped;
    };
    // Switch on, right missing: a stored billing tab must then be counted as skipped, and no
    // billing tab may be appended in its place.
    const auto billingOn = [](TabContext &c) { c.useBilling = true; };
    const auto billingViewer = [](TabContext &c) {
        c.useBilling = true;
        c.mayViewBilling = true;
    };
    // The root is called x on purpose of brevity; the rows pass with it, so the tabs are found
    // without the root name used in the billing layout above.
    const auto tabs = [](const char *inner) {
        return QStringLiteral("<x><tabs>%1</tabs></x>").arg(QString::fromUtf8(inner));
    };
    // One "system:" prefix is removed, not two, so "system:system:billing" is unknown. In the last
    // row all five stored tabs are skipped; the Billing tab in its result is the appended one,
    // because the switch and the right are set and no stored tab counted as billing.
    const Case cases[] = {
        {"billing without the right", fixture("layout-unprefixed-billing.xml"), billingOn, {}, {}, 1},
        {"billing with the right", fixture("layout-unprefixed-billing.xml"), billingViewer, {"Billing"}, {"billing"}, 0},
        {"billing switched off", fixture("layout-unprefixed-billing.xml"), [](TabContext &c) { c.mayViewBilling = true; }, {}, {}, 0},
        {"upper-case billing without the right", tabs("<tab name=\"b\" type=\"SYSTEM:BILLING\"/>"), billingOn, {}, {}, 1},
        {"spaced billing without the right", tabs("<tab name=\"b\" type=\" system : billing \"/>"), billingOn, {}, {}, 1},
        {"views out of range", fixture("layout-unprefixed-view.xml"), [](TabContext &) {}, {}, {}, 2},
        {"view in range", tabs("<tab name=\"v\" type=\"View:2\" caption=\"Second\"/>"), [](TabContext &) {}, {"Second"}, {"view"}, 0},
        {"view without a number", tabs("<tab name=\"v\" type=\"view\"/>"), [](TabContext &) {}, {}, {}, 1},
        {"unprefixed switched kinds", tabs("<tab name=\"r\" type=\"rma\"/><tab name=\"t\" type=\"Tasks\"/>"),
         [](TabContext &) {}, {}, {}, 0},
        {"unprefixed kinds switched on", tabs("<tab name=\"r\" type=\"rma\"/><tab name=\"t\" type=\"Tasks\"/>"),
         [](TabContext &c) {
             c.useRma = true;
             c.useTasks = true;
         },
         {"RMA", "Tasks"}, {"rma", "tasks"}, 0},
        {"prefixed custom", tabs("<tab name=\"c\" type=\"system:custom\" caption=\"Site\"/>"), [](TabContext &) {}, {"Site"}, {"custom"}, 0},
        {"unknown kinds", tabs("<tab name=\"a\" type=\"\"/><tab name=\"b\" type=\"system\"/><tab name=\"c\" type=\"system:\"/>"
                               "<tab name=\"d\" type=\"billing2\"/><tab name=\"e\" type=\"system:system:billing\"/>"),
         billingViewer, {"Billing"}, {"billing"}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TabContext context = allViews();
        c.adjust(context);
        TabLayout layout;
        layout.Load(c.text);
        QStringList skipped;
        const auto items = layout.Build(context, &skipped);
        QStringList kinds;
        for (const auto &i : items)
            kinds << i.kind;
        EXPECT_EQ(captions(items), c.expected) << captions(items).join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(skipped.size(), c.skipped) << skipped.join(QLatin1Char('|')).toStdString();
    }
}

// With an empty tabs element, everything in the result was appended. This pins the order billing,
// intake, contract, rma, tasks, which differs from the built-in strip, where intake precedes Links
// and billing comes last.
TEST(TabLayout, AppendedKindsJoinTheDocumentInOrder)
{
    TabContext c = allViews();
    c.useBilling = true;
    c.mayViewBilling = true;
    c.useIntake = true;
    c.useContractTracking = true;
    c.useRma = true;
    c.useTasks = true;
    TabLayout layout;
    layout.Load(QStringLiteral("<x><tabs/></x>"));
    const auto items = layout.Build(c);
    QStringList types;
    // Reads the document after Build, not the returned items, to show that appended tabs become
    // real elements with the prefixed type.
    for (auto e = layout.document().documentElement().firstChildElement(QStringLiteral("tabs")).firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        types << e.attribute(QStringLiteral("type"));
    EXPECT_EQ(types, QStringList({"system:billing", "system:intake", "system:contract", "system:rma", "system:tasks"}));
    // Has to be an ASSERT, since the next check indexes the third item.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[2].kind, QStringLiteral("contract"));
}

TEST(TabPageRegistry, MakesThePageOfTheItemsKindAndSeesLaterMakers)
{
    struct Page : ITabPage {
        QString name;
    };
    TabPageRegistry registry;
    // Taken before any maker is registered; the later call through this same factory must still
    // find the maker added in between.
    const TabPageFactory factory = registry.factory();
    TabItem tasks;
    tasks.kind = QStringLiteral("tasks");
    tasks.name = QStringLiteral("tabTasks");
    EXPECT_EQ(factory(tasks), nullptr); // nobody serves the kind yet
    // Registered as "Tasks", asked for as "TASKS" and served for an item of kind "tasks": the
    // lookup ignores case.
    registry.add(QStringLiteral("Tasks"), [](const TabItem &item) {
        auto page = std::make_unique<Page>();
        page->name = item.name;
        return page;
    });
    EXPECT_TRUE(registry.contains(QStringLiteral("TASKS")));
    const auto page = factory(tasks);
    // Proves the real type first, so that the static_cast below is valid; a null page stops the
    // test here too.
    ASSERT_NE(dynamic_cast<Page *>(page.get()), nullptr);
    EXPECT_EQ(static_cast<Page *>(page.get())->name, QStringLiteral("tabTasks"));
    TabItem rma;
    rma.kind = QStringLiteral("rma");
    // Registering one kind does not make it a fallback for others.
    EXPECT_EQ(factory(rma), nullptr);
}
