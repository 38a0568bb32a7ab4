// Gallery pictures of the pick-list control and its dialogs and of the launch
// pad's windows, over a demo server with a status list, launch items and
// links.

#include "gallery.h"

#include <clientprogramfixture.h>

#include <launch/widgets/launchmanager.h>
#include <launch/widgets/launchprop.h>
#include <launch/widgets/listlinksdlg.h>
#include <picklist/listeditcontroller.h>
#include <picklist/picklistregistry.h>
#include <picklist/widgets/itemeditdlg.h>
#include <picklist/widgets/listeditcnfgdlg.h>
#include <picklist/widgets/listeditdlg.h>
#include <picklist/widgets/orvlistedit.h>
#include <picklist/widgets/picklisteditdlg.h>

#include <db/connection.h>
#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>

#include <QFormLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// A demo server with an inquiry status list, launch items and link lists, as
// an operator would have set them up.
struct LaunchPadDemo {
    // Creates the application first, so tests that use this fixture need not do it themselves.
    // When the server or the connection fails, the constructor returns early with db still null,
    // which is why each test asserts demo.db before going on. The results of the later inserts are
    // not kept, so a set db tells only that the connection was made.
    LaunchPadDemo()
    {
        widgetApplication();
        server = DemoServer::create(Engine::SQLite);
        if (!server)
            return;
        auto c = server->connect();
        if (!c)
            return;
        db = *c;
        // The table and field names stored here are the ones the tests later use to find the list,
        // so INQUIRY and STATUS must stay the same in both places.
        auto list = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                               {{QStringLiteral("TABLE_NAME"), QStringLiteral("INQUIRY")},
                                {QStringLiteral("FIELD_NAME"), QStringLiteral("STATUS")},
                                {QStringLiteral("TITLE"), QStringLiteral("Inquiry Status")}});
        // A failed insert gives 0, the same value the member starts with.
        listsId = int(list.valueOr(0));
        // Each pair is a value and its description. Open and Opened share a beginning, and Closed
        // has an empty description, so the pictures also cover those cases.
        const char *items[][2] = {{"Open", "Being worked on"}, {"Opened", "Just opened"}, {"Waiting", "Waiting for the customer"},
                                  {"Closed", ""}, {"Escalated", "Passed to second line"}};
        // The default flag compares the whole value: Open gives true, while Opened differs from it
        // and gives false, so the list ends up with one default.
        for (const auto &item : items)
            (void)db->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                             {{QStringLiteral("LISTS_ID"), listsId},
                              {QStringLiteral("FIELD_VAL"), QString::fromLatin1(item[0])},
                              {QStringLiteral("ITEMDESC"), QString::fromLatin1(item[1])},
                              {QStringLiteral("ISDEFAULT"), qstrcmp(item[0], "Open") == 0}});
        // Description, target and parameters of each item: a program with a parameter, a web
        // address and a document, the last two with empty parameters.
        const char *launches[][3] = {{"Remote support tool", "/opt/remote/rsupport", "--session"},
                                     {"Product manuals", "https://docs.example.com/manuals", ""},
                                     {"Price list", "/srv/shared/pricelist.ods", ""}};
        for (const auto &item : launches)
            (void)db->insert(QStringLiteral("LAUNCH"), QStringLiteral("LAUNCH_ID"),
                             {{QStringLiteral("LAUNCHDATE"), QDateTime(QDate(2026, 11, 2), QTime(9, 15))},
                              {QStringLiteral("LAUNCHDESC"), QString::fromLatin1(item[0])},
                              {QStringLiteral("LAUNCHFILE"), QString::fromLatin1(item[1])},
                              {QStringLiteral("LAUNCHPARM"), QString::fromLatin1(item[2])},
                              {QStringLiteral("LAUNCHUSER"), QStringLiteral("MGRACE")}});
        // Each link is one line ended by a carriage return and line feed, with tabs after the
        // title and after the address, and here nothing after the second tab. The number 1 and the
        // name ADMIN are given again in the links dialog test, which reads this list back.
        kv::launchpad::LinkListStore store(db);
        (void)store.writeUser(kv::launchpad::kLinksKey, 1, QStringLiteral("ADMIN"),
                              QStringLiteral("Vendor portal\thttps://vendor.example.com\t\r\nKnowledge base\thttps://kb.example.com\t\r\n"));
    }
    // Declared before db so that it is destroyed after it: the fixture lets go of its connection
    // before the server goes away.
    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> db;
    int listsId = 0;
    kv::prompt::ScriptedPrompter prompter;
};

TEST(Gallery, TorvListEdit)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::picklist::PickListStore store(demo.db);
    QWidget form;
    auto *layout = new QFormLayout(&form);
    // The form owns the edit as its parent and is declared after the store and the demo, so the
    // edit is deleted while both still exist.
    auto *edit = new kv::picklist::TorvListEdit(store, demo.prompter, &form);
    edit->setListTable(QStringLiteral("INQUIRY"));
    edit->setListField(QStringLiteral("STATUS"));
    layout->addRow(QStringLiteral("Status"), edit);
    form.show();
    edit->setFocus();
    // Typed after the table and field are set, so the control already knows its list. Ignoring
    // case, Waiting is the one demo value that starts with these letters.
    QTest::keyClicks(edit, QStringLiteral("wa"));
    save(form, QStringLiteral("TorvListEdit"), QSize(320, 60));
}

