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
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvaro E-Mail Viewer"));
    kv::launch::DesktopLauncher launcher;
    kv::prompt::WidgetPrompter prompter;
    kv::mailviewer::TForm1 splash;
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
