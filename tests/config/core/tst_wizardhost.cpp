// The page stack, return marks, button roles and deferred release of the
// wizard host, over small pages that take part in chosen parts of the protocol.

#include <config/core/wizardhost.h>

#include <prompter/scriptedprompter.h>

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

using namespace kv::config;

namespace {

// The parts of the protocol that a test page claims to take part in. With all three false the page
// has no Next, no Back and no exit of its own.
struct Flags {
    bool next = false;
    bool prev = false;
    bool exit = false;
};

// One class stands in for every registered page. Pages differ only in their name and flags, so a
// test failure points at the host and not at page code.
class TestPage : public WizardPage {
public:
    TestPage(const QString &name, const PageContext &c, Flags flags) : WizardPage(name, c), m_flags(flags) {}
    bool hasNextPage() const override { return m_flags.next; }
    bool hasPrevPage() const override { return m_flags.prev; }
    bool isExitPage() const override { return m_flags.exit; }
    // Only TSelfNav acts here. It shows another page itself and clears pop, which tells the host
    // not to go back as well; the other pages leave pop as the host passed it.
    void PrevPageEvent(bool &pop) override
    {
        if (className() == QLatin1String("TSelfNav")) {
            pop = false;
            manager().ShowPage(QStringLiteral("TB"), false);
        }
    }
    Flags m_flags;
};

// The host is declared last and so destroyed first, while the registry and the prompter whose
// address it was given still exist.
class WizardHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flags stand in the order next, prev, exit. All names are registered before the host
        // is made.
        add(QStringLiteral("TA"), {true, false, false});
        add(QStringLiteral("TB"), {true, false, false});
        add(QStringLiteral("TC"), {true, false, false});
        add(QStringLiteral("TPlain"), {false, false, false});
        add(QStringLiteral("TExit"), {false, false, true});
        add(QStringLiteral("TSelfNav"), {true, true, false});
        host = std::make_unique<WizardHost>(registry, PageContext{nullptr, &prompter});
    }
    void add(const QString &name, Flags flags)
    {
        // name and flags are captured by value because the factory runs at a later ShowPage, when
        // the arguments of add() are gone.
        registry.add(name, [name, flags](const PageContext &c) { return std::make_unique<TestPage>(name, c, flags); });
    }
    PageRegistry registry;
    kv::prompt::ScriptedPrompter prompter;
    std::unique_ptr<WizardHost> host;
};

} // namespace

// Remember pushes the page being left, not the one being shown. The first ShowPage leaves no page
// behind, so the stack stays empty even with true.
TEST_F(WizardHostTest, RememberPushesThePlainNameOnceAndClassNamesIgnoreCase)
{
    host->ShowPage(QStringLiteral("ta"), true);
    EXPECT_EQ(host->currentClassName(), QStringLiteral("TA"));
    EXPECT_TRUE(host->pageStack().isEmpty());
    host->ShowPage(QStringLiteral("TB"), true);
    EXPECT_EQ(host->pageStack(), QStringList{QStringLiteral("TA")});
    host->MarkReturnPoint();
    EXPECT_EQ(host->pageStack(), (QStringList{QStringLiteral("TA"), QStringLiteral("#TB")}));
    // The marked page's own entry is on top: Remember pushes nothing more.
    host->ShowPage(QStringLiteral("TC"), true);
    EXPECT_EQ(host->pageStack(), (QStringList{QStringLiteral("TA"), QStringLiteral("#TB")}));
}

TEST_F(WizardHostTest, UnknownClassIsReportedAndChangesNothing)
{
    // Remember is true in the failing call as well: TA must not be pushed for a page that never
    // comes.
    host->ShowPage(QStringLiteral("TA"), true);
    host->ShowPage(QStringLiteral("TNoSuchPage"), true);
    EXPECT_EQ(host->currentClassName(), QStringLiteral("TA"));
    EXPECT_TRUE(host->pageStack().isEmpty());
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts().first(), QStringLiteral("Class TNoSuchPage not found"));
}

TEST_F(WizardHostTest, ButtonsFollowThePageInterfaces)
{
    host->ShowPage(QStringLiteral("TPlain"), false);
    EXPECT_FALSE(host->nextButton().visible);
    EXPECT_FALSE(host->backButton().visible);

    host->ShowPage(QStringLiteral("TA"), false);
    host->ShowPage(QStringLiteral("TPlain"), true);
    // No Next of its own and a stack: one button at the Next place goes back.
    EXPECT_TRUE(host->nextHasBackRole());
    EXPECT_TRUE(host->nextButton().visible);
    EXPECT_FALSE(host->backButton().visible);
    EXPECT_EQ(host->nextButton().caption, QStringLiteral("&Back"));
    // The page has only the one button, so the caption and cancel role meant for Back have to land
    // on the button at the Next place.
    host->SetBackButton(QStringLiteral("&Cancel"), images::Cancel);
    EXPECT_EQ(host->nextButton().caption, QStringLiteral("&Cancel"));
    EXPECT_TRUE(host->nextButton().isCancel);
    host->btnNextClick();
    EXPECT_EQ(host->currentClassName(), QStringLiteral("TA"));
}

