// KvTemplates: the e-mail template and signature designer.
//   KvTemplates TEMPLATES|SIGNATURES <USERS_ID> --ticket <file>
// The client issues the ticket for the operator who is logged in; the
// operator id on the command line counts only when the ticket names it, so
// nobody starts the designer as someone else. One run per user and mode.
#include <templates/designerstart.h>
#include <templates/picturefetcher.h>
#include <templates/templatemanager.h>
#include <templates/templatestore.h>
#include <templateswidgets/templatedialogs.h>
#include <templateswidgets/templatemainform.h>

#include <db/connection.h>
#include <filelock/netfilelock.h>
#include <fs/fileresolver.h>
#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>
#include <ticket/programlock.h>
#include <ticket/ticket.h>
#include <tickets/ticketledger.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Template Designer"));
    QApplication::setApplicationVersion(QStringLiteral("5.0.0"));
    kv::prompt::WidgetPrompter prompter;
    const QString title = QStringLiteral("Template Designer");

    kv::registry::IniRegistry registry;
    auto folder = kv::ServerFolder::fromRegistry(registry);
    if (!folder) {
        prompter.error(title, QStringLiteral("Unable to launch template manager.  Could not locate server directory."));
        return 1;
    }
    const auto udl = kv::fs::defaultFileResolver().find(folder->path(), QStringLiteral("configuration/kvconfig.udl"));
    auto connection = udl ? kv::db::Connection::openUdl(*udl)
                          : kv::Result<std::shared_ptr<kv::db::Connection>>(kv::makeError(QStringLiteral("no data link")));
    if (!connection) {
        prompter.error(title, QStringLiteral("Could not open connection to database.  The application can not continue without this!"));
        return 1;
    }

    // The ticket is checked against the database's record of it.
    const kv::ticket::TicketOffice tickets(kv::tickets::databaseLedger(*connection));
    auto start = kv::authoring::checkDesignerStart(QApplication::arguments().mid(1), tickets);
    if (!start) {
        prompter.error(title, start.error());
        return 1;
    }
    TFileLock *running = kv::ticket::holdProgramLock(kv::ticket::programLockPath(start->lockName()));
    if (!running)
        return 0; // the client tells the user that it runs already

    kv::authoring::Tdm store(*connection);
    kv::authoring::HttpPictureFetcher fetcher;
    kv::authoring::WidgetManagerDialogs dialogs(prompter, nullptr);
    kv::authoring::TemplateManager manager(store, start->kind, start->usersId, prompter, dialogs);
    kv::authoring::TfrmMain window(store, manager, prompter, fetcher, start->usersId);
    prompter.setParent(&window);
    window.resize(820, 520);
    window.show();
    window.startUp();
    const int result = app.exec();
    running->Release();
    return result;
}
