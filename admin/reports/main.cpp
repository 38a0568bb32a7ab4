// KvReports: the report manager. Started by hand it shows its login page;
// started from the client it gets the user id and a one-time ticket (never
// a password).
#include "mainform.h"
#include "managerstart.h"
#include "reportmanager.h"
#include <reportstore/reportsengine.h>

#include <db/connection.h>
#include <fs/fileresolver.h>
#include <program/widgetprogram.h>
#include <prompter/widgetprompter.h>
#include <filelock/netfilelock.h>
#include <ticket/programlock.h>
#include <ticket/ticket.h>
#include <tickets/ticketledger.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QStandardPaths>

namespace {

// Shows the manager's window, hands it the client's start and runs it while
// the manager's lock shows that it runs.
int run(kv::program::ProgramContext &context, kv::prompt::WidgetPrompter &prompter,
        const std::shared_ptr<kv::db::Connection> &connection)
{
    const QString serverDir = context.serverPath();
    kv::reports::ReportManager manager(serverDir, connection, *context.registry(), prompter);
    manager.setExchangeFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + QStringLiteral("/KVREPORTS"));
    kv::reports::TFastReportsEngine engine(serverDir, connection);
    kv::reports::TMainForm form(manager, engine, prompter);
    prompter.setParent(&form);
    form.resize(720, 520);
    form.show();

    // The client hands over a one-time ticket for its operator, never a password.
    const kv::ticket::TicketOffice tickets(kv::tickets::databaseLedger(connection));
    const kv::reports::ManagerStart start = kv::reports::readManagerCommandLine(QApplication::arguments().mid(1), tickets);
    // While the manager runs its lock is held, so the client can tell that it runs.
    TFileLock *running = kv::ticket::holdProgramLock(kv::ticket::programLockPath(kv::reports::reportManagerProgramName()));
    if (!start.message.isEmpty())
        prompter.warning(context.title(), start.message);
    if (start.verified) {
        form.applyVerifiedLogin(start.userId);
    } else if (start.loginNow) {
        form.applyCommandLine(start.userId);
    } else {
        form.userEdit()->setText(start.userId);
        if (!start.userId.isEmpty())
            form.passwordEdit()->setFocus();
    }
    const int code = QApplication::exec();
    if (running)
        running->Release();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    kv::program::WidgetProgram program(argc, argv, kv::reports::managertexts::title());
    kv::program::ProgramContext &context = program.context();
    if (!context.serverFolder())
        return context.fail(kv::reports::managertexts::noServer());
    QDir().mkpath(kv::fs::defaultFileResolver().resolveForWrite(context.serverPath(), QStringLiteral("Reports")));
    if (!context.dataLink())
        return context.fail(kv::reports::managertexts::noServer());
    auto connection = context.connection();
    if (!connection)
        return context.fail(connection.error());
    return run(context, program.prompter(), *connection);
}
