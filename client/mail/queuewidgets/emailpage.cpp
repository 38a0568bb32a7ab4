/*
 * Builds the e-mail page and connects its buttons to the queue commands. createEmailPage gathers
 * rights, folders, captions and callbacks into a context, creates the page from it, and then, if
 * there is a prompter, creates the commands and passes them to attachQueueCommands. That function
 * registers one handler per command name on the page; the handlers share ownership of the commands
 * and hold a plain pointer to the page, which works because the page itself stores them.
 */
#include "emailpage.h"

#include "frmemailinboxqueue.h"
#include "emailheadereditor.h"

#include <queue/queuecommands.h>
#include <prompter/prompter.h>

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
    // mainData is dereferenced at once and has to be set; the registry, prompter, tab counts and
    // viewers are tested before use.
    maindata::TMainData &md = *services.mainData;
    EmailQueueContext context;
    context.connection = md.Connection();
    auto user = md.CurrentUser();
    // Without a user, operId stays empty, the rights keep the defaults of EmailQueueContext and
    // usersId below becomes 0.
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
    // Held by a shared pointer so that the callback can be copied and still keep the sound alive.
    // Without a registry the file name is empty.
    auto sound = std::make_shared<InboxSound>(services.registry ? inboxSoundFile(*services.registry) : QString(),
                                              services.launcher);
    context.newMail = [sound] { sound->play(); };
    if (services.tabCounts) {
        client::IMainTabCounts *counts = services.tabCounts;
        context.updateTabCaption = [counts] { counts->RefreshEmailCount(); };
    }
    // Copied before the context is moved into the page, because the commands need the same folders
    // afterwards.
    const MailFolderPaths folders = context.folders;
    // The constructor lists the Inbox straight away, so the context must be complete here; the
    // commands can follow, since onCommand updates the buttons when a handler arrives.
    auto *page = new TfrmEmailInboxQueue(std::move(context), services.prompter, parent);
    if (services.prompter) {
        QueueCommandServices c;
        c.connection = md.Connection();
        c.prompter = services.prompter;
        c.folders = folders;
        c.usersId = user ? user->USERS_ID().AsInteger() : 0;
        // The viewers are wrapped only when they are set. A lambda around an empty function would
        // itself count as set, and attachQueueCommands would then offer Open or LinkInquiry with
        // nothing behind it.
        if (services.viewInbox)
            c.viewInbox = [view = services.viewInbox, page](const QString &file, int id) { return view(file, id, page); };
        if (services.viewFile)
            c.viewFile = [view = services.viewFile, page](MailFolder folder, const QString &file) { view(folder, file, page); };
        if (services.linkMessages)
            c.linkMessages = [link = services.linkMessages, page](const QString &keys) { link(keys, page); };
        c.editHeader = [page](const HeaderEdit &edit) { return TEmailHeaderEditor::ask(edit, page); };
        c.relist = [page] { page->actRefreshExecute(); };
        auto commands = std::make_shared<EmailQueueCommands>(std::move(c));
        // Moves a crash cut short are finished before anything is listed again.
        (void)commands->finishInterruptedMoves();
        attachQueueCommands(*page, commands, services.prompter);
    }
    return page;
}

