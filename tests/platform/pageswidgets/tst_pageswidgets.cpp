// The widget side of the page stack offscreen: the login fields over their
// page, the buttons' state on push buttons, and the one about box.

#include <pages/loginpage.h>
#include <pageswidgets/aboutbox.h>
#include <pageswidgets/loginfields.h>
#include <pageswidgets/pagebuttonswidgets.h>
#include <pageswidgets/windowsteps.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Widgets need one application object before the first of them is made, so each test calls this
// first; the object is created on the first call and shared after that. QApplication keeps
// references to argc and argv for its whole life, which is why they are static. It is never
// deleted, so nothing is torn down in an uncertain order at exit.
QApplication &app()
{
    static int argc = 1;
    static char name[] = "tst_platform_pageswidgets";
    static char *argv[] = {name, nullptr};
    static QApplication *application = new QApplication(argc, argv);
    return *application;
}

} // namespace

TEST(LoginFields, TypedTextReachesThePageAsItsRulesSay)
{
    app();
    struct Case {
        const char *name;
        kv::pages::LoginRules rules;
        const char *typed;
        const char *shown;
    };
    const Case cases[] = {
        {"upper case", {true, 0}, "admin", "ADMIN"},
        {"as typed", {false, 0}, "Admin", "Admin"},
    };
    for (const Case &c : cases) {
        kv::pages::LoginPage page(c.rules);
        kv::pages::LoginFields fields(page, {QStringLiteral("&User Id:"), QStringLiteral("&Password:")});
        // Key by key, as a user types: the text goes to the page, which applies its rules, and the
        // result comes back into the box. "admin" must therefore read "ADMIN" in both places.
        QTest::keyClicks(fields.userEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(fields.userEdit()->text(), QString::fromLatin1(c.shown)) << c.name;
        EXPECT_EQ(page.userId(), QString::fromLatin1(c.shown)) << c.name;
        QTest::keyClicks(fields.passwordEdit(), QStringLiteral("Pw"));
        EXPECT_EQ(page.password(), QStringLiteral("Pw")) << c.name;
        EXPECT_EQ(fields.passwordEdit()->echoMode(), QLineEdit::Password) << c.name;
    }
}

// The 8 in the page's rules becomes the box's own limit. Text set in the boxes reaches the page,
// and clear() on the page empties the boxes, so the link works both ways.
TEST(LoginFields, APageResetEmptiesTheBoxesAndTheLengthHolds)
{
    app();
    kv::pages::LoginPage page({true, 8});
    kv::pages::LoginFields fields(page, {QStringLiteral("Please enter your user name"), QStringLiteral("Please enter your password"),
                                         kv::pages::LoginFields::Captions::Above});
    EXPECT_EQ(fields.passwordEdit()->maxLength(), 8);
    fields.userEdit()->setText(QStringLiteral("sue"));
    fields.passwordEdit()->setText(QStringLiteral("secret"));
    EXPECT_TRUE(page.canSubmit());
    page.clear();
    EXPECT_TRUE(fields.userEdit()->text().isEmpty());
    EXPECT_TRUE(fields.passwordEdit()->text().isEmpty());
}

TEST(PageButtonsWidgets, AButtonShowsItsState)
{
    app();
    QWidget window;
    auto *next = new QPushButton(&window);
    auto *back = new QPushButton(&window);
    kv::pages::PageButtons state;
    state.next = {QStringLiteral("Ok"), 8, false, true, true, false};
    state.back = {QStringLiteral("Cancel"), 4, true, false, false, true};
    kv::pages::applyButtons(next, back, state);
    // A child widget counts as visible only once its window is shown, so this must come before the
    // checks. Back stays hidden all the same, because its state hid it explicitly.
    window.show();
    EXPECT_EQ(next->text(), QStringLiteral("Ok"));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(next->isDefault());
    EXPECT_EQ(back->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(back->isDefault());
}

TEST(AboutBox, ShowsTheProductThenTheProgramsLines)
{
    app();
    kv::pages::AboutTexts texts;
    texts.lines = {QStringLiteral("A Link"), QStringLiteral("Version 5.0.0.7")};
    texts.footer = QStringLiteral("Copyright");
    // The leading space is kept: the title is shown exactly as it was given.
    kv::pages::AboutBox box(QStringLiteral(" KvSomething"), texts);
    EXPECT_EQ(box.windowTitle(), QStringLiteral(" KvSomething"));
    EXPECT_EQ(box.panel()->productLabel()->text(), kv::product::name());
    EXPECT_TRUE(box.panel()->productLabel()->font().bold());
    // Lines count from 0, so 1 is the version and 2 is past the end, which gives null. The check
    // must stop the test, because the next line uses the pointer.
    ASSERT_NE(box.line(1), nullptr);
    EXPECT_EQ(box.line(1)->text(), QStringLiteral("Version 5.0.0.7"));
    EXPECT_EQ(box.line(2), nullptr);
    EXPECT_EQ(kv::product::version(), QStringLiteral("5.0.0"));
    EXPECT_EQ(kv::product::fileVersion(), QStringLiteral("5.0.0.0"));
    const QPixmap picture = kv::pages::productPicture({QSize(320, 120)}, QStringLiteral("Screen Capture"));
    EXPECT_EQ(picture.size(), QSize(320, 120));
}

// The current window is at 40,50 with 320x240, the next one at 5,6 with 200x100. AsIs leaves the
// next window alone, Position moves it to 40,50 but keeps 200x100, and Geometry takes over both.
TEST(WindowSteps, TheNextWindowTakesThePlaceOfTheCurrentOneWhichWaitsInTheHistory)
{
    app();
    using Place = kv::pages::WindowSteps::Place;
    struct Case {
        const char *name;
        Place place;
        int result;
        QPoint expectedPos;
        QSize expectedSize;
    };
    const Case cases[] = {
        {"as is, accepted", Place::AsIs, QDialog::Accepted, QPoint(5, 6), QSize(200, 100)},
        {"at the position, rejected", Place::Position, QDialog::Rejected, QPoint(40, 50), QSize(200, 100)},
        {"at the geometry, accepted", Place::Geometry, QDialog::Accepted, QPoint(40, 50), QSize(320, 240)},
    };
    for (const Case &c : cases) {
        kv::pages::WindowSteps steps;
        QWidget current;
        current.setObjectName(QStringLiteral("current"));
        current.move(40, 50);
        current.resize(320, 240);
        current.show();
        QDialog next;
        next.move(5, 6);
        next.resize(200, 100);
        bool currentHidden = false;
        QStringList waiting;
        QPoint pos;
        QSize size;
        // runInPlaceOf() returns only when the next window is closed, so what holds meanwhile has
        // to be read from inside its loop. The timer fires there, notes the state and closes the
        // window; without done() the call would not come back.
        QTimer::singleShot(0, &next, [&] {
            currentHidden = !current.isVisible();
            waiting = steps.history().entries();
            pos = next.pos();
            size = next.size();
            next.done(c.result);
        });
        EXPECT_EQ(steps.runInPlaceOf(current, next, c.place), c.result) << c.name;
        EXPECT_TRUE(currentHidden) << c.name;
        // The history keeps the class name, not the object name "current" set above.
        EXPECT_EQ(waiting, QStringList{QStringLiteral("QWidget")}) << c.name;
        EXPECT_EQ(pos, c.expectedPos) << c.name;
        EXPECT_EQ(size, c.expectedSize) << c.name;
        EXPECT_TRUE(steps.history().isEmpty()) << c.name;
        // The current window stays hidden whether the next one was accepted or rejected; showing
        // it again is left to the caller.
        EXPECT_FALSE(current.isVisible()) << c.name;
    }
}

// A window that is itself a dialog in its own modal loop waits under the next
// one: hiding it would end its loop, and a Back from the next window would
// come back to no window at all.
TEST(WindowSteps, ADialogInItsOwnLoopWaitsUnderTheNextWindow)
{
    app();
    kv::pages::WindowSteps steps;
    QDialog current;
    QDialog next;
    bool currentShownMeanwhile = false;
    // -1 is neither Rejected (0) nor Accepted (1), so a result that was never set fails the checks
    // below.
    int nextResult = -1;
    int currentResult = -1;
    // Two loops, one inside the other: the outer timer fires in the loop of current and opens next
    // from there, and the inner timer fires in the loop of next.
    QTimer::singleShot(0, &current, [&] {
        QTimer::singleShot(0, &next, [&] {
            currentShownMeanwhile = current.isVisible();
            next.reject();
        });
        nextResult = steps.runInPlaceOf(current, next, kv::pages::WindowSteps::Place::Position);
        // Still in its loop after the next window returned: Back lands here.
        EXPECT_TRUE(current.isVisible());
        current.accept();
    });
    currentResult = current.exec();
    EXPECT_TRUE(currentShownMeanwhile);
    EXPECT_EQ(nextResult, QDialog::Rejected);
    // Accepted can come only from the accept() above. Had hiding ended the loop earlier, exec()
    // would have returned Rejected.
    EXPECT_EQ(currentResult, QDialog::Accepted);
    EXPECT_TRUE(steps.history().isEmpty());
}

// Each step opened from within another adds its window behind the last, oldest first: the plain
// window, then the second dialog. As the calls return, the entries go again, until the history is
// empty.
TEST(WindowSteps, WindowsWaitingBehindEachOtherAreRememberedInOrder)
{
    app();
    kv::pages::WindowSteps steps;
    QWidget first;
    first.show();
    QDialog second;
    QDialog third;
    QStringList waiting;
    // Runs while second is open. It opens third from there, so the list is read at the deepest
    // point, with two windows waiting.
    QTimer::singleShot(0, &second, [&] {
        QTimer::singleShot(0, &third, [&] {
            waiting = steps.history().entries();
            third.reject();
        });
        steps.runInPlaceOf(second, third, kv::pages::WindowSteps::Place::Position);
        // Ends the outer step once third is closed. Its result is that of second, Accepted, and
        // not the Rejected of third.
        second.accept();
    });
    EXPECT_EQ(steps.runInPlaceOf(first, second, kv::pages::WindowSteps::Place::AsIs), QDialog::Accepted);
    EXPECT_EQ(waiting, (QStringList{QStringLiteral("QWidget"), QStringLiteral("QDialog")}));
    EXPECT_TRUE(steps.history().isEmpty());
}
