/*
 * Vets the command line before the designer opens: the mode word first, then the user number and
 * ticket path, and last the redemption of the ticket. The checks run from cheapest to final, so a
 * bad mode, number or missing path returns an error before the ticket is touched. The ids in the
 * result come from the redeemed ticket, not from the typed argument.
 */
#include "designerstart.h"

#include "templatemanager.h"

#include <ticket/ticket.h>

namespace kv::authoring {

QString DesignerStart::lockName() const
{
    // Each mode has its own name, so the lock for templates does not collide with the one for
    // signatures.
    return kind == DocumentKind::Template ? QStringLiteral("KvTemplates-TEMPLATES") : QStringLiteral("KvTemplates-SIGNATURES");
}

QString incorrectParameterText() { return QStringLiteral("Incorrect parameter has been passed to program"); }

QString designerUsageText()
{
    return QStringLiteral("The Template Designer is started from the client, for the operator who is logged in: "
                          "Options > Template Maker > Templates or Signatures.\r\n\r\n"
                          "Usage: KvTemplates TEMPLATES|SIGNATURES <USERS_ID> --ticket <file>");
}

bool isUsageRequest(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return true;
    const QString first = arguments.first();
    return arguments.size() == 1 &&
           (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("/?"));
}

Result<DesignerStart> checkDesignerStart(const QStringList &arguments, const ticket::TicketOffice &tickets)
{
    // value() yields an empty string for an absent argument, so short lists need no size check
    // here.
    const auto mode = TemplateManager::modeFromArgument(arguments.value(0));
    if (!mode)
        return makeError(ErrorKind::InvalidInput, incorrectParameterText());
    bool ok = false;
    const qint64 usersId = arguments.value(1).toLongLong(&ok);
    const QString ticketPath = ticket::TicketOffice::ticketArgument(arguments);
    if (!ok || ticketPath.isEmpty())
        return makeError(ErrorKind::Refused,
                         QStringLiteral("The template designer is started from the client for the operator who is logged in."));
    auto holder = tickets.redeem(ticketPath, QStringLiteral("KvTemplates"), usersId);
    if (!holder)
        return holder.failure();
    return DesignerStart{*mode, holder->usersId, holder->operId};
}

} // namespace kv::authoring
