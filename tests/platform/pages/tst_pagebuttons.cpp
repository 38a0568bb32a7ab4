// The Next and Back state: a page without a Next of its own shows one button
// at the Next place that goes back, carrying Back's caption and state.

#include <pages/pagebuttons.h>

#include <gtest/gtest.h>

using kv::pages::PageButton;
using kv::pages::PageButtons;

// When folded, Next takes over Back's caption, image 1 and enabled state, and gives up being the
// default button, so that Enter does not go back by accident. Back itself is then hidden. In the
// other rows both buttons keep what they had.
TEST(PageButtons, BackFoldsIntoTheNextPlaceOnlyWhenNextIsHidden)
{
    struct Case {
        const char *name;
        bool nextVisible, backVisible, backEnabled;
        bool folded;
        bool nextVisibleAfter, backVisibleAfter;
    };
    const Case cases[] = {
        {"both shown: nothing moves", true, true, true, false, true, true},
        {"only Next: nothing moves", true, false, false, false, true, false},
        {"neither: nothing moves", false, false, false, false, false, false},
        {"only Back: it moves to the Next place", false, true, false, true, true, false},
    };
    for (const Case &c : cases) {
        PageButtons b;
        b.setCaption(b.next, QStringLiteral("&Next"), 0);
        // Set in each row, so the folded row can show that folding takes it away.
        b.next.isDefault = true;
        b.next.visible = c.nextVisible;
        b.setCaption(b.back, QStringLiteral("&Back"), 1);
        b.back.visible = c.backVisible;
        b.back.enabled = c.backEnabled;
        b.foldBackIntoNext();
        EXPECT_EQ(b.nextIsBack(), c.folded) << c.name;
        EXPECT_EQ(b.next.visible, c.nextVisibleAfter) << c.name;
        EXPECT_EQ(b.back.visible, c.backVisibleAfter) << c.name;
        if (c.folded) {
            EXPECT_EQ(b.next.caption, QStringLiteral("&Back")) << c.name;
            EXPECT_EQ(b.next.imageIndex, 1) << c.name;
            EXPECT_EQ(b.next.enabled, c.backEnabled) << c.name;
            EXPECT_FALSE(b.next.isDefault) << c.name;
            // Addresses are compared, because backTarget() must give the button itself and not a
            // copy: hosts change the shown Back through it.
            EXPECT_EQ(&b.backTarget(), &b.next) << c.name;
        } else {
            EXPECT_EQ(&b.backTarget(), &b.back) << c.name;
        }
    }
}

// After unfold() a change made through backTarget() lands on back again. Were the folded state
// kept, "&Cancel" would be written to next.
TEST(PageButtons, UnfoldMakesBackAnswerForItselfAgain)
{
    PageButtons b;
    b.next.visible = false;
    b.back.visible = true;
    b.foldBackIntoNext();
    ASSERT_TRUE(b.nextIsBack());
    b.unfold();
    EXPECT_FALSE(b.nextIsBack());
    b.backTarget().caption = QStringLiteral("&Cancel");
    EXPECT_EQ(b.back.caption, QStringLiteral("&Cancel"));
}
