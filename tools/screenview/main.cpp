// KvScreenView: shows the captures of the capture file named by its first argument.
#include "screenviewform.h"

#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvScreenView"));
    const QStringList args = QApplication::arguments();
    kv::prompt::WidgetPrompter prompter;
    QString path = args.value(1);
    // Started by hand (the client passes the capture file): the user picks one.
    const bool help = path == QLatin1String("--help") || path == QLatin1String("-h");
    if (path.isEmpty() && !help)
        path = prompter.openFileName(kv::screenview::viewerCaption(), QString(), QStringLiteral("Screen captures (*.ksc);;All files (*)"))
                   .value_or(QString());
    if (path.isEmpty() || help) {
        std::fputs("Usage: KvScreenView <capture file>\nShows the screen captures of a capture file (.ksc), one at a time.\n", stdout);
        return 0;
    }
    kv::screenview::TForm1 form(path, prompter);
    prompter.setParent(&form);
    kv::registry::IniRegistry userRegistry;
    form.setPlacementStore(&userRegistry);
    form.restorePlacement();
    form.show();
    // The work starts once the window is up.
    QTimer::singleShot(0, &form, &kv::screenview::TForm1::FormShow);
    return app.exec();
}
