// The login dialog's window: the user field forces upper case, the focus goes
// where the controller says, OK stays open on a refusal with the field's text
// selected, and Cancel closes at once.

#include <clientfixture.h>

#include <mainform/loginform.h>

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <tables/kelvarodminterfaces.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <clientprogramfixture.h>

#include <gtest/gtest.h>

using namespace kv::client;

namespace kvtest {
namespace {

// The one widget application of this test program.
QApplication &app() { return widgetApplication(); }

// Gives each test a demo server of its own on SQLite with one open connection. The prompter
// records the messages, so the tests can compare their texts without a message box stopping them.
class LoginFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is made.
        app();
        server = DemoServer::create(Engine::SQLite);
        ASSERT_NE(server, nullptr);
        auto c = server->connect();
        ASSERT_TRUE(c.ok());
        connection = *c;
    }
    // Declared before the connection: members are destroyed in reverse order, so the fixture lets
    // go of its connection before the server goes.
    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> connection;
    kv::prompt::ScriptedPrompter prompter;
};

TEST_F(LoginFormTest, TypedUserIdIsUpperCaseAndARefusalKeepsTheDialogOpen)
{
    LoginController controller(connection, prompter);
    TLoginFrm dialog(controller);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quenlix Kelvaro"));
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("&Login"));
    int result = -1;
    // exec() blocks in its own event loop, so the user's steps are queued beforehand and run once
    // that loop has started.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dialog.focusWidget(), dialog.edt_UserName); // the focus within the dialog, active or not
        // Sent as key presses, the way a user types, so the change to upper case is seen as it
        // happens.
        QTest::keyClicks(dialog.edt_UserName, QStringLiteral("lchen"));
        EXPECT_EQ(dialog.edt_UserName->text(), QStringLiteral("LCHEN"));
        QTest::keyClicks(dialog.edt_Password, QStringLiteral("nope"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), dialog.edt_Password); // the focus within the dialog, active or not
        // The refused password is selected, so that typing again replaces it.
        EXPECT_EQ(dialog.edt_Password->selectedText(), QStringLiteral("nope"));

        // The controller names the field at fault: an unknown user sends the focus back to the
        // user field, although the password is still wrong too.
        dialog.edt_UserName->setText(QStringLiteral("NOSUCH"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_EQ(dialog.focusWidget(), dialog.edt_UserName); // the focus within the dialog, active or not
        EXPECT_EQ(dialog.edt_UserName->selectedText(), QStringLiteral("NOSUCH"));

        dialog.edt_UserName->setText(QStringLiteral("LCHEN"));
        dialog.edt_Password->setText(server->password());
        // The accepted login ends exec(). If it were refused, the dialog would stay open and the
        // test would not go on.
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    result = dialog.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    // Three clicks on the button give two messages, in the order of the refusals; the login that
    // succeeds adds none.
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("The specified password is invalid."),
                                             QStringLiteral("The User Specified is not Valid")}));
    ASSERT_NE(controller.user(), nullptr);
    EXPECT_EQ(controller.user()->OPERID().AsString(), QStringLiteral("LCHEN"));
}

TEST_F(LoginFormTest, CancelClosesAtOnceEvenWithEmptyFields)
{
    LoginController controller(connection, prompter);
    TLoginFrm dialog(controller);
    QTimer::singleShot(0, [&] { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // No message means that Cancel skips the check of the fields, which are empty here.
    EXPECT_TRUE(prompter.prompts().isEmpty());
    EXPECT_EQ(controller.user(), nullptr);
}

TEST_F(LoginFormTest, APrefilledUserPutsTheFocusOnThePassword)
{
    LoginController controller(connection, prompter);
    // Both values are given before the dialog is built, which takes them over: the name in upper
    // case, the password without its outer blanks.
    controller.setUserName(QStringLiteral("mgrace"));
    controller.prefillPassword(QStringLiteral("  abc  "));
    TLoginFrm dialog(controller);
    dialog.show();
    // Lets the events of show() run before the fields and the focus are looked at.
    QApplication::processEvents();
    EXPECT_EQ(dialog.edt_UserName->text(), QStringLiteral("MGRACE"));
    EXPECT_EQ(dialog.edt_Password->text(), QStringLiteral("abc"));
    EXPECT_EQ(dialog.focusWidget(), dialog.edt_Password);
    EXPECT_TRUE(dialog.VerPnl->text().startsWith(QLatin1String("Version 5.0.0")));
}

TEST_F(LoginFormTest, TheArtistLinkGoesToTheLauncher)
{
    kv::launch::RecordingLauncher launcher;
    LoginController controller(connection, prompter, &launcher);
    TLoginFrm dialog(controller);
    EXPECT_TRUE(dialog.RzURLLabel1->text().contains(QLatin1String("<a href=")));
    // The signal is sent directly, without a click on the link. "artist" is only the link's name;
    // the address opened is the controller's artistPage().
    Q_EMIT dialog.RzURLLabel1->linkActivated(QStringLiteral("artist"));
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records().first().target, LoginController::artistPage().toString());
}

} // namespace
} // namespace kvtest
