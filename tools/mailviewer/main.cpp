// KvMailViewer <message file>: shows one stored e-mail message.
#include "mailviewerprogram.h"
#include "splashform.h"

#include <launcher/launcher.h>
#include <prompter/widgetprompter.h>

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kv::launch::DesktopLauncher launcher;
    kv::prompt::WidgetPrompter prompter;
    kv::mailviewer::TForm1 splash;
    // The splash stays on top: a box of the start-up is its child, so that it
    // shows above the splash instead of under it.
    prompter.setParent(&splash);
    splash.show();
    int code = 0;
    // The message is opened once the splash is on screen.
    QTimer::singleShot(0, &splash, [&] {
        QApplication::processEvents();
        code = kv::mailviewer::runMailViewer(QApplication::arguments().mid(1), launcher, prompter);
        splash.hide();
        QApplication::exit(code);
    });
    app.exec();
    return code;
}
