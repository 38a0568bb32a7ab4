// KvDbUtil: the supervisor's maintenance tools for the shared database.
#include "dbutildata.h"
#include "mainform.h"

#include <program/widgetprogram.h>

// The server folder, the data link and the connection are checked in that order, and the first one
// lacking ends the program through context.fail() before a window exists.
int main(int argc, char **argv)
{
    kv::program::WidgetProgram program(argc, argv, kv::dbutil::dbutiltexts::title());
    kv::program::ProgramContext &context = program.context();
    if (!context.serverFolder())
        return context.fail(kv::dbutil::dbutiltexts::noServer());
    if (!context.dataLink())
        return context.fail(kv::dbutil::dbutiltexts::noDataLink());
    auto connection = context.connection();
    if (!connection)
        return context.fail(connection.error());
    // Declared before the form, since the pages reach it through a raw pointer and it must outlive
    // them.
    kv::dbutil::TMaindata data(context.serverPath(), *connection);
    kv::dbutil::PageContext pages;
    pages.data = &data;
    pages.prompter = &program.prompter();
    kv::dbutil::TMainForm form(pages, &context.launcher());
    form.resize(640, 440);
    return program.run(form);
}
