#pragma once

// What the client's start-up and main window use of their neighbours: the
// contact-manager link module, the outgoing-mail back ends, the inquiry
// business rules and the report engine. Each is a small interface named as
// the system names the neighbour; the implementations here are the smallest
// that let the client start (the built-in stand-alone contact link, back ends
// that only name themselves). The inquiry business rules are the inquiry
// subsystem's rule book, put behind IFrameworkEvents by the client's
// composition root (client/kvclient).

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kv::data {
class IINQUIRY;
}

namespace kv::client {

// TCMLinks: the contact-manager link module.
class ICMLinks {
public:
    virtual ~ICMLinks() = default;
    // Creates and configures the link object; failures are raised.
    virtual void Initialize() = 0;
    // Logs into the contact manager; raises EFatalConfigurationError when refused.
    virtual void Login(const QString &userId, const QString &password) = 0;
    // The link type's name ("KvStandAloneLink" for the built-in link).
    virtual QString LinkTypeName() const = 0;

    // What the link object tells of itself (IOrvModuleInfo); empty when the
    // link object offers no module information.
    struct ModuleInfo {
        QString name;
        QString description;
        QString version;
    };
    virtual std::optional<ModuleInfo> LinkModuleInfo() const = 0;
};

inline QString standAloneLinkName() { return QStringLiteral("KvStandAloneLink"); }

// The built-in stand-alone link: the contacts live in the help desk's own
// database, so there is nothing to log into.
class TStandAloneCMLinks : public ICMLinks {
public:
    void Initialize() override { m_initialized = true; }
    void Login(const QString &userId, const QString &) override { m_loggedInAs = userId; }
    QString LinkTypeName() const override { return standAloneLinkName(); }
    std::optional<ModuleInfo> LinkModuleInfo() const override
    {
        return ModuleInfo{standAloneLinkName(), QStringLiteral("Kelvaro Stand Alone Contact Manager"), QStringLiteral("5.0")};
    }

    bool initialized() const { return m_initialized; }
    QString loggedInAs() const { return m_loggedInAs; }

private:
    bool m_initialized = false;
    QString m_loggedInAs;
};

// IEmailSystem: the outgoing-mail back end chosen at start-up.
class IEmailSystem {
public:
    virtual ~IEmailSystem() = default;
    virtual QString Name() const = 0;
};

class TEmailMAPISystem : public IEmailSystem {
public:
    QString Name() const override { return QStringLiteral("MAPI Email System"); }
};

class TEmailPostOfficeSystem : public IEmailSystem {
public:
    QString Name() const override { return QStringLiteral("PostOffice Email System"); }
};

// TdmFrameworkEvents: the inquiry business rules, as far as the main window's
// services call them.
class IFrameworkEvents {
public:
    virtual ~IFrameworkEvents() = default;
    // Shows the new-inquiry window; empty when the user cancels.
    virtual std::shared_ptr<data::IINQUIRY> ShowNewInquiryDialog(const QString &caption, const QString &searchValue,
                                                                  const QByteArray &contactId, bool autoSearch,
                                                                  const QString &searchField) = 0;
    virtual int OpenInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry, bool isNew) = 0;
    // Opens the inquiry window at one of the inquiry's tasks.
    virtual int OpenInquiryTask(const std::shared_ptr<data::IINQUIRY> &inquiry, int taskId, bool isNew) = 0;
    // The new-inquiry window in its relink form: the user picks another
    // contact for the inquiry, which the window writes into the record (not
    // saved). False when the user cancels.
    virtual bool RelinkInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry) = 0;
};

} // namespace kv::client
