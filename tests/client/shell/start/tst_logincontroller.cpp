// The login dialog's rules: which operators may log in, the messages and the
// field that takes the focus after a refusal, passwords kept as hashes (a
// legacy scrambled password is accepted once and replaced), and the prefill.

#include "startfixture.h"

#include <client/shell/start/logincontroller.h>

#include <launcher/recordinglauncher.h>

#include <foundation/legacyscrambler.h>
#include <tables/kelvarodminterfaces.h>

#include <gtest/gtest.h>

using namespace kv::client;

namespace kvtest {
namespace {

class LoginControllerTest : public StartTest {};

// Each case gets its own controller and prompter, so neither a message nor a user from an earlier
// case can satisfy the next one.
TEST_P(LoginControllerTest, RefusesUnknownInactiveAndWrongPasswordsWithTheirMessages)
{
    addOperator({QStringLiteral("ANN"), QStringLiteral("Ann-Pass1"), {}, true});
    addOperator({QStringLiteral("OLD"), QStringLiteral("old-pass"), {}, false});
    struct Case {
        const char *name;
        const char *user;
        const char *password;
        bool accepted;
        const char *message;
        LoginController::Field focus;
    };
    // The inactive operator gives the right password and is still refused, with the same message
    // as an unknown one, so the answer does not tell that the id exists. The focus goes to the
    // field to correct: the user name in the first two cases, the password in the next two. For
    // the accepted case the message and focus columns are not compared.
    const Case cases[] = {
        {"unknown user", "NOBODY", "x", false, "The User Specified is not Valid", LoginController::Field::UserName},
        {"inactive user", "OLD", "old-pass", false, "The User Specified is not Valid", LoginController::Field::UserName},
        {"wrong password", "ANN", "wrong", false, "The specified password is invalid.", LoginController::Field::Password},
        {"password case matters", "ANN", "ann-pass1", false, "The specified password is invalid.", LoginController::Field::Password},
        {"user id typed in lower case", "ann", "Ann-Pass1", true, "", LoginController::Field::UserName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kv::prompt::ScriptedPrompter p;
        LoginController login(db, p);
        // The id is folded to upper case, so "ann" finds ANN, while the password is compared as
        // typed and "ann-pass1" fails against "Ann-Pass1".
        login.setUserName(QLatin1String(c.user));
        login.setPassword(QLatin1String(c.password));
        EXPECT_EQ(login.accept(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(p.prompts().isEmpty());
            // Fatal, because the next line follows the pointer.
            ASSERT_NE(login.user(), nullptr);
            EXPECT_EQ(login.user()->OPERID().AsString(), QStringLiteral("ANN"));
            EXPECT_EQ(login.userName(), QStringLiteral("ANN"));
        } else {
            // Comparing the whole list also proves that a refusal shows exactly one message.
            EXPECT_EQ(p.texts(), QStringList{QLatin1String(c.message)});
            EXPECT_EQ(login.focusAfterFailure(), c.focus);
            EXPECT_EQ(login.user(), nullptr);
        }
    }
}

TEST_P(LoginControllerTest, ALegacyScrambledPasswordIsAcceptedOnceAndReplacedByAHash)
{
    // An empty password makes addOperator store no hash, so the scrambled text written next is the
    // only password this row has.
    const int id = addOperator({QStringLiteral("LEGACY"), QString(), {}, true});
    exec(QStringLiteral("UPDATE USERS SET OPPASS = :p WHERE USERS_ID = :id"),
         {{QStringLiteral(":p"), kv::ScrambleText(QStringLiteral("pw12"), QStringLiteral("LEGACY"), true)}, {QStringLiteral(":id"), id}});
    LoginController login(db, prompter);
    login.setUserName(QStringLiteral("LEGACY"));
    login.setPassword(QStringLiteral("pw12"));
    ASSERT_TRUE(login.accept()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    // A salted hash differs on every run, so only the standard prefix that names the Argon2id
    // algorithm is compared.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT OPPASSHASH FROM USERS WHERE USERS_ID = :id"), {{QStringLiteral(":id"), id}})
                    .toString()
                    .startsWith(QLatin1String("$argon2id$")));
    const QVariant legacy = scalar(QStringLiteral("SELECT OPPASS FROM USERS WHERE USERS_ID = :id"), {{QStringLiteral(":id"), id}});
    // Either form counts as removed; what matters is that the scrambled text is no longer kept
    // beside the hash.
    EXPECT_TRUE(legacy.isNull() || legacy.toString().isEmpty());
    // The record handed to the start-up is the row as it is now.
    EXPECT_TRUE(login.user()->OPPASSHASH().AsString().startsWith(QLatin1String("$argon2id$")));

    // The same password again is checked against the hash.
    LoginController again(db, prompter);
    again.setUserName(QStringLiteral("LEGACY"));
    again.setPassword(QStringLiteral("pw12"));
    EXPECT_TRUE(again.accept());
    // The same controller has just accepted a login, so this shows that accept() judges the
    // present password anew and does not hold on to its earlier success.
    again.setPassword(QStringLiteral("other"));
    EXPECT_FALSE(again.accept());
}

// A missing password is not a free pass: any typed text is refused. The second try on the same
// controller shows that a refusal leaves it usable, as when the operator corrects the field and
// tries again.
TEST_P(LoginControllerTest, AnOperatorWithoutPasswordLogsInWithAnEmptyOneOnly)
{
    addOperator({QStringLiteral("NOPASS"), QString(), {}, true});
    LoginController login(db, prompter);
    login.setUserName(QStringLiteral("NOPASS"));
    login.setPassword(QStringLiteral("something"));
    EXPECT_FALSE(login.accept());
    login.setPassword(QString());
    EXPECT_TRUE(login.accept());
}

// The table takes two rows with one OPERID. The password of the later row is refused even though
// it fits that row, so the login does not search on for a row that matches.
TEST_P(LoginControllerTest, OfTwoRowsWithOneIdTheFirstIsChecked)
{
    addOperator({QStringLiteral("TWIN"), QStringLiteral("first-one"), {}, true});
    addOperator({QStringLiteral("TWIN"), QStringLiteral("second-one"), {}, true});
    LoginController login(db, prompter);
    login.setUserName(QStringLiteral("TWIN"));
    login.setPassword(QStringLiteral("second-one"));
    EXPECT_FALSE(login.accept());
    login.setPassword(QStringLiteral("first-one"));
    EXPECT_TRUE(login.accept());
}

TEST_P(LoginControllerTest, AnIdWithAQuoteIsDataNotSql)
{
    addOperator({QStringLiteral("ANN"), QStringLiteral("pw"), {}, true});
    LoginController login(db, prompter);
    // Pasted into the statement, this text would close the string and make the condition true for
    // every row. ANN's password is given on purpose: had the lookup returned her row, the login
    // would have succeeded.
    login.setUserName(QStringLiteral("X' OR '1'='1"));
    login.setPassword(QStringLiteral("pw"));
    EXPECT_FALSE(login.accept());
    EXPECT_EQ(prompter.texts(), QStringList{logintexts::userNotValid()});
}

TEST_P(LoginControllerTest, PrefillAndFocus)
{
    LoginController login(db, prompter);
    // The focus starts in the first field still to be filled: the user name while it is empty, the
    // password once a name is set.
    EXPECT_EQ(login.initialFocus(), LoginController::Field::UserName);
    login.setUserName(QStringLiteral("jdoe"));
    EXPECT_EQ(login.userName(), QStringLiteral("JDOE"));
    EXPECT_EQ(login.initialFocus(), LoginController::Field::Password);
    // A prefilled password loses the white space around it, here two leading blanks and a trailing
    // blank with a line end.
    login.prefillPassword(QStringLiteral("  secret \n"));
    EXPECT_EQ(login.password(), QStringLiteral("secret"));
    // Typed passwords keep their blanks.
    login.setPassword(QStringLiteral(" a b "));
    EXPECT_EQ(login.password(), QStringLiteral(" a b "));
}

KV_DB_INSTANTIATE(LoginControllerTest);

TEST(LoginController, TheArtistsPageOpensThroughTheLauncher)
{
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    // No database is passed, since following the link does not need one. The recording launcher
    // notes the request, so no browser starts during the test.
    LoginController login(nullptr, prompter, &launcher);
    ASSERT_TRUE(login.canOpenArtistPage());
    login.openArtistPage();
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records().first().kind, kv::launch::LaunchRecord::Kind::Url);
    EXPECT_EQ(launcher.records().first().target, LoginController::artistPage().toString());
    EXPECT_TRUE(prompter.prompts().isEmpty());
    // A page that cannot be opened is a warning; the dialog goes on.
    launcher.failNext(QStringLiteral("No program opens https://..."));
    login.openArtistPage();
    // The launcher's own text is what the user sees, and it is the only message because the
    // successful opening before it showed none.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("No program opens https://...")});
    EXPECT_EQ(prompter.prompts().first().kind, kv::prompt::Kind::Warning);
    // Without a launcher there is no link to follow.
    LoginController plain(nullptr, prompter);
    EXPECT_FALSE(plain.canOpenArtistPage());
}

TEST(LoginController, VersionText)
{
    struct Case {
        const char *fileVersion;
        const char *text;
    };
    for (const Case &c : {Case{"5.0.0.123", "Version 5.0.0.123"}, Case{"XXX.1.2.3", "Version 5.0.0 Pre-Release"},
                          Case{"7.1.4.88", "Version 5.0.0.88"}, Case{"5.0.0", "Version 5.0.0."}}) {
        EXPECT_EQ(LoginController::versionText(QLatin1String(c.fileVersion)), QLatin1String(c.text)) << c.fileVersion;
    }
}

} // namespace
} // namespace kvtest