// Registering a name again replaces its earlier handler. The page must not be destroyed while one
// of these handlers runs, as they use it after the command returns.
void attachQueueCommands(TfrmEmailInboxQueue &page, std::shared_ptr<EmailQueueCommands> commands, prompt::Prompter *prompter)
{
    TfrmEmailInboxQueue *p = &page;
    // Wraps a command body into a page handler: a failed result and a thrown std::exception both
    // end as an error message, so such exceptions do not escape into Qt's event loop. With refresh
    // set, the list is read again even after a failure, because part of the work may have been
    // done.
    auto run = [p, prompter](const std::function<Result<void>()> &body, bool refresh) {
        return [p, prompter, body, refresh] {
            try {
                auto done = body();
                if (!done && prompter)
                    prompter->error(QStringLiteral("Quenlix Kelvaro"), done.error());
            } catch (const std::exception &e) {
                if (prompter)
                    prompter->error(QStringLiteral("Quenlix Kelvaro"), QString::fromUtf8(e.what()));
            }
            if (refresh)
                p->actRefreshExecute();
        };
    };
    // Collects file names in the order of selectedKeys(), from sent rows or from file rows. The
    // flag must fit the folder shown; an empty selection gives an empty list.
    auto names = [p](bool sent) {
        QStringList out;
        for (int key : p->controller().selectedKeys())
            out << (sent ? p->controller().sentRow(key).filename : p->controller().fileRow(key).fileName);
        return out;
    };
    const bool canView = bool(commands->services().viewInbox) || bool(commands->services().viewFile);
    // One viewer is enough to register Open, since the handler picks the command by folder when it
    // runs.
    if (canView)
        p->onCommand(QStringLiteral("Open"), run([p, commands]() -> Result<void> {
            EmailQueueController &c = p->controller();
            const int key = c.focusedKey();
            // A negative key means that no row has the focus, and the command then ends quietly as
            // a success.
            if (key < 0)
                return {};
            switch (c.page().folder()) {
            case MailFolder::Inbox: {
                // Opening can take the message out of the inbox, so this branch relists by itself,
                // whatever the result; the other folders are left as they are, which is why run()
                // gets false.
                auto opened = commands->OpenInbox(key);
                p->actRefreshExecute();
                return opened;
            }
            case MailFolder::Sent:
                return commands->OpenFile(MailFolder::Sent, c.sentRow(key).filename);
            case MailFolder::Outbox:
            case MailFolder::Deleted:
                return commands->OpenFile(c.page().folder(), c.fileRow(key).fileName);
            }
            return {};
        }, false));
    // Does not go through run(), because the result carries a yes or no that decides about
    // relisting.
    p->onCommand(QStringLiteral("Delete"), [p, commands, prompter, names] {
        EmailQueueController &c = p->controller();
        Result<bool> done = false;
        try {
            switch (c.page().folder()) {
            case MailFolder::Inbox:
                done = commands->DeleteInbox(c.selectedKeys());
                break;
            case MailFolder::Sent: {
                // Ids and names both follow selectedKeys(), so entry i of each belongs to the same
                // row: keys 2 and 5 give the ids and the names of rows 2 and 5. The list key is
                // just a position, hence sourceId.
                QList<int> ids;
                for (int key : c.selectedKeys())
                    ids << c.sentRow(key).sourceId;
                done = commands->DeleteFiles(MailFolder::Sent, names(true), ids);
                break;
            }
            case MailFolder::Outbox:
            case MailFolder::Deleted:
                done = commands->DeleteFiles(c.page().folder(), names(false));
                break;
            }
        } catch (const std::exception &e) {
            done = Error{QString::fromUtf8(e.what()), ErrorKind::Failed};
        }
        if (!done && prompter)
            prompter->error(QStringLiteral("Quenlix Kelvaro"), done.error());
        // Relists after a deletion and also after a failure, which may have come halfway. A plain
        // false, the starting value, leaves the list and its selection alone.
        if (!done || *done)
            p->actRefreshExecute();
    });
    // Uses names(true), so it belongs to the Sent listing; ReSubmit below uses names(false) and
    // reads file rows.
    p->onCommand(QStringLiteral("ReSend"), run([commands, names]() -> Result<void> {
        commands->Resend(names(true));
        return {};
    }, true));
    p->onCommand(QStringLiteral("ReSubmit"), run([commands, names]() -> Result<void> {
        commands->Resubmit(names(false));
        return {};
    }, true));
    p->onCommand(QStringLiteral("Edit"), run([p, commands]() -> Result<void> {
        // Works on the focused row alone, not on the selection. The file name is read before the
        // editor opens, so a list that changes meanwhile does not alter which message is edited.
        const int key = p->controller().focusedKey();
        if (key < 0)
            return {};
        return commands->EditHeader(p->controller().fileRow(key).fileName);
    }, false));
    if (commands->services().linkMessages)
        p->onCommand(QStringLiteral("LinkInquiry"), run([p, commands]() -> Result<void> {
            commands->LinkInquiry(p->controller().selectedKeys());
            return {};
        }, false));
}

} // namespace kv::mail
