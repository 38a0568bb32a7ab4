/*
 * Turns the command line into a login attempt and the name of the first page. parseCommandLine()
 * separates the ticket from the positional parameters, and chooseFirstPage() picks the kind of
 * login from what is left. The switch is looked at only after an accepted login.
 */
#include "startup.h"

#include "kelvarodata.h"
#include "pagenames.h"

#include <prompter/prompter.h>
#include <ticket/ticket.h>

namespace kv::config {

StartCommand parseCommandLine(const QStringList &arguments)
{
    StartCommand command;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == ticket::ticketOption()) {
            // The path is consumed with its option, so it never counts as a parameter: "/MKV ANN
            // --ticket f" leaves two parameters and the path f.
            if (i + 1 < arguments.size())
                command.ticketPath = arguments.at(++i);
            continue;
        }
        command.parameters << arguments.at(i);
    }
    return command;
}

QString pageForSwitch(const QString &startSwitch)
{
    const QString s = startSwitch.toUpper();
    if (s == QLatin1String("/BBSCONFIG"))
        return pages::bbsMaintenance();
    if (s == QLatin1String("/SCHEDULER"))
        return pages::servicesMenu();
    if (s == QLatin1String("/MKV"))
        return pages::myKelvaro();
    if (s == QLatin1String("/KELVARO") || s == QLatin1String("/INITIAL"))
        return pages::hub();
    return {};
}

QString chooseFirstPage(TKelvaroData &data, const StartCommand &command, const ticket::TicketOffice *tickets,
                        prompt::Prompter &prompter)
{
    const QStringList &p = command.parameters;
    Result<LoginResult> login = LoginResult::UnknownUser;
    bool tried = false;
    // A ticket without a ticket office tries no login; the next branch requires an empty path, so
    // it does not fall back to an empty password.
    if (!command.ticketPath.isEmpty() && p.size() == 2 && tickets) {
        login = data.LoginByTicket(*tickets, command.ticketPath, p.at(1));
        tried = true;
    } else if (command.ticketPath.isEmpty() && p.size() == 2) {
        login = data.ValidLogin(p.at(1), QString());
        tried = true;
    } else if (p.size() == 3) {
        prompter.error(starttexts::applicationTitle(), starttexts::passwordRefused());
    }
    if (tried && !login)
        prompter.error(starttexts::applicationTitle(), login.error());
    // The order matters: value() is read only after the login is known to hold a result.
    if (!tried || !login || login.value() != LoginResult::Accepted)
        return pages::login();
    const QString page = pageForSwitch(p.at(0));
    return page.isEmpty() ? pages::login() : page;
}

} // namespace kv::config
