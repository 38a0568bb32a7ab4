// The new-user walk: the administrator creates an agent in the configuration
// window (its real page views, offscreen) over the demo help desk, with a
// password and no rights template; the agent then logs in to the real client
// through its login dialog and finds the inquiry commands of the queue screen
// (Go to, Lookup) enabled. On SQLite and PostgreSQL.

#include <clientprogram.h>
#include <clientprogramfixture.h>
#include <testsupport.h>

#include <mainform/mainform.h>
#include <prompter/scriptedprompter.h>

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <config/core/corepages.h>
#include <configworkstation.h>
#include <users/userdetails.h>
#include <users/userspages.h>
#include <config/widgets/changepassworddlg.h>
#include <config/widgets/mainform.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// A control of the configuration page shown, by its name.
template <typename W>
W *childOf(QWidget *view, const QString &name)
{
    return view ? view->findChild<W *>(name) : nullptr;
}

class NewUserWalk : public ::testing::TestWithParam<Engine> {};

TEST_P(NewUserWalk, AnAgentMadeInTheConfigurationLogsInWithTheQueueCommandsEnabled)
{
    widgetApplication();
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    auto server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);

    // The administrator's workstation: the configuration window over the help desk.
    {
        auto connection = server->connect();
        ASSERT_TRUE(connection.ok()) << connection.error().toStdString();
        auto station = ConfigWorkstation::open(*server, *connection);
        ASSERT_NE(station, nullptr);
        auto &host = station->host();
        auto &window = station->window();
        auto &prompter = station->prompter();
        auto button = [&window](const QString &text) -> QPushButton * {
            for (auto *b : window.pageView()->findChildren<QPushButton *>())
                if (b->text() == text)
                    return b;
            return nullptr;
        };
        auto click = [](QAbstractButton *b) {
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
        };
        auto type = [](QLineEdit *edit, const QString &text) {
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };

        ASSERT_TRUE(station->logIn(server->password()));
        click(button(QStringLiteral("Users and Departments")));
        click(button(QStringLiteral("Add &User")));
        ASSERT_EQ(host.currentClassName(), kv::config::pages::userDetails());
        type(childOf<QLineEdit>(window.pageView(), QStringLiteral("edUserId")), QStringLiteral("NEWAGENT"));
        type(childOf<QLineEdit>(window.pageView(), QStringLiteral("edUserName")), QStringLiteral("New Agent"));
        auto *depts = childOf<QComboBox>(window.pageView(), QStringLiteral("cbDepts"));
        ASSERT_NE(depts, nullptr);
        ASSERT_GT(depts->count(), 0);
        depts->setCurrentIndex(0);
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<kv::config::TChangePasswordDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->passwordEdit()->setText(QStringLiteral("Welcome-42"));
            dialog->confirmationEdit()->setText(QStringLiteral("Welcome-42"));
            dialog->accept();
        });
        click(childOf<QPushButton>(window.pageView(), QStringLiteral("btnChangePassword")));
        // The rights tab saves the new user first; its module boxes start all checked.
        auto *tabs = childOf<QTabWidget>(window.pageView(), QStringLiteral("RzPageControl1"));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(kv::config::TUserDetails::SecurityRights);
        QApplication::processEvents();
        ASSERT_EQ(tabs->currentIndex(), int(kv::config::TUserDetails::SecurityRights))
            << prompter.texts().join(QLatin1Char('|')).toStdString();
        for (const char *module : {"ckModuleCURRENT", "ckModuleHISTORY", "ckModuleEMAIL"}) {
            auto *box = childOf<QCheckBox>(window.pageView(), QLatin1String(module));
            ASSERT_NE(box, nullptr) << module;
            EXPECT_TRUE(box->isChecked()) << module;
        }
        // The administrator takes the known issues away from this agent.
        auto *bugs = childOf<QCheckBox>(window.pageView(), QStringLiteral("ckModuleBUGS"));
        ASSERT_NE(bugs, nullptr);
        QTest::mouseClick(bugs, Qt::LeftButton);
        EXPECT_FALSE(bugs->isChecked());
        click(window.nextButton()); // "&Save"
        ASSERT_EQ(host.currentClassName(), kv::config::pages::usersDepts()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    }

    // The agent's workstation: the real client, logged in through its login dialog.
    LoggedInClient client(*server, QStringLiteral("newagent"), {}, QStringLiteral("Welcome-42"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    kv::client::TMainForm *form = client.program->mainForm();
    ASSERT_NE(form, nullptr);
    for (const char *name : {"act_Goto", "act_Lookup"}) {
        QAction *action = form->actions().action(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
    }
    auto other = server->connect();
    ASSERT_TRUE(other.ok());
    auto list = (*other)->scalar(QStringLiteral("SELECT S.DATA FROM USERSETTINGS S JOIN USERS U ON U.USERS_ID = S.USERS_ID "
                                                "WHERE U.OPERID = 'NEWAGENT' AND S.KEY = 'TABSECURITY'"));
    ASSERT_TRUE(list.ok()) << list.error().toStdString();
    EXPECT_EQ(list->toString(), QStringLiteral("CONTACTS;EMAIL;HISTORY;HOTTIPS;CURRENT;RMA;INFOBASE;SENDEMAIL"));
}

INSTANTIATE_TEST_SUITE_P(Engines, NewUserWalk, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
