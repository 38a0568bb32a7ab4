// KvScreenView: shows the captures of the capture file named by its first argument.
#include "screenviewform.h"

#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvScreenView"));
    const QStringList args = QApplication::arguments();
    kv::prompt::WidgetPrompter prompter;
    kv::screenview::TForm1 form(args.value(1), prompter);
    prompter.setParent(&form);
    kv::registry::IniRegistry userRegistry;
    form.setPlacementStore(&userRegistry);
    form.restorePlacement();
    form.show();
    // The work starts once the window is up.
    QTimer::singleShot(0, &form, &kv::screenview::TForm1::FormShow);
    return app.exec();
}
