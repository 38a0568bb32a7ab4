/*
 * Decides how the program starts by splitting its arguments into an optional ticket path and
 * positional ones. A ticket path is dealt with first and ends the function whether or not it is
 * accepted, so the rules for one or two positional arguments apply only without one.
 */
#include "managerstart.h"

#include <ticket/ticket.h>

namespace kv::reports {

ManagerStart readManagerCommandLine(const QStringList &arguments, const ticket::TicketOffice &tickets)
{
    ManagerStart start;
    QStringList positional;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == ticket::ticketOption()) {
            ++i; // its path
            continue;
        }
        positional << arguments[i];
    }
    const QString ticketPath = ticket::TicketOffice::ticketArgument(arguments);
    if (!ticketPath.isEmpty()) {
        start.userId = positional.value(0);
        auto holder = tickets.redeem(ticketPath, reportManagerProgramName());
        if (!holder) {
            start.message = managerstarttexts::ticketRefused().arg(holder.error());
            return start;
        }
        // The id beside a ticket may be left out; if present it must match ignoring case, so
        // "anna" passes for a ticket held by "ANNA".
        if (!start.userId.isEmpty() && start.userId.compare(holder->operId, Qt::CaseInsensitive) != 0) {
            start.message = managerstarttexts::ticketRefused().arg(managerstarttexts::ticketOtherOperator());
            return start;
        }
        start.userId = holder->operId;
        start.verified = true;
        return start;
    }
    if (positional.size() >= 2) {
        // A password on a command line is visible to every user of the
        // machine: it is not accepted; the login page asks for it.
        start.userId = positional.first();
        start.message = managerstarttexts::passwordRefused();
    } else if (positional.size() == 1) {
        start.userId = positional.first();
        // A lone empty argument leaves loginNow false.
        start.loginNow = !start.userId.isEmpty();
    }
    return start;
}

} // namespace kv::reports
