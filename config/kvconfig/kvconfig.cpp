// KvConfig: the administrator's configuration program. The composition root:
// the server folder from the registry, the data module, the pages, the first
// page for the command line, the window.

#include <core/kelvarodata.h>
#include <core/pagenames.h>
#include <core/seampage.h>
#include <core/startup.h>
#include <core/wizardhost.h>
#include <launcher/launcher.h>
#include <prompter/widgetprompter.h>
#include <registry/iniregistry.h>
#include <serverfolder/serverfolder.h>
#include <ticket/ticket.h>
#include <tickets/ticketledger.h>
#include <users/userspages.h>
#include <widgets/mainform.h>

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSql, "kv.config.sql", QtWarningMsg)

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KvConfig"));
    QApplication::setApplicationDisplayName(kv::config::starttexts::applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral("5.0.0.0"));
    kv::prompt::WidgetPrompter prompter;
    const QString caption = kv::config::starttexts::applicationTitle();

    kv::registry::IniRegistry registry;
    auto folder = kv::ServerFolder::fromRegistry(registry);
    if (!folder) {
        prompter.error(caption, kv::config::datatexts::noServerFolder());
        return 1;
    }
    kv::config::TKelvaroData::Options options;
    options.serverFolder = folder.value();
    options.registry = &registry;
    // Statements only: the values are bound and never traced.
    options.trace = [](const QString &sql) { qCDebug(lcSql).noquote() << sql; };
    options.report = [&prompter, caption](const QString &text) { prompter.error(caption, text); };
    auto data = kv::config::TKelvaroData::create(options);
    if (!data) {
        // Without a database nothing here can work: the start ends with the reason.
        prompter.error(caption, data.error());
        return 1;
    }

    kv::config::PageRegistry pages;
    kv::config::registerCorePages(pages);
    kv::config::registerUserPages(pages);
    kv::config::WizardHost host(pages, kv::config::PageContext{data->get(), &prompter});
    kv::launch::DesktopLauncher launcher;
    kv::config::TfrmMainForm window(host, folder->path(), &launcher);
    prompter.setParent(&window);
    window.setPrompter(&prompter);

    kv::ticket::TicketOffice tickets(kv::tickets::databaseLedger((*data)->connection()));
    const QString first = kv::config::chooseFirstPage(**data, kv::config::parseCommandLine(app.arguments().mid(1)), &tickets, prompter);
    host.ShowPage(first, first != kv::config::pages::login());
    window.show();
    return app.exec();
}
