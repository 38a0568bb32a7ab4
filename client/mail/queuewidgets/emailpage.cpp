#include "emailpage.h"

#include "frmemailinboxqueue.h"

#include <grid/igridlayoutstore.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodm.h>
#include <queue/inboxsound.h>
#include <client/shell/start/mainservices.h>

#include <settings/kelvarosettings.h>

#include <memory>

namespace kv::mail {

TfrmEmailInboxQueue *createEmailPage(const EmailPageServices &services, QWidget *parent)
{
    maindata::TMainData &md = *services.mainData;
    EmailQueueContext context;
    context.connection = md.Connection();
    auto user = md.CurrentUser();
    QString operId;
    if (user) {
        context.supervisor = user->SUPERVISOR().AsBoolean();
        context.mayDelete = user->SEC_PO_DELETE().AsBoolean();
        context.mayManage = user->SEC_PO_MANAGE().AsBoolean();
        operId = user->OPERID().AsString();
    }
    auto &settings = md.Settings();
    const fs::StoredPathMapper mapper = services.pathMapper;
    context.folders = mailFolderPaths(
        [&settings](const QString &key) { return settings.GetSettingDef(QStringLiteral("POSTOFFICE"), key, QString()); },
        mapper.toLocal(settings.GetServerPath()), [mapper](const QString &stored) { return mapper.toLocal(stored); });
    context.flagCaptions =
        flagCaptions([&settings](const QString &key) { return settings.GetSettingDef(QStringLiteral("PROMPTS"), key, QString()); });
    context.layoutStore = std::make_shared<grid::TGridLayoutDbStore>(md.Connection(), operId);
    auto sound = std::make_shared<InboxSound>(services.registry ? inboxSoundFile(*services.registry) : QString(),
                                              services.launcher);
    context.newMail = [sound] { sound->play(); };
    if (services.tabCounts) {
        client::IMainTabCounts *counts = services.tabCounts;
        context.updateTabCaption = [counts] { counts->RefreshEmailCount(); };
    }
    return new TfrmEmailInboxQueue(std::move(context), services.prompter, parent);
}

} // namespace kv::mail
