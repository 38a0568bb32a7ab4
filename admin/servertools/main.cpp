// KvServerTools: the server's tools menu (client, configuration, database
// utilities, the server folder).
#include "mainform.h"

#include <tools/common/machineregistry.h>
#include <program/programcontext.h>
#include <prompter/widgetprompter.h>

#include <QApplication>

// The form keeps references to the tools, the prompter and the context's launcher, so all three
// are created before it and must outlive it. Closing the form, the last window, lets exec()
// return.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kv::servertools::servertoolstexts::title());
    kv::prompt::WidgetPrompter prompter;
    const auto context = kv::tools::machineProgramContext(kv::servertools::servertoolstexts::title(), prompter);
    auto setup = kv::servertools::readSetup(context->registry(), QCoreApplication::applicationDirPath());
    if (!setup) {
        // The registry's own problem, when there is one, follows the setup message after a blank
        // line.
        const QString &why = context->registryProblem();
        return context->fail(why.isEmpty() ? setup.error() : setup.error() + QStringLiteral("\n\n") + why);
    }
    kv::servertools::ServerTools tools(*setup, kv::servertools::eventLoopRunner());
    kv::servertools::TForm1 form(tools, prompter, context->launcher());
    prompter.setParent(&form);
    form.show();
    return app.exec();
}
