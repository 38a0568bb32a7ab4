// KvTemplates: the e-mail template and signature designer.
//   KvTemplates TEMPLATES|SIGNATURES <USERS_ID> --ticket <file>
// The client issues the ticket for the operator who is logged in; the
// operator id on the command line counts only when the ticket names it, so
// nobody starts the designer as someone else. One run per user and mode.
#include <spelling/livespelling.h>
#include <core/productversion.h>
#include <templates/designerstart.h>
#include <templates/picturefetcher.h>
#include <templates/templatemanager.h>
#include <templates/templatestore.h>
#include <templateswidgets/templatedialogs.h>
#include <templateswidgets/templatemainform.h>

#include <db/connection.h>
#include <filelock/netfilelock.h>
#include <program/widgetprogram.h>
#include <prompter/widgetprompter.h>
#include <ticket/programlock.h>
#include <ticket/ticket.h>
#include <tickets/ticketledger.h>

#include <QApplication>

#include <cstdio>

namespace {

// The designer's window for the checked start, while the run's lock is held.
int run(kv::prompt::WidgetPrompter &prompter, const std::shared_ptr<kv::db::Connection> &connection,
        const kv::authoring::DesignerStart &start, const QString &serverFolder)
{
    TFileLock *running = kv::ticket::holdProgramLock(kv::ticket::programLockPath(start.lockName()));
    if (!running)
        return 0; // the client tells the user that it runs already

    kv::authoring::Tdm store(connection);
    kv::authoring::HttpPictureFetcher fetcher;
    kv::authoring::WidgetManagerDialogs dialogs(prompter, nullptr);
    kv::authoring::TemplateManager manager(store, start.kind, start.usersId, prompter, dialogs);
    kv::authoring::TfrmMain window(store, manager, prompter, fetcher, start.usersId);
    prompter.setParent(&window);
    window.setDesignerTools({kv::spelling::dictionaryFolders(QCoreApplication::applicationDirPath(), serverFolder), {}});
    window.resize(820, 520);
    window.show();
    window.startUp();
    const int result = QApplication::exec();
    running->Release();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    kv::program::WidgetProgram program(argc, argv, QStringLiteral("Template Designer"));
    QApplication::setApplicationVersion(kv::product::fileVersion());
    kv::program::ProgramContext &context = program.context();

    if (kv::authoring::isUsageRequest(QApplication::arguments().mid(1))) {
        std::fputs(qPrintable(kv::authoring::designerUsageText().replace(QLatin1String("\r\n"), QLatin1String("\n")) + QLatin1Char('\n')), stdout);
        program.prompter().information(context.title(), kv::authoring::designerUsageText());
        return 0;
    }
    if (!context.serverFolder())
        return context.fail(QStringLiteral("Unable to launch template manager.  Could not locate server directory."));
    auto connection = context.connection();
    if (!connection)
        return context.fail(QStringLiteral("Could not open connection to database.  The application can not continue without this!"));
    // The ticket is checked against the database's record of it.
    const kv::ticket::TicketOffice tickets(kv::tickets::databaseLedger(*connection));
    auto start = kv::authoring::checkDesignerStart(QApplication::arguments().mid(1), tickets);
    if (!start)
        return context.fail(start.error());
    return run(program.prompter(), *connection, *start, context.serverPath());
}
