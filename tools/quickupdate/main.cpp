// KvQuickUpdate: brings the server folder up to date from the update server.
#include "downloader.h"
#include "quickupdate.h"
#include "quickupdateform.h"
#include "quickupdatesettings.h"

#include <common/machineregistry.h>
#include <launcher/launcher.h>
#include <common/trustedpath.h>
#include <prompter/widgetprompter.h>
#include <registry/registry.h>

#include <QApplication>
#include <QDir>

using namespace kv::quickupdate;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvQuickUpdate"));
    kv::prompt::WidgetPrompter prompter;
    kv::launch::DesktopLauncher launcher;

    const auto machine = kv::tools::openMachineRegistry(kv::tools::machineRegistryFilePath());
    const QString server = machine ? kv::tools::machineServerDir(*machine) : QString();
    if (server.isEmpty()) {
        prompter.error(quickUpdateCaption(), QStringLiteral("Unable to locate the server directory.\r\n\r\n"
                                                            "Please make sure that a Kelvaro client has been installed\r\n"
                                                            "on this machine before attempting to run the quick update \r\n"
                                                            "program."));
        return 1;
    }
    const auto work = kv::tools::makePrivateFolder(QStringLiteral("KvQuickUpdate"));
    if (!work) {
        prompter.error(quickUpdateCaption(), work.error());
        return 1;
    }
    const QuickUpdateSettings settings = readQuickUpdateSettings(*machine);
    QuickUpdateSetup setup;
    setup.serverFolder = server;
    setup.baseAddress = settings.baseAddress;
    setup.publisherKey = settings.publisherKey;
    setup.workFolder = *work;
    HttpsDownloader downloader;
    ProcessCommandRunner runner;
    QuickUpdate update(setup, downloader, runner);
    TForm1 form(update, downloader, prompter, launcher, {settings.supportPage, settings.downloadPage});
    prompter.setParent(&form);
    form.show();
    const int result = app.exec();
    QDir(*work).removeRecursively();
    return result;
}
