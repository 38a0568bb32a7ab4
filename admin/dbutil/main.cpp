// KvDbUtil: the supervisor's maintenance tools for the shared database.
#include "dbutildata.h"
#include "mainform.h"

#include <launcher/launcher.h>
#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::dbutil::dbutiltexts::title());
    kv::prompt::WidgetPrompter prompter;
    kv::registry::IniRegistry registry;
    auto folder = kv::ServerFolder::fromRegistry(registry);
    auto data = kv::dbutil::TMaindata::open(folder ? folder->path() : QString());
    if (!data) {
        prompter.error(kv::dbutil::dbutiltexts::title(), data.error());
        return 1;
    }
    kv::launch::DesktopLauncher launcher;
    kv::dbutil::PageContext context;
    context.data = data->get();
    context.prompter = &prompter;
    kv::dbutil::TMainForm form(context, &launcher);
    prompter.setParent(&form);
    form.resize(640, 440);
    form.show();
    return app.exec();
}
