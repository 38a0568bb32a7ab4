#pragma once
// What KvTemplates accepts on its command line:
//   TEMPLATES|SIGNATURES <USERS_ID> --ticket <file>
// The operator id counts only when the one-time ticket names it.
#include "templatestore.h"

#include <core/result.h>

#include <QStringList>

namespace kv::ticket {
class TicketOffice;
}

namespace kv::authoring {

struct DesignerStart {
    DocumentKind kind = DocumentKind::Template;
    qint64 usersId = 0;
    QString operId;
    // The name of the lock held while the designer runs in this mode.
    QString lockName() const;
};

QString incorrectParameterText();
// What the designer says when started by hand, without arguments: how it is
// started and its command line.
QString designerUsageText();
// True for a start without arguments or with --help / -h / /?.
bool isUsageRequest(const QStringList &arguments);
// Checks the arguments and redeems the ticket (which is used up either way).
Result<DesignerStart> checkDesignerStart(const QStringList &arguments, const ticket::TicketOffice &tickets);

} // namespace kv::authoring
