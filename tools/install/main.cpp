// KvInstall: installs the server layout it lies in and carries the guides.
#include "installform.h"
#include "installwrapper.h"
#include "serverinstall.h"

#include <tools/common/machineregistry.h>
#include <program/programcontext.h>
#include <launcher/launcher.h>
#include <launcher/startandwait.h>
#include <tools/common/trustedpath.h>
#include <prompter/widgetprompter.h>
#include <registry/registry.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace kv::install;

namespace {

// A PDF reader is registered when the desktop names a handler for PDF files.
bool pdfReaderPresent()
{
    // Without xdg-mime the handler cannot be asked for, and the answer is that there is no reader.
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return false;
    kv::launch::WaitOptions options;
    // The call waits for the answer, but for 10000 ms (10 seconds) at most, so a hanging query
    // cannot block the window for good.
    options.mode = kv::launch::WaitMode::Blocking;
    options.output = kv::launch::Output::Captured;
    options.timeoutMs = 10000;
    const auto finished = kv::launch::startAndWaitFor(
        query, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")}, options);
    // The printed handler name decides, not the exit code. Output of just a line break trims to
    // nothing and counts as no reader.
    return finished && !finished->output.trimmed().isEmpty();
}

} // namespace

// The order of the locals matters: the wrapper and the form hold references to the prompter and
// the launcher, and locals are destroyed in reverse, so the users go before what they use.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvInstall"));
    // Made before the form because the context already needs it; it gets the form as its parent
    // further down.
    kv::prompt::WidgetPrompter prompter;
    const auto context = kv::tools::machineProgramContext(QStringLiteral("KvInstall"), prompter);
    kv::launch::Launcher &launcher = context->launcher();

    InstallWrapperSetup setup;
    setup.machine = context->registry();
    // Reads from the Qt resources built into the program, for example ":/payload/SERVERINSTALL".
    // One that cannot be opened gives nullopt, which for that name sends the wrapper to
    // installServer.
    setup.resources = [](const QString &name) -> std::optional<QByteArray> {
        QFile resource(QStringLiteral(":/payload/") + name);
        if (!resource.open(QIODevice::ReadOnly))
            return std::nullopt;
        return resource.readAll();
    };
    setup.pdfReaderPresent = pdfReaderPresent;
    setup.readerDownloadPage = QUrl(QStringLiteral("https://get.adobe.com/reader/"));
    setup.makeFolder = [] { return kv::tools::makePrivateFolder(QStringLiteral("KvInstall")); };
    // Otherwise the folder stays empty: the wrapper then records no sequence beforehand and the
    // installer suggests its default folder.
    if (context->serverFolder())
        setup.serverFolder = context->serverPath();
    // KvInstall lies in <server layout>/Installers.
    ServerInstallSetup server;
    // absolutePath() also resolves the "..": a program in /media/kv/Installers gives /media/kv.
    server.layoutFolder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    server.machineRegistryFile = kv::tools::machineRegistryFilePath();
    server.suggestedFolder = setup.serverFolder;
    // `server` is captured as a copy and the prompter by reference. Each run gets its own
    // ServerInstaller, so nothing carries over from an earlier attempt.
    setup.installServer = [server, &prompter] { return ServerInstaller(server, prompter).run(); };
    InstallWrapper wrapper(setup, prompter, launcher);
    TForm1 form(wrapper, launcher, {QStringLiteral("sales@orvanel.com"), QStringLiteral("support@orvanel.com")});
    prompter.setParent(&form);
    form.show();
    return app.exec();
}
