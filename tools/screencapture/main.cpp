// KvScreenCapture: the tray tool. Start-up reads the server folder, opens the
// database and the settings store for the links folder, then waits in the tray.
#include "aboutform.h"
#include "capturetool.h"

#include <prompter/widgetprompter.h>
#include <db/connection.h>
#include <foundation/clientstatefile.h>
#include <fs/storedpath.h>
#include <ipc/runtimefolder.h>
#include <ipc/windowmessages.h>
#include <program/programcontext.h>
#include <settings/kelvarosettings.h>

#include <QApplication>
#include <QTimer>

using namespace kv::screencapture;

namespace {

// Fills what the tool needs from the context; the text of the first thing
// missing, which the tool shows once it sits in the tray.
QString prepare(kv::program::ProgramContext &context, CaptureToolSetup &setup)
{
    if (!context.serverFolder())
        return context.serverFolder().error();
    setup.inquirySocket = kv::ipc::socketPath(*context.serverFolder(), kv::ipc::inquiryWindowName());
    if (const auto link = context.dataLink(); !link)
        return QStringLiteral("Unable to locate %1configuration/kvconfig.udl.").arg(context.serverPath());
    auto connection = context.connection();
    if (!connection)
        return connection.error();
    setup.connection = *connection;
    const QString links = context.settings().value()->GetSetting(QStringLiteral("Links"), QStringLiteral("MainDir")).trimmed();
    if (links.isEmpty())
        return QStringLiteral("The links folder is not set (settings group Links, value MainDir).");
    setup.linksFolder = kv::fs::localPathFromStored(links);
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvScreenCapture"));
    QApplication::setQuitOnLastWindowClosed(false);

    kv::prompt::WidgetPrompter prompter;
    kv::program::ProgramContext context(captureToolCaption(), prompter);
    CaptureToolSetup setup;
    setup.stateFile = kv::clientStateFilePath();
    const QString startError = prepare(context, setup);

    CaptureTool tool(setup, prompter);
    TfrmAbout about(tool);
    prompter.setParent(&about);
    about.startInTray();
    if (!startError.isEmpty())
        QTimer::singleShot(0, &about, [&] { prompter.error(captureToolCaption(), startError); });
    return app.exec();
}
