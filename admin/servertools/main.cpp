// KvServerTools: the server's tools menu (client, configuration, database
// utilities, the server folder).
#include "mainform.h"

#include <common/machineregistry.h>
#include <launcher/launcher.h>
#include <prompter/widgetprompter.h>
#include <registry/registry.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::servertools::servertoolstexts::title());
    kv::prompt::WidgetPrompter prompter;
    QString why;
    auto machine = kv::tools::openMachineRegistry(kv::tools::machineRegistryFilePath(), &why);
    auto setup = kv::servertools::readSetup(machine.get(), QCoreApplication::applicationDirPath());
    if (!setup) {
        prompter.error(kv::servertools::servertoolstexts::title(), why.isEmpty() ? setup.error() : setup.error() + QStringLiteral("\n\n") + why);
        return 1;
    }
    kv::servertools::ServerTools tools(*setup, kv::servertools::eventLoopRunner());
    kv::launch::DesktopLauncher launcher;
    kv::servertools::TForm1 form(tools, prompter, launcher);
    prompter.setParent(&form);
    form.show();
    return app.exec();
}
