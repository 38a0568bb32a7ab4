// The login page's rules shared by every program's login.

#include <pages/loginpage.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

using kv::pages::LoginPage;
using kv::pages::LoginRules;

// The rules act when a value is set, so reading it back gives the final form. With {true, 4},
// "sue" becomes "SUE" and "123456" is cut to "1234". A length of 0 means no limit, and the
// password keeps its case even where the user id is raised.
TEST(LoginPage, FieldsFollowTheProgramsRules)
{
    struct Case {
        const char *name;
        LoginRules rules;
        const char *typedUser, *typedPassword;
        const char *user, *password;
    };
    const Case cases[] = {
        {"upper case, no limit", {true, 0}, "admin", "Mixed Case pw", "ADMIN", "Mixed Case pw"},
        {"as typed", {false, 0}, "Admin", "pw", "Admin", "pw"},
        {"password held to its length", {true, 4}, "sue", "123456", "SUE", "1234"},
    };
    for (const Case &c : cases) {
        LoginPage page(c.rules);
        page.setUserId(QString::fromLatin1(c.typedUser));
        page.setPassword(QString::fromLatin1(c.typedPassword));
        EXPECT_EQ(page.userId(), QString::fromLatin1(c.user)) << c.name;
        EXPECT_EQ(page.password(), QString::fromLatin1(c.password)) << c.name;
    }
}

// A password alone does not allow submitting. The signal reports changes of the answer, not of the
// text: "a" gives true, "ab" gives nothing, and the empty id gives false, so two signals in all.
TEST(LoginPage, SubmitIsPossibleExactlyWhileAUserIdIsTyped)
{
    LoginPage page;
    QSignalSpy changes(&page, &LoginPage::canSubmitChanged);
    EXPECT_FALSE(page.canSubmit());
    page.setPassword(QStringLiteral("pw"));
    EXPECT_FALSE(page.canSubmit());
    page.setUserId(QStringLiteral("a"));
    EXPECT_TRUE(page.canSubmit());
    page.setUserId(QStringLiteral("ab"));
    page.setUserId(QString());
    EXPECT_FALSE(page.canSubmit());
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(changes.at(1).at(0).toBool());
}

// wipePassword() keeps the user id and clear() empties both fields. Each emits reset once, which
// makes the two counted at the end.
TEST(LoginPage, ARefusalEmptiesBothFieldsAndAnAcceptanceThePassword)
{
    LoginPage page;
    QSignalSpy resets(&page, &LoginPage::reset);
    page.setUserId(QStringLiteral("admin"));
    page.setPassword(QStringLiteral("secret"));
    page.wipePassword();
    EXPECT_EQ(page.userId(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(page.password().isEmpty());
    page.setPassword(QStringLiteral("secret"));
    page.clear();
    EXPECT_TRUE(page.userId().isEmpty());
    EXPECT_TRUE(page.password().isEmpty());
    EXPECT_FALSE(page.canSubmit());
    EXPECT_EQ(resets.size(), 2);
}
