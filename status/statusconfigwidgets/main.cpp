// KvStatusConfig: the configuration wizard of the inquiry status publisher.
#include "statusconfigmain.h"

#include <statusconfig/qualifyeditors.h>

#include <prompter/widgetprompter.h>
#include <program/programcontext.h>

#include <QApplication>

// The window is declared last and so destroyed first, while the editors, prompter and context it
// refers to still exist. The prompter is needed to build the context and the window, so it can be
// given its parent only afterwards. If the editors cannot be created, no window appears.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvStatusConfig"));
    kv::prompt::WidgetPrompter prompter;
    kv::program::ProgramContext context(QStringLiteral("Configuration Utility"), prompter);
    kv::status::TQualifyEditors::Setup setup;
    setup.registry = context.registry();
    setup.programDir = QApplication::applicationDirPath();
    auto editors = kv::status::TQualifyEditors::create(setup);
    if (!editors)
        return context.fail(editors.error());
    kv::status::TMain window(**editors, prompter, context.launcher(), QApplication::applicationDirPath());
    prompter.setParent(&window);
    window.show();
    return app.exec();
}
