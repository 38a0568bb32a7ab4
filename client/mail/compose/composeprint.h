#pragma once
// The printed form of a message being composed ("Print Pre&view" and
// "&Print..."): the title, when it was printed, the From, To, cc, bcc and
// Subject lines and the body as the editor holds it, as one report page set.
#include <core/result.h>
#include <report/pagemodel.h>

#include <QDateTime>
#include <QString>

class QTextDocument;

namespace kv::mail {

struct OutboundMessageFields {
    QString from; // the user's name
    QString to, cc, bcc, subject;
};

inline const QString OutboundMessageTitle = QStringLiteral("Quenlix Kelvaro Outbound E-Mail Message");

Result<report::PageModel> outboundMessageReport(const OutboundMessageFields &fields, const QTextDocument &body,
                                                const QDateTime &now);

} // namespace kv::mail
