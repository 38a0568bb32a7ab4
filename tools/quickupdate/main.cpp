// KvQuickUpdate: brings the server folder up to date from the update server.
#include "downloader.h"
#include "quickupdate.h"
#include "quickupdateform.h"
#include "quickupdatesettings.h"

#include <tools/common/machineregistry.h>
#include <tools/common/trustedpath.h>
#include <program/programcontext.h>
#include <prompter/widgetprompter.h>

#include <QApplication>
#include <QDir>

using namespace kv::quickupdate;

// Each failure before the window appears goes through context->fail(), whose result becomes the
// exit code. The clock of the setup is left unset, so QuickUpdate uses the current time.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvQuickUpdate"));
    kv::prompt::WidgetPrompter prompter;
    const auto context = kv::tools::machineProgramContext(quickUpdateCaption(), prompter);
    if (!context->serverFolder())
        return context->fail(QStringLiteral("Unable to locate the server directory.\r\n\r\n"
                                            "Please make sure that a Kelvaro client has been installed\r\n"
                                            "on this machine before attempting to run the quick update \r\n"
                                            "program."));
    const auto work = kv::tools::makePrivateFolder(QStringLiteral("KvQuickUpdate"));
    if (!work)
        return context->fail(work.error());
    const QuickUpdateSettings settings = readQuickUpdateSettings(*context->registry());
    QuickUpdateSetup setup;
    setup.serverFolder = context->serverPath();
    setup.baseAddress = settings.baseAddress;
    setup.publisherKey = settings.publisherKey;
    setup.workFolder = *work;
    // Declared before the update and the form because both are handed these objects by reference.
    // They share one downloader, so a cancel() on it reaches the transfer the update is running.
    HttpsDownloader downloader;
    ProcessCommandRunner runner;
    QuickUpdate update(setup, downloader, runner);
    TForm1 form(update, downloader, prompter, context->launcher(), {settings.supportPage, settings.downloadPage});
    prompter.setParent(&form);
    form.show();
    const int result = app.exec();
    // Done only after the event loop has ended, since the downloaded list and TEMP.DAT are written
    // into this folder while the window is in use.
    QDir(*work).removeRecursively();
    return result;
}
