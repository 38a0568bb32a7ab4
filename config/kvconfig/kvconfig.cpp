// KvConfig: the administrator's configuration program. The composition root:
// the server folder from the registry, the data module, the pages, the first
// page for the command line, the window.

#include "configprogram.h"

#include <core/productversion.h>
#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <config/core/startup.h>
#include <config/core/wizardhost.h>
#include <contract/linkmodules.h>
#include <host/linkserverconnector.h>
#include <standalone/orvstandalonecmlink.h>
#include <launcher/launcher.h>
#include <program/widgetprogram.h>
#include <prompter/widgetprompter.h>
#include <ticket/ticket.h>
#include <tickets/ticketledger.h>
#include <config/widgets/mainform.h>

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSql, "kv.config.sql", QtWarningMsg)

namespace {

// The pages over the data module, the first page for the command line, the window.
int run(kv::program::ProgramContext &context, kv::prompt::WidgetPrompter &prompter, kv::config::TKelvaroData &data)
{
    kv::config::PageRegistry pages;
    kv::config::registerConfigPages(pages);
    kv::config::WizardHost host(pages, kv::config::PageContext{&data, &prompter});
    kv::config::TfrmMainForm window(host, context.serverPath(), &context.launcher());
    kv::config::registerConfigViews(window);
    prompter.setParent(&window);
    window.setPrompter(&prompter);

    kv::ticket::TicketOffice tickets(kv::tickets::databaseLedger(data.connection()));
    const QString first = kv::config::chooseFirstPage(data, kv::config::parseCommandLine(QApplication::arguments().mid(1)), &tickets, prompter);
    host.ShowPage(first, first != kv::config::pages::login());
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    kv::program::WidgetProgram program(argc, argv, kv::config::starttexts::applicationTitle());
    QApplication::setApplicationName(QStringLiteral("KvConfig"));
    QApplication::setApplicationVersion(kv::product::fileVersion());
    kv::program::ProgramContext &context = program.context();
    if (!context.serverFolder())
        return context.fail(kv::config::datatexts::noServerFolder());
    kv::config::TKelvaroData::Options options;
    options.serverFolder = context.serverFolder().value();
    options.registry = context.registry();
    // Statements only: the values are bound and never traced.
    options.trace = [](const QString &sql) { qCDebug(lcSql).noquote() << sql; };
    options.report = [&context](const QString &text) { context.prompter().error(context.title(), text); };
    // Without a database nothing here can work: the start ends with the reason.
    auto connection = context.connection();
    if (!connection)
        return context.fail(connection.error());
    // Link modules, in process or served by their link server programs.
    if (options.registry) {
        options.linkFactory = std::make_shared<kv::cmlinks::LinkObjectFactory>(*options.registry);
        kv::cmlinks::installLinkServerConnector(*options.linkFactory);
    }
    // The built-in contact manager works on this program's own connection.
    options.createStandAlone = [db = *connection] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db); };
    auto data = kv::config::TKelvaroData::create(options, *connection);
    if (!data)
        return context.fail(data.error());
    return run(context, program.prompter(), **data);
}