TEST(Gallery, TListEditDlg)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::picklist::PickListStore store(demo.db);
    kv::picklist::ListEditDlgController controller(store, demo.prompter);
    // The flags are combined with a bitwise or, so the dialog is drawn for an operator who holds
    // all four rights.
    controller.setPermissions(kv::picklist::PermAdd | kv::picklist::PermEdit | kv::picklist::PermDelete | kv::picklist::PermOptions);
    ASSERT_TRUE(controller.setList(*store.load(demo.listsId)).ok());
    controller.setFocused(1);
    kv::picklist::TListEditDlg dialog(controller);
    // Called once the controller has its permissions, list and focused row, so the dialog is drawn
    // from the finished state.
    dialog.refresh();
    save(dialog, QStringLiteral("TListEditDlg"), QSize(400, 300));
}

TEST(Gallery, TItemEditDlg)
{
    // The dialog gets its values directly and needs no database, so the demo fixture is left out
    // and the application must be created here.
    widgetApplication();
    kv::picklist::TItemEditDlg dialog;
    dialog.setValues(QStringLiteral("Waiting"), QStringLiteral("Waiting for the customer"));
    save(dialog, QStringLiteral("TItemEditDlg"), QSize(360, 130));
}

TEST(Gallery, TListEditCnfgDlg)
{
    widgetApplication();
    kv::prompt::ScriptedPrompter prompter;
    kv::picklist::TListEditCnfgDlg dialog(prompter);
    dialog.setValues(QStringLiteral("Inquiry Status"), false, true);
    save(dialog, QStringLiteral("TListEditCnfgDlg"), QSize(360, 150));
}

TEST(Gallery, TPickListEditDlg)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::picklist::PickListRegistry registry(demo.db);
    // Finds the list by the table and field names the fixture stored; the dialog then works on the
    // attached list through the registry, which therefore has to outlive it.
    auto kit = registry.attach(QStringLiteral("INQUIRY"), QStringLiteral("STATUS"));
    ASSERT_TRUE(kit.ok());
    kv::picklist::TPickListEditDlg dialog(registry, *kit, demo.prompter);
    dialog.SetListId({true, true, false});
    // A beginning is enough to tell the values apart here: Waiting is the one item that starts
    // with Wait.
    dialog.LocateValue(QStringLiteral("Wait"));
    save(dialog, QStringLiteral("TPickListEditDlg"), QSize(355, 315));
}

TEST(Gallery, Tfrm_LaunchManager)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::launch::RecordingLauncher launcher;
    // The fixture stores its launch items under MGRACE, so the window is opened for that same
    // user.
    kv::launchpad::LaunchManagerController controller(demo.db, demo.prompter, launcher, {QStringLiteral("MGRACE"), {}});
    kv::launchpad::Tfrm_LaunchManager window(controller);
    save(window, QStringLiteral("Tfrm_LaunchManager"), QSize(560, 400));
}

TEST(Gallery, Tfrm_LaunchItemProperties)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::launchpad::LaunchItemPropsController props(demo.prompter, true);
    // Filled in by hand with the values of the first demo launch item; the row is not read from
    // the database.
    kv::launchpad::LaunchRow row{0, QDateTime(QDate(2026, 11, 2), QTime(9, 15)), QStringLiteral("Remote support tool"),
                                 QStringLiteral("/opt/remote/rsupport"), QStringLiteral("--session"), QStringLiteral("MGRACE"), true};
    kv::launchpad::Tfrm_LaunchItemProperties dialog(props, row);
    save(dialog, QStringLiteral("Tfrm_LaunchItemProperties"), QSize(460, 230));
}

TEST(Gallery, TListLinksDlg)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::launchpad::LinkListStore store(demo.db);
    // The same number and user name the fixture wrote its two links under; with another pair the
    // dialog would be asking for a different list.
    kv::launchpad::ListLinksController controller(store, {1, QStringLiteral("ADMIN"), true});
    // Runs before the dialog is built, so a failure to get the links ends the test here and not in
    // an empty picture.
    ASSERT_TRUE(controller.EditLinks().ok());
    kv::launchpad::TListLinksDlg dialog(controller, demo.prompter);
    dialog.setUp();
    save(dialog, QStringLiteral("TListLinksDlg"), QSize(520, 300));
}

TEST(Gallery, TLinkPropsDlg)
{
    widgetApplication();
    kv::prompt::ScriptedPrompter prompter;
    kv::launchpad::LinkPropsController props(prompter);
    props.EditLaunchItem(false);
    kv::launchpad::TLinkPropsDlg dialog(props);
    dialog.edDescription->setText(QStringLiteral("Price list"));
    dialog.edUrl->setText(QStringLiteral("/srv/shared/pricelist.ods"));
    // Follows the two setText() calls, so the mode chosen by EditLaunchItem() is applied to fields
    // that already hold their text.
    dialog.applyMode();
    save(dialog, QStringLiteral("TLinkPropsDlg"), QSize(420, 140));
}

} // namespace
} // namespace kvtest
