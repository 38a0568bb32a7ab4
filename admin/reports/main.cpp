// KvReports: the report manager. Started by hand it shows its login page;
// started from the client it gets the user id (never a password).
#include "mainform.h"
#include "reportmanager.h"
#include "reportsengine.h"

#include <db/connection.h>
#include <fs/fileresolver.h>
#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>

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

    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() >= 2) {
        // A password on a command line is visible to every user of the
        // machine: it is not accepted; the login page asks for it.
        prompter.warning(title, QStringLiteral("A password is not accepted on the command line. Please log in."));
        form.userEdit()->setText(args.first());
        form.passwordEdit()->setFocus();
    } else if (args.size() == 1) {
        form.applyCommandLine(args.first());
    }
    return app.exec();
}
