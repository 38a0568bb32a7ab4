// KvDbUtil: the supervisor's maintenance tools for the shared database.
#include "dbutildata.h"
#include "mainform.h"

#include <program/programcontext.h>
#include <prompter/widgetprompter.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::dbutil::dbutiltexts::title());
    kv::prompt::WidgetPrompter prompter;
    kv::program::ProgramContext context(kv::dbutil::dbutiltexts::title(), prompter);
    if (!context.serverFolder())
        return context.fail(kv::dbutil::dbutiltexts::noServer());
    if (!context.dataLink())
        return context.fail(kv::dbutil::dbutiltexts::noDataLink());
    auto connection = context.connection();
    if (!connection)
        return context.fail(connection.error());
    kv::dbutil::TMaindata data(context.serverPath(), *connection);
    kv::dbutil::PageContext pages;
    pages.data = &data;
    pages.prompter = &prompter;
    kv::dbutil::TMainForm form(pages, &context.launcher());
    prompter.setParent(&form);
    form.resize(640, 440);
    form.show();
    return app.exec();
}
