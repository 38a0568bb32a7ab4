// The logged-in operator's list rights reach the pick-list control: each
// operator's USERS flags decide which buttons of the look-up dialog work.

#include "launchfixture.h"

#include <launch/widgets/listeditrights.h>

#include <picklist/listeditcontroller.h>
#include <picklist/picklistdata.h>
#include <picklist/widgets/listeditdlg.h>
#include <picklist/widgets/orvlistedit.h>

#include <framework/framework.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Returns the process's single QApplication, made on first use. The arguments are static because
// Qt refers to them for as long as the application lives.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "tst_client_shell_launch_rights";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

class ListEditRightsTest : public LaunchTest {};

TEST_P(ListEditRightsTest, RightsPerUser)
{
    application();
    // The type registries are global and outlive a single test, which runs once per engine.
    // Clearing them first keeps registrations made for an earlier database from being used with
    // this one.
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    // ADDER and EDITOR hold one right each, so a mix-up of the two flags fails here, which an
    // all-or-nothing pair of users would not reveal.
    struct Case {
        const char *operId;
        bool add, edit, supervisor;
    } cases[] = {
        {"NOBODY", false, false, false},
        {"ADDER", true, false, false},
        {"EDITOR", false, true, false},
        {"BOSS", true, true, true},
    };
    // All four users are stored before the first is checked, so each look-up has to find its own
    // row among the others.
    for (const Case &c : cases) {
        auto id = db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"),
                             {{QStringLiteral("OPERID"), QString::fromLatin1(c.operId)},
                              {QStringLiteral("OPNAME"), QString::fromLatin1(c.operId)},
                              {QStringLiteral("SEC_ADD_LISTITEM"), c.add},
                              {QStringLiteral("SEC_EDIT_LISTITEM"), c.edit},
                              {QStringLiteral("SUPERVISOR"), c.supervisor}});
        ASSERT_TRUE(id.ok()) << id.error().toStdString();
    }
    kv::picklist::PickListStore store(db);
    for (const Case &c : cases) {
        auto users = kv::data::TUSERSDM::Create(db)->Select(
            QStringLiteral("OPERID = '%1'").arg(QString::fromLatin1(c.operId)), QString(), 0, false, QStringLiteral("*"));
        // Guards the front() call below, which is undefined on an empty result.
        ASSERT_EQ(users.size(), 1u);
        kv::maindata::CurrentUser user;
        user.set(kv::data::As<kv::data::IUSERS>(users.front()));
        kv::picklist::TorvListEdit edit(store, prompter);
        edit.setListTable(QStringLiteral("INQUIRY"));
        edit.setListField(QStringLiteral("LINE"));
        // The rights go in before the reload and the refresh, because the dialog's actions are
        // examined as they stand after that refresh.
        kv::maindata::ApplyListEditRights(user, edit);
        ASSERT_TRUE(edit.controller().reload().ok());
        edit.lookupDialog()->refresh();
        EXPECT_EQ(edit.lookupDialog()->insertAction()->isEnabled(), c.add) << c.operId;
        EXPECT_EQ(edit.lookupDialog()->optionsAction()->isEnabled(), c.edit) << c.operId;
        // The default action is hidden without the edit right, whereas the insert and options
        // actions are only disabled.
        EXPECT_EQ(edit.lookupDialog()->defaultAction()->isVisible(), c.edit) << c.operId;
        // "&" binds tighter than "?:", so this tests the delete bit alone. Deleting follows the
        // supervisor flag: EDITOR may edit but not delete.
        EXPECT_EQ(edit.controller().dialog().permissions() & kv::picklist::PermDelete ? true : false, c.supervisor) << c.operId;
        // Checks the conversion of the rights without the widget, so a failure can be placed in
        // one or the other.
        const auto rights = kv::maindata::pickListRights(user.listEditRights());
        EXPECT_EQ(rights.add, c.add);
        EXPECT_EQ(rights.edit, c.edit);
        EXPECT_EQ(rights.supervisor, c.supervisor);
    }
}

KV_DB_INSTANTIATE(ListEditRightsTest);

} // namespace
} // namespace kvtest