TEST_F(WizardHostTest, BackOnAMarkedPageRemovesItsMark)
{
    host->ShowPage(QStringLiteral("TA"), true);
    host->ShowPage(QStringLiteral("TB"), true);
    host->MarkReturnPoint();
    // The stack is TA, #TB here. Going back must drop the page's own mark first; taking the top
    // entry as the target would show TB again.
    host->btnPrevClick();
    EXPECT_EQ(host->currentClassName(), QStringLiteral("TA"));
    EXPECT_TRUE(host->pageStack().isEmpty());
}

TEST_F(WizardHostTest, ReturnToMarkWithoutAMarkShowsTheBottomEntry)
{
    host->ShowPage(QStringLiteral("TA"), true);
    host->ShowPage(QStringLiteral("TB"), true);
    host->ShowPage(QStringLiteral("TC"), true);
    host->ShowPage(QStringLiteral("TPlain"), true);
    EXPECT_FALSE(host->HasReturnPoint());
    // The stack is TA, TB, TC with TPlain on show. With no mark to stop at, everything above the
    // bottom entry is dropped and TA itself is taken off.
    host->ReturnToMark();
    EXPECT_EQ(host->currentClassName(), QStringLiteral("TA"));
    EXPECT_TRUE(host->pageStack().isEmpty());
}

TEST_F(WizardHostTest, ReturnToMarkGoesToTheLastMark)
{
    host->ShowPage(QStringLiteral("TA"), true);
    host->MarkReturnPoint();
    host->ShowPage(QStringLiteral("TB"), true);
    host->ShowPage(QStringLiteral("TC"), true);
    EXPECT_TRUE(host->HasReturnPoint());
    // The stack is #TA, TB: leaving TA pushed nothing because its mark was already on top, and
    // leaving TB pushed its plain name. The return skips TB.
    host->ReturnToMark();
    EXPECT_EQ(host->currentClassName(), QStringLiteral("TA"));
}

TEST_F(WizardHostTest, BackToAMarkedPageKeepsTheMark)
{
    host->ShowPage(QStringLiteral("TA"), true);
    host->MarkReturnPoint();
    host->ShowPage(QStringLiteral("TB"), true);
    host->ShowPage(QStringLiteral("TC"), true);
    // Cuts the stack #TA, TB down to #TA. The mark stays, so a later ReturnToMark still finds it.
    host->BackToPage(QStringLiteral("ta"));
    EXPECT_EQ(host->currentClassName(), QStringLiteral("TA"));
    EXPECT_EQ(host->pageStack(), QStringList{QStringLiteral("#TA")});
    // Back from it now removes the mark; nothing is left to go to.
    host->btnPrevClick();
    EXPECT_EQ(host->currentClassName(), QStringLiteral("TA"));
    EXPECT_TRUE(host->pageStack().isEmpty());
}

TEST_F(WizardHostTest, ExitPageWithAnEmptyStackClosesTheProgram)
{
    host->ShowPage(QStringLiteral("TExit"), false);
    EXPECT_TRUE(host->nextHasBackRole());
    host->btnNextClick();
    EXPECT_TRUE(host->closeRequested());
}

TEST_F(WizardHostTest, APageThatNavigatesOnBackKeepsItsOwnTarget)
{
    host->ShowPage(QStringLiteral("TA"), true);
    host->ShowPage(QStringLiteral("TSelfNav"), true);
    // TSelfNav shows TB without Remember and clears pop. TA therefore stays on the stack as the
    // way back from TB; had the host popped too, TA would have replaced TB.
    host->btnPrevClick();
    EXPECT_EQ(host->currentClassName(), QStringLiteral("TB"));
    EXPECT_EQ(host->pageStack(), QStringList{QStringLiteral("TA")});
}

// A page may call ShowPage from its own code, as TSelfNav does, so deleting it at once would
// destroy an object whose method is still running. The QPointer turns null when the page is really
// deleted, here once the event loop has run.
TEST_F(WizardHostTest, ReplacedPagesLiveUntilTheQueuedRelease)
{
    host->ShowPage(QStringLiteral("TA"), true);
    QPointer<WizardPage> first = host->currentPage();
    host->ShowPage(QStringLiteral("TB"), true);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(host->pagesAwaitingRelease(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host->pagesAwaitingRelease(), 0);
}

