#pragma once

#include <core/result.h>
#include <db/connection.h>
#include <xml/xmlparser.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv::registry {
class Registry;
}
namespace kv::secrets {
class SecretBox;
}

namespace kv::status {

// One inquiry field the wizard offers (qnkvstatflds.xml).
struct InquiryFieldItem {
    QString name;      // shown to the administrator
    QString fieldName; // the view's column
};

// One contact-manager field the wizard offers.
struct ContactManagerField {
    QString prompt;
    QString fieldName;
};

// The wizard's data module: owns the settings document (qnkvstatcfg.xml) and
// the selected theme, logs the administrator in, reads the contact manager's
// fields and saves the document. Passwords are kept sealed under the server
// folder's key; older files (hexadecimal or masked passwords, or plain ones)
// are converted when they are loaded, so they count as changed.
class TQualifyEditors {
public:
    struct Setup {
        registry::Registry *registry = nullptr; // required; IspRootDir is written when missing
        QString programDir;                      // the default status root
        // Replaces the link client (tests): logs in and lists the fields.
        std::function<Result<QList<ContactManagerField>>(const QString &user, const QString &password)> contactFields;
    };

    // Reads the root folder, the field list, the settings and the theme, and
    // opens the database of the server folder. The errors carry the texts the
    // wizard shows before it ends.
    static Result<std::unique_ptr<TQualifyEditors>> create(Setup setup);
    ~TQualifyEditors();

    const QString &rootDir() const { return m_rootDir; }
    const QString &serverDir() const { return m_serverDir; }
    TXMLParser &settings() { return m_settings; }
    std::shared_ptr<db::Connection> connection() const { return m_connection; }

    // The named children of the settings root, created when missing.
    TXMLElement *ContactFilterFields() { return child(QStringLiteral("contactfilter")); }
    TXMLElement *InquiryFilterFields() { return child(QStringLiteral("inquiryfilter")); }
    TXMLElement *DetailFields() { return child(QStringLiteral("detailfields")); }
    TXMLElement *PublishLocation() { return child(QStringLiteral("publishlocation")); }
    TXMLElement *TemplateFields() { return child(QStringLiteral("templatefields")); }
    TXMLElement *IndexOptions() { return child(QStringLiteral("indexoptions")); }
    // The theme's `options` and `variables`, created when missing.
    TXMLElement *TemplateOptions();
    TXMLElement *TemplateVariables();

    QString GetTemplateName() const;
    // The selected theme's display name (its root `name`).
    QString TemplateDisplayName() const { return m_theme.RootElement()->Attributes().Values(QStringLiteral("name")); }
    Result<void> SetTemplate(const QString &name);

    QString InquirySearchHelp() const { return helpText(QStringLiteral("inquirysearchhelp")); }
    QString EmailSearchHelp() const { return helpText(QStringLiteral("emailsearchhelp")); }
    QString PhoneSearchHelp() const { return helpText(QStringLiteral("phonesearchhelp")); }
    void SetInquirySearchHelp(const QString &text) { setHelpText(QStringLiteral("inquirysearchhelp"), text); }
    void SetEmailSearchHelp(const QString &text) { setHelpText(QStringLiteral("emailsearchhelp"), text); }
    void SetPhoneSearchHelp(const QString &text) { setHelpText(QStringLiteral("phonesearchhelp"), text); }

    const QList<InquiryFieldItem> &inquiryFields() const { return m_inquiryFields; }
    const QList<ContactManagerField> &contactManagerFields() const { return m_cmFields; }

    // A supervisor of the help desk with this password (checked against the
    // stored hash, or once against an older scrambled value). Keeps the
    // user's contact-manager login for Initialize.
    Result<bool> ValidateUser(const QString &userName, const QString &password);
    // After a valid login: logs into the contact manager, stores its user
    // and (sealed) password in the settings, takes the theme's flags and
    // reads the contact manager's fields. A refused login is an error.
    Result<void> Initialize();

    // A password as the settings keep it (sealed), and back.
    Result<QString> protect(const QString &plain) const;
    Result<QString> reveal(const QString &stored) const;

    Result<void> SaveSettings();
    // True when the document differs from what was loaded or last saved; a
    // change of letter case only is a change too.
    bool ConfigChanged() const { return m_settings.XML() != m_originalConfig; }
    void UpdateConfigFlag() { m_originalConfig = m_settings.XML(); }

    // Drops the unused rows of a filter; the last row stays, emptied.
    void ClearUnusedContactFilters();
    void ClearUnusedInquiryFields();

    // The closed-days value of the inquiry page: empty (no cut-off) or a
    // whole number of days from 0 up; anything else is refused.
    static Result<std::optional<int>> parseClosedDays(const QString &text);

private:
    TQualifyEditors() = default;
    TXMLElement *child(const QString &name);
    QString helpText(const QString &name) const;
    void setHelpText(const QString &name, const QString &text);
    Result<void> convertPasswords();

    Setup m_setup;
    QString m_rootDir;
    QString m_serverDir;
    TXMLParser m_settings;
    TXMLParser m_theme;
    QString m_originalConfig;
    QList<InquiryFieldItem> m_inquiryFields;
    QList<ContactManagerField> m_cmFields;
    std::shared_ptr<db::Connection> m_connection;
    std::unique_ptr<secrets::SecretBox> m_box;
    QString m_cmUser;
    QString m_cmPassword;
};

} // namespace kv::status
