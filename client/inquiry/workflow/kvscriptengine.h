#pragma once

// TKVScriptEngine: the context of one script run (contact, company record,
// inquiry) and the ten operations through which scripts reach the help desk:
// contact fields, inquiry fields, e-mail addresses of users, departments and
// salespeople, a Yes/No question, and sending an e-mail template. The script
// module sets the context; an instance made for an outside caller has none.
//
// Sending goes through ITemplateSender (the composer fills it); nothing here
// writes the inquiry. Main thread only.

#include <core/exception.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kv::data {
class IINQUIRY;
}
namespace kv::maindata {
class TMainData;
}
namespace kv::cmlinks {
class TCMLinks;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::inquiry {

// Interface identities of the automation object, kept for callers that name them.
inline constexpr const char *kIKVScriptEngineIid = "{A4B24EBE-6E37-4A2F-A773-2C51A99362FD}";
inline constexpr const char *kKVScriptEngineClsid = "{EB8957C0-2D63-4EB8-8A31-27D5DE1C1D8B}";

// Sends e-mail template `templateId` to `address` with `subject`, for the
// inquiry (may be empty): loads the template, merges it and sends it; an
// unknown template sends nothing.
class ITemplateSender {
public:
    virtual ~ITemplateSender() = default;
    virtual void SendTemplate(const std::shared_ptr<data::IINQUIRY> &inquiry, int templateId, const QString &address,
                              const QString &subject) = 0;
};

struct ScriptServices {
    maindata::TMainData *mainData = nullptr; // settings and the database; required
    cmlinks::TCMLinks *links = nullptr;      // contact fields; none: every field reads empty
    prompt::Prompter *prompter = nullptr;    // ConfirmEmail; required
    ITemplateSender *sender = nullptr;       // none: sending fails with a message
    std::function<QDateTime()> clock;        // fallback of CMFieldAsDateTime; none: now
};

class TKVScriptEngine {
public:
    explicit TKVScriptEngine(ScriptServices services);

    void SetContactId(const QString &contactId) { m_contactId = contactId; }
    void SetAltContactId(const QString &altContactId) { m_altContactId = altContactId; }
    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry) { m_inquiry = std::move(inquiry); }
    QString ContactId() const { return m_contactId; }
    QString AltContactId() const { return m_altContactId; }
    const std::shared_ptr<data::IINQUIRY> &Inquiry() const { return m_inquiry; }

    // The contact field read as text; '' for an empty name or a failed read.
    QString CMFieldAsString(const QString &fieldName);
    bool CMFieldAsBoolean(const QString &fieldName);
    QDateTime CMFieldAsDateTime(const QString &fieldName);
    // Whole numbers only: "1.5" reads as 0.
    double CMFieldAsFloat(const QString &fieldName);
    int CMFieldAsInteger(const QString &fieldName);
    // '' without an inquiry or for a name that is no column.
    QString InqFieldAsString(const QString &fieldName);
    // "!LOPER" / "!SOPER": the inquiry's last and first operator; then the
    // user's OPEMAIL, else the department's DEPTEMAIL, else ''.
    QString LookupKVUser(const QString &userId);
    bool ConfirmEmail(const QString &message);
    // Nothing for an empty address; the subject's %FIELD% pieces are filled
    // from the inquiry.
    void EmailTemplateId(int templateId, const QString &subject, const QString &address);
    QString LookupSalesperson(const QString &salesCode);
    QString ExpandSubject(const QString &subject);

private:
    QDateTime now() const;

    ScriptServices m_services;
    QString m_contactId;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    QString m_altContactId;
};

} // namespace kv::inquiry
