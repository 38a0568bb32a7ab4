#include "mykelvaroclient.h"

#include "mykelvaropage.h"

#include <maindata/globaldata.h>
#include <mainform/mainform.h>
#include <tables/kelvarodminterfaces.h>
#include <launch/linklist.h>
#include <prompter/prompter.h>

#include <foundation/booltext.h>
#include <settings/kelvarosettings.h>
#include <start/programstarter.h>

#include <QAction>

namespace kv::mykelvaro {

namespace {
// A "STICKYNOTES" switch; true when absent or unreadable.
bool settingOrTrue(maindata::TMainData &mainData, const QString &name)
{
    try {
        return StrToBoolDef(mainData.Settings().GetSettingDef(QStringLiteral("STICKYNOTES"), name, QStringLiteral("True")), true);
    } catch (const std::exception &) {
        return true;
    }
}
} // namespace

QWidget *createMyKelvaroPage(maindata::TMainData &mainData, prompt::Prompter &prompter, launch::Launcher *launcher, client::TMainForm &mainForm,
                                               std::function<void(const QString &tipId)> openHotTip, QWidget *parent)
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
    s.openBoard = [&mainForm](int bbsId) { mainForm.BulletinBoardClick(bbsId); };
    if (launcher)
        s.launch = [launcher, &prompter](const QString &target, const QString &parameters) {
            if (auto started = launchpad::launchItem(*launcher, target, parameters); !started)
                prompter.error(QStringLiteral("Quenlix Kelvaro"), started.error());
        };
    // The main window's own list editors; they rebuild its Launch menu.
    auto trigger = [&mainForm](const char *name) {
        if (auto *action = mainForm.findChild<QAction *>(QString::fromLatin1(name)))
            action->trigger();
    };
    s.configure = [&mainForm] { mainForm.programs().startMyKelvaroConfiguration(); };
    s.requireAdminToAssignNotes = settingOrTrue(mainData, QStringLiteral("RequireAdminToAssign"));
    s.requireAdminToChangeNotes = settingOrTrue(mainData, QStringLiteral("RequireAdminToChange"));
    s.noteSettings.get = [&mainData](const QString &group, const QString &name) { return mainData.Settings().GetSetting(group, name); };
    s.noteSettings.save = [&mainData](const QString &group, const QList<std::pair<QString, QString>> &values) {
        auto &settings = mainData.Settings();
        settings.LoadSettings(group);
        for (const auto &[name, value] : values)
            settings.SetSetting(group, name, value);
        settings.SaveSettings(group);
    };
    if (mainForm.findChild<QAction *>(QStringLiteral("mnuEditLinks"))) {
        s.editLinks = [trigger] { trigger("mnuEditLinks"); };
        s.editLaunchpad = [trigger] { trigger("mnuEditLaunchpad"); };
    }
    return createMyKelvaroPage(std::move(s), parent);
}

} // namespace kv::mykelvaro
