#pragma once

// Sends an e-mail template for the workflow scripts through the client's
// mail back end: the template's text with its [FIELD] pieces filled from the
// inquiry, to one address, with the subject the script gives.

#include "kvscriptengine.h"

namespace kv::db {
class Connection;
}
namespace kv::mail {
class IEmailSystem;
}

namespace kv::inquiry {

class TemplateMailer final : public ITemplateSender {
public:
    // `mail` none: sending fails with noMailText().
    TemplateMailer(db::Connection &connection, mail::IEmailSystem *mail);
    // An unknown template sends nothing; a back end that refuses the message
    // raises its reason (the script run reports it).
    void SendTemplate(const std::shared_ptr<data::IINQUIRY> &inquiry, int templateId, const QString &address,
                      const QString &subject) override;

    // The template's plain text with [FIELD] filled from the inquiry (pieces
    // naming no inquiry column stay as they are).
    static QString MergeTemplate(const QString &templateData, const std::shared_ptr<data::IINQUIRY> &inquiry);
    static QString noMailText() { return QStringLiteral("No e-mail system is configured for sending workflow e-mail."); }

private:
    db::Connection &m_connection;
    mail::IEmailSystem *m_mail;
};

} // namespace kv::inquiry
