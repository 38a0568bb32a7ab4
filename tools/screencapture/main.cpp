// KvScreenCapture: the tray tool. Start-up reads the server folder, opens the
// database and the settings store for the links folder, then waits in the tray.
#include "aboutform.h"
#include "capturetool.h"

#include <prompter/widgetprompter.h>
#include <db/connection.h>
#include <foundation/clientstatefile.h>
#include <fs/fileresolver.h>
#include <fs/storedpath.h>
#include <ipc/runtimefolder.h>
#include <ipc/windowmessages.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>
#include <settings/kelvarosettings.h>

#include <QApplication>
#include <QTimer>

using namespace kv::screencapture;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvScreenCapture"));
    QApplication::setQuitOnLastWindowClosed(false);

    kv::prompt::WidgetPrompter prompter;
    CaptureToolSetup setup;
    setup.stateFile = kv::clientStateFilePath();

    kv::registry::IniRegistry registry;
    QString startError;
    const auto serverFolder = kv::ServerFolder::fromRegistry(registry);
    if (!serverFolder) {
        startError = serverFolder.error();
    } else {
        setup.inquirySocket = kv::ipc::socketPath(*serverFolder, kv::ipc::inquiryWindowName());
        const auto udl = kv::fs::defaultFileResolver().find(serverFolder->path(), QStringLiteral("configuration/kvconfig.udl"));
        auto connection = udl ? kv::db::Connection::openUdl(*udl)
                              : kv::Result<std::shared_ptr<kv::db::Connection>>(kv::makeError(
                                    QStringLiteral("Unable to locate %1configuration/kvconfig.udl.").arg(serverFolder->path())));
        if (!connection) {
            startError = connection.error();
        } else {
            setup.connection = *connection;
            kv::TConfigureKelvaroSettings settings(setup.connection, &registry);
            const QString links = settings.GetSetting(QStringLiteral("Links"), QStringLiteral("MainDir")).trimmed();
            if (links.isEmpty())
                startError = QStringLiteral("The links folder is not set (settings group Links, value MainDir).");
            else
                setup.linksFolder = kv::fs::localPathFromStored(links);
        }
    }

    CaptureTool tool(setup, prompter);
    TfrmAbout about(tool);
    prompter.setParent(&about);
    about.startInTray();
    if (!startError.isEmpty())
        QTimer::singleShot(0, &about, [&] { prompter.error(captureToolCaption(), startError); });
    return app.exec();
}
