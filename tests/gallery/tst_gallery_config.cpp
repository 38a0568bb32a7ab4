// Gallery pictures of the configuration utility: its window on every page it
// carries, over a demo server with a department, users and a template.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>

#include <config/core/pagenames.h>
#include <users/userdetails.h>
#include <config/widgets/changepassworddlg.h>
#include <config/widgets/mainform.h>

#include <QTabWidget>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::config;

// The demo object prepares the server's department, users and template, logs in and then builds
// the window, and the test walks that one window from page to page, saving a picture of each.
// Pages take their subject from the session value USERDEPTID, which holds a department, a user or
// a template in turn, so it has to be set before the page is shown. Its members depend on each
// other: the window is built over the host inside folders and, being declared later, is destroyed
// first.
struct ConfigDemo {
    ConfigDemo()
    {
        widgetApplication();
        folders = std::make_unique<config::ConfigFolders>(Engine::SQLite);
        // A constructor cannot return the failure, so it stops here and leaves window null. The
        // test asserts valid() before it uses the window.
        if (!folders->valid())
            return;
        // The new department's id is needed at once, as each user below is added to it.
        const qint64 help = folders->addDepartment(QStringLiteral("HELP"), QStringLiteral("Help desk"));
        // The only user id that is kept, because the user details page is later opened for this
        // user.
        ann = folders->addUser(QStringLiteral("ANN"), QStringLiteral("Ann Archer"), help, true);
        folders->addUser(QStringLiteral("BOB"), QStringLiteral("Bob Baker"), help, true);
        folders->addUser(QStringLiteral("OLD"), QStringLiteral("Old Timer"), help, false);
        (void)folders->database()->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"),
                                          {{QStringLiteral("OPNAME"), QStringLiteral("First line")},
                                           {QStringLiteral("SEC_ADD_INQUIRY"), true},
                                           {QStringLiteral("SEC_REFER_INQUIRY"), true}});
        (void)folders->data().ValidLogin(QStringLiteral("ADMIN"), config::ConfigFolders::adminPassword());
        // Built last, after the rows are in place and the login was made.
        window = std::make_unique<TfrmMainForm>(folders->host(), folders->serverDir(), nullptr);
    }
    // Pages are remembered by default; the login page and the hub are shown with false.
    void show(const QString &page, bool remember = true) { folders->host().ShowPage(page, remember); }

    std::unique_ptr<config::ConfigFolders> folders;
    std::unique_ptr<TfrmMainForm> window;
    qint64 ann = 0;
};

const QSize kWindow(538, 428);

} // namespace

TEST(GalleryConfig, EveryPageOfTheConfigurationWindow)
{
    ConfigDemo demo;
    ASSERT_TRUE(demo.folders->valid()) << demo.folders->error().toStdString();
    auto &data = demo.folders->data();

    demo.show(pages::login(), false);
    save(*demo.window, QStringLiteral("TfrmLoginKelvaro"), kWindow);

    demo.show(pages::hub(), false);
    save(*demo.window, QStringLiteral("TEntryMenuForm"), kWindow);
    // After each change of this group the hub is shown again, so that it is entered with the new
    // setting. STD is put in before the remaining pages follow.
    demo.folders->setGroup(QStringLiteral("CONTACTMGR"), QString());
    demo.show(pages::hub(), false);
    save(*demo.window, QStringLiteral("TEntryMenuForm-Welcome"), kWindow);
    demo.folders->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    demo.show(pages::hub(), false);

    demo.show(pages::configSelect());
    save(*demo.window, QStringLiteral("TConfigSelectForm"), kWindow);

    demo.show(pages::usersDepts());
    save(*demo.window, QStringLiteral("TUsersDeptsMain"), kWindow);

    // The id is looked up by the department's code and stored as decimal text, as the session
    // holds strings.
    data.SetSession(QStringLiteral("USERDEPTID"), QString::number(demo.folders->scalar(QStringLiteral("SELECT DEPTS_ID FROM DEPTS WHERE DEPTID = 'HELP'")).toLongLong()));
    demo.show(pages::deptDetails());
    save(*demo.window, QStringLiteral("TDeptDetails"), kWindow);

    data.SetSession(QStringLiteral("USERDEPTID"), QString::number(demo.ann));
    demo.show(pages::userDetails());
    save(*demo.window, QStringLiteral("TUserDetails"), kWindow);
    // The search covers only the page now on display. A missing tab control ends the test here
    // instead of leading to a null pointer below.
    auto *tabs = demo.window->pageView()->findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(TUserDetails::SecurityRights);
    save(*demo.window, QStringLiteral("TUserDetails-SecurityRights"), kWindow);

    // The template is itself a row of USERS, inserted by ConfigDemo with the name First line, so
    // its id goes into the same session value as a user's.
    data.SetSession(QStringLiteral("USERDEPTID"), QString::number(demo.folders->scalar(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPNAME = 'First line'")).toLongLong()));
    demo.show(pages::templateDetails());
    save(*demo.window, QStringLiteral("TTemplateDetails"), kWindow);
    // The tab control is searched for again because the window now shows another page, and the
    // pointer found on the user page belongs to that one. Tab indexes start at 0, so 1 is the
    // second tab.
    demo.window->pageView()->findChild<QTabWidget *>()->setCurrentIndex(1);
    save(*demo.window, QStringLiteral("TTemplateDetails-AccessRights"), kWindow);

    demo.show(pages::myKelvaro());
    save(*demo.window, QStringLiteral("KvConfig-NotAvailable"), kWindow);

    // A window of its own and not a page, hence the separate size.
    TChangePasswordDlg dialog;
    save(dialog, QStringLiteral("TChangePasswordDlg"), QSize(320, 130));
}

} // namespace kvtest
