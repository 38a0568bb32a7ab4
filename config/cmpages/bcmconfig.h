#pragma once

// TCMBCMConfig: where the Small Business Contact Manager link finds its SQL
// Server database (this machine's instance, a shared one on another machine,
// or a connection string of the administrator's own). Next opens the
// database once to prove it can be reached, then writes group CMLINK.BCM with
// the fixed mappings of the general and additional contact fields.

#include <settingspages/settingsform.h>

namespace kv::config {

class TCMBCMConfig : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMBCMConfig(const PageContext &context);

    enum Where { None = -1, Current = 0, Shared = 1, Custom = 2 };
    // The start of every connection string the page builds; the server and
    // instance follow.
    static QString baseConnection()
    {
        return QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial "
                              "Catalog=MSSmallBusiness;Data Source=");
    }
    // This machine's BCM instance: its name + "\MSSMLBIZ".
    static QString localInstance();
    // The connection string tested for a choice.
    static QString connectionFor(Where where, const QString &typedName, const QString &custom);
    // The error text for a driver's message (its bracketed prefixes removed).
    static QString attachError(const QString &driverMessage);
    // The fixed mappings, key and value.
    static const QList<QPair<QString, QString>> &fixedMappings();

    QString connection() const { return m_connection; }

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void store() override;

private:
    QString m_connection;
};

} // namespace kv::config
