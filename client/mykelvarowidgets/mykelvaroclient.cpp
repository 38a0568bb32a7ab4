/*
 * Connects the My Kelvaro page, the sticky notes and the online-user window to the running client.
 * The data module, main window, prompter and launcher are wrapped in callbacks, so the page and
 * the note store know nothing of those classes. The callbacks hold references or pointers to these
 * objects, which therefore have to outlive the page and the note store made here. The page builder
 * and clientStickyNotes share settingOrTrue and noteSettings, so both apply the same switches and
 * read the same defaults.
 */
#include "mykelvaroclient.h"

#include "mykelvaropage.h"

#include <maindata/globaldata.h>
#include <mainform/mainform.h>
#include <tables/kelvarodminterfaces.h>
#include <launch/linklist.h>
#include <prompter/prompter.h>

#include <foundation/booltext.h>
#include <settings/kelvarosettings.h>
#include <client/shell/start/programstarter.h>

#include <dialogswidgets/referfrm.h>

#include <QAction>
#include <QPushButton>
#include <QTreeView>

namespace kv::mykelvaro {

namespace {
// A "STICKYNOTES" switch; true when absent or unreadable.
bool settingOrTrue(maindata::TMainData &mainData, const QString &name)
{
    // Three cases end as true: a missing setting through the "True" default, text that is no
    // boolean through the second default, and a read that throws. A stored false value is what
    // turns a switch off.
    try {
        return StrToBoolDef(mainData.Settings().GetSettingDef(QStringLiteral("STICKYNOTES"), name, QStringLiteral("True")), true);
    } catch (const std::exception &) {
        // True is the stricter answer: StickyNotes::canChangeDefaults then asks for a supervisor,
        // so a failed read does not open the defaults to other users.
        return true;
    }
}
// The sticky notes' defaults in the settings store. A group that is not
// stored yet reads as empty: the built-in defaults.
StickySettings noteSettings(maindata::TMainData &mainData)
{
    // Both functions keep a reference to mainData and look up Settings() when called, so later
    // changes to the store are seen.
    StickySettings n;
    n.get = [&mainData](const QString &group, const QString &name) {
        try {
            return mainData.Settings().GetSettingDef(group, name, QString());
        } catch (const std::exception &) {
            return QString();
        }
    };
    n.save = [&mainData](const QString &group, const QList<std::pair<QString, QString>> &values) {
        auto &settings = mainData.Settings();
        try {
            settings.LoadSettings(group); // the group as stored now
        } catch (const std::exception &) {
            // Not stored yet: saving adds it.
        }
        // Values are set one by one and the group is saved once at the end. Errors from setting or
        // saving are not caught here and reach the caller.
        for (const auto &[name, value] : values)
            settings.SetSetting(group, name, value);
        settings.SaveSettings(group);
    };
    return n;
}
} // namespace

std::unique_ptr<StickyNotes> clientStickyNotes(maindata::TMainData &mainData)
{
    // With nobody logged in the user keeps its defaults: id 0, no supervisor right and both
    // switches on.
    StickyUser user;
    if (auto u = mainData.CurrentUser())
        user = StickyUser{u->USERS_ID().AsInteger(), u->OPERID().AsString(), u->OPNAME().AsString(), u->SUPERVISOR().AsBoolean(),
                          settingOrTrue(mainData, QStringLiteral("RequireAdminToAssign")),
                          settingOrTrue(mainData, QStringLiteral("RequireAdminToChange"))};
    auto notes = std::make_unique<StickyNotes>(mainData.Connection(), user, [] { return QDateTime::currentDateTime(); });
    notes->setSettings(noteSettings(mainData));
    return notes;
}

void showOnlineUsers(const inquiry::DialogServices &services, QWidget *parent)
{
    // The dialog works on this model, so the model is declared first and is destroyed after the
    // dialog.
    inquiry::ReferModel model(services);
    model.setCaption(QStringLiteral("User/Department List"));
    model.setOptionsVisible(false);
    model.ShowOnlineOnly();
    inquiry::TReferFrm dialog(model, parent);
    dialog.setWindowTitle(model.caption());
    dialog.vstUsers()->expandAll();
    // The window is for viewing, so there is nothing to confirm; a dialog without this button is
    // accepted too.
    if (auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOK")))
        ok->hide();
    // The button is found by its caption, including the & of the shortcut. It becomes the default
    // so that Enter closes the list now that OK is hidden.
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == QLatin1String("&Cancel")) {
            b->setText(QStringLiteral("&Close"));
            b->setDefault(true);
        }
    dialog.exec();
}

QWidget *createMyKelvaroPage(maindata::TMainData &mainData, prompt::Prompter &prompter, launch::Launcher *launcher, client::TMainForm &mainForm,
                                               std::function<void(const QString &tipId)> openHotTip, std::function<void()> showUsers,
                                               QWidget *parent, std::function<void(const QString &bugName)> openKnownIssue)
{
    MyKelvaroPageServices s;
    s.dashboard.connection = mainData.Connection();
    if (auto user = mainData.CurrentUser()) {
        s.dashboard.user.usersId = user->USERS_ID().AsInteger();
        s.dashboard.user.operId = user->OPERID().AsString();
        s.dashboard.user.opName = user->OPNAME().AsString();
        s.dashboard.user.deptsId = user->DEPTS_ID().AsInteger();
        s.supervisor = user->SUPERVISOR().AsBoolean();
    }
    s.dashboard.getSetting = [&mainData](const QString &name) { return mainData.GetDashboardSetting(name); };
    s.dashboard.setSetting = [&mainData](const QString &name, const QString &value) { mainData.SetDashboardSetting(name, value); };
    s.dashboard.recentInquiries = [&mainData] { return mainData.GetRecentInquiries(); };
    s.dashboard.recentIssues = [&mainData] { return mainData.GetRecentIssues(); };
    s.prompter = &prompter;
    s.openInquiry = [&mainForm](const QString &inqNo) { mainForm.OpenInquiryByNumber(inqNo); };
    s.openHotTip = std::move(openHotTip);
    s.openKnownIssue = std::move(openKnownIssue);
    s.showUsers = std::move(showUsers);
    s.openBoard = [&mainForm](int bbsId) { mainForm.BulletinBoardClick(bbsId); };
    // Without a launcher s.launch stays empty, and the page then shows its link buttons disabled.
    if (launcher)
        s.launch = [launcher, &prompter](const QString &target, const QString &parameters) {
            // A failed start is reported with the launcher's own error text; a successful one
            // shows nothing.
            if (auto started = launchpad::launchItem(*launcher, target, parameters); !started)
                prompter.error(QStringLiteral("Quenlix Kelvaro"), started.error());
        };
    // The main window's own list editors; they rebuild its Launch menu.
    auto trigger = [&mainForm](const char *name) {
        // The action is looked up at the time of the click; if it is not found, the click does
        // nothing.
        if (auto *action = mainForm.findChild<QAction *>(QString::fromLatin1(name)))
            action->trigger();
    };
    s.configure = [&mainForm] { mainForm.programs().startMyKelvaroConfiguration(); };
    s.requireAdminToAssignNotes = settingOrTrue(mainData, QStringLiteral("RequireAdminToAssign"));
    s.requireAdminToChangeNotes = settingOrTrue(mainData, QStringLiteral("RequireAdminToChange"));
    s.noteSettings = noteSettings(mainData);
    // The links action decides for both editors. When it is absent both callbacks stay empty and
    // the page leaves out its edit buttons, which is why this is settled before the page is
    // constructed.
    if (mainForm.findChild<QAction *>(QStringLiteral("mnuEditLinks"))) {
        s.editLinks = [trigger] { trigger("mnuEditLinks"); };
        s.editLaunchpad = [trigger] { trigger("mnuEditLaunchpad"); };
    }
    return createMyKelvaroPage(std::move(s), parent);
}

} // namespace kv::mykelvaro
