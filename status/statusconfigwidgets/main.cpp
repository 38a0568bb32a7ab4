// KvStatusConfig: the configuration wizard of the inquiry status publisher.
#include "statusconfigmain.h"

#include <statusconfig/qualifyeditors.h>

#include <launcher/launcher.h>
#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvStatusConfig"));
    kv::registry::IniRegistry registry;
    kv::prompt::WidgetPrompter prompter;
    kv::launch::DesktopLauncher launcher;
    kv::status::TQualifyEditors::Setup setup;
    setup.registry = &registry;
    setup.programDir = QApplication::applicationDirPath();
    auto editors = kv::status::TQualifyEditors::create(setup);
    if (!editors) {
        prompter.error(QStringLiteral("Configuration Utility"), editors.error());
        return 1;
    }
    kv::status::TMain window(**editors, prompter, launcher, QApplication::applicationDirPath());
    prompter.setParent(&window);
    window.show();
    return app.exec();
}
