// KvReports: the report manager. Started by hand it shows its login page;
// started from the client it gets the user id and a one-time ticket (never
// a password).
#include "mainform.h"
#include "managerstart.h"
#include "reportmanager.h"
#include "reportsengine.h"

#include <db/connection.h>
#include <fs/fileresolver.h>
#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>
#include <filelock/netfilelock.h>
#include <ticket/programlock.h>
#include <ticket/ticket.h>
#include <tickets/ticketledger.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::reports::managertexts::title());
    kv::prompt::WidgetPrompter prompter;
    const QString title = kv::reports::managertexts::title();

    kv::registry::IniRegistry registry;
    auto folder = kv::ServerFolder::fromRegistry(registry);
    if (!folder) {
        prompter.error(title, kv::reports::managertexts::noServer());
        return 1;
    }
    const QString serverDir = folder->path();
    QDir().mkpath(kv::fs::defaultFileResolver().resolveForWrite(serverDir, QStringLiteral("Reports")));
    const auto udl = kv::fs::defaultFileResolver().find(serverDir, QStringLiteral("Configuration/KVCONFIG.UDL"));
    if (!udl) {
        prompter.error(title, kv::reports::managertexts::noServer());
        return 1;
    }
    auto connection = kv::db::Connection::openUdl(*udl);
    if (!connection) {
        prompter.error(title, connection.error());
        return 1;
    }

    kv::reports::ReportManager manager(serverDir, *connection, registry, prompter);
    manager.setExchangeFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + QStringLiteral("/KVREPORTS"));
    kv::reports::TFastReportsEngine engine(serverDir, *connection);
    kv::reports::TMainForm form(manager, engine, prompter);
    prompter.setParent(&form);
    form.resize(720, 520);
    form.show();

    // The client hands over a one-time ticket for its operator, never a password.
    const kv::ticket::TicketOffice tickets(kv::tickets::databaseLedger(*connection));
    const kv::reports::ManagerStart start = kv::reports::readManagerCommandLine(QApplication::arguments().mid(1), tickets);
    // While the manager runs its lock is held, so the client can tell that it runs.
    TFileLock *running = kv::ticket::holdProgramLock(kv::ticket::programLockPath(kv::reports::reportManagerProgramName()));
    if (!start.message.isEmpty())
        prompter.warning(title, start.message);
    if (start.verified) {
        form.applyVerifiedLogin(start.userId);
    } else if (start.loginNow) {
        form.applyCommandLine(start.userId);
    } else {
        form.userEdit()->setText(start.userId);
        if (!start.userId.isEmpty())
            form.passwordEdit()->setFocus();
    }
    const int code = app.exec();
    if (running)
        running->Release();
    return code;
}
