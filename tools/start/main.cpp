// KvStart: refreshes the local client from the server folder and starts it
// with the loader's own arguments.
#include "clientloader.h"
#include "mainform.h"

#include <common/machineregistry.h>
#include <launcher/launcher.h>
#include <prompter/widgetprompter.h>
#include <registry/registry.h>

#include <QApplication>
#include <QElapsedTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvStart"));

    const auto machine = kv::tools::openMachineRegistry(kv::tools::machineRegistryFilePath());
    kv::prompt::WidgetPrompter prompter;
    kv::launch::DesktopLauncher launcher;
    kv::start::ClientLoaderSetup setup;
    setup.machine = machine.get();
    setup.localFolder = QApplication::applicationDirPath();
    setup.clientArguments = QApplication::arguments().mid(1);
    setup.pause = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    kv::start::ClientLoader loader(setup, prompter, launcher);
    kv::start::TMainForm form(loader);
    prompter.setParent(&form);
    form.show();
    form.FormShow();
    app.exec();
    return form.started() ? 0 : 1;
}
