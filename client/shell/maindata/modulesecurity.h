#pragma once

// Which of the client's modules the logged-in operator may use, read once
// after login from the operator's USERSETTINGS row "TABSECURITY" (module
// keywords separated by ";") and the USERS column SEC_EMAIL_TEMPLATE.

#include <QString>

#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::maindata {

class IModuleSecurity {
public:
    static constexpr const char *Iid = "{0E22EF33-2983-4D76-8F4C-55056FC0E17C}";
    virtual ~IModuleSecurity() = default;
    virtual bool ContactsAllowed() const = 0;
    virtual bool CurrentAllowed() const = 0;
    virtual bool HistoryAllowed() const = 0;
    virtual bool EmailAllowed() const = 0;
    virtual bool KnownIssuesAllowed() const = 0;
    virtual bool HotTipsAllowed() const = 0;
    virtual bool RmaAllowed() const = 0;
    virtual bool InfobaseAllowed() const = 0;
    virtual bool EmailTemplatesAllowed() const = 0;
    virtual bool SendEmailAllowed() const = 0;
};

// An operator without a TABSECURITY row may use no module: the missing row is
// written to the log instead of granting everything. Database errors are
// raised (kv::Exception) to the creator.
class TModuleSecurityData final : public IModuleSecurity {
public:
    TModuleSecurityData(db::Connection &connection, int usersId);

    bool ContactsAllowed() const override { return m_contacts; }
    bool CurrentAllowed() const override { return m_current; }
    bool HistoryAllowed() const override { return m_history; }
    bool EmailAllowed() const override { return m_email; }
    bool KnownIssuesAllowed() const override { return m_bugs; }
    bool HotTipsAllowed() const override { return m_hotTips; }
    bool RmaAllowed() const override { return m_rma; }
    bool InfobaseAllowed() const override { return m_infobase; }
    bool EmailTemplatesAllowed() const override { return m_templates; }
    bool SendEmailAllowed() const override { return m_sendEmail; }

    // True when the operator had a TABSECURITY row.
    bool HasAccessRow() const { return m_hasRow; }

private:
    void allow(const QString &keyword);

    bool m_contacts = false, m_current = false, m_history = false, m_email = false, m_bugs = false;
    bool m_hotTips = false, m_rma = false, m_infobase = false, m_templates = false, m_sendEmail = false;
    bool m_hasRow = false;
};

} // namespace kv::maindata
