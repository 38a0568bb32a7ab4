// KvStart: refreshes the local client from the server folder and starts it
// with the loader's own arguments.
#include "clientloader.h"
#include "mainform.h"

#include <tools/common/machineregistry.h>
#include <program/programcontext.h>
#include <prompter/widgetprompter.h>

#include <QApplication>
#include <QElapsedTimer>

// Sets up the loader and its splash window, then enters the event loop. FormShow() just queues the
// work, so the loader runs once exec() is processing events. The exit code is 0 if the client was
// started and 1 otherwise.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvStart"));

    kv::prompt::WidgetPrompter prompter;
    const auto context = kv::tools::machineProgramContext(QStringLiteral("KvStart"), prompter);
    kv::start::ClientLoaderSetup setup;
    setup.machine = context->registry();
    setup.localFolder = QApplication::applicationDirPath();
    setup.clientArguments = QApplication::arguments().mid(1);
    // Waits without freezing the splash: events are handled until the time is up, where a plain
    // sleep would stop repainting.
    setup.pause = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    kv::start::ClientLoader loader(setup, prompter, context->launcher());
    kv::start::TMainForm form(loader);
    prompter.setParent(&form);
    form.show();
    form.FormShow();
    app.exec();
    return form.started() ? 0 : 1;
}
