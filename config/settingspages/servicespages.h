#pragma once

// The services pages: the services menu and the page shown when the
// scheduler is not installed, escalation, inbound mail with its account test,
// outbound mail and the list of sender accounts.

#include "settingsform.h"

#include <core/result.h>

#include <QJsonObject>

#include <functional>
#include <optional>

namespace kv::config {

class TKVServicesMenu : public MenuPage {
    Q_OBJECT
public:
    explicit TKVServicesMenu(const PageContext &context);
    void SetWizardManager(WizardManager &manager) override;
    // The hour (0-23) of a time of day as typed ("12:00am", "11:30pm",
    // "18:00"); -1 when it is not a time.
    static int hourOf(const QString &time);

protected:
    void loaded() override;
    void applyRules() override;
    void beforeConfigure(const QString &button) override;
    void store() override;
};

class TKVServicesNotInstalled : public SettingsFormPage {
    Q_OBJECT
public:
    // Runs the installer and waits for it to end; the exit code or why it
    // could not start.
    using Installer = std::function<Result<int>(const QString &program, const QString &folder)>;

    explicit TKVServicesNotInstalled(const PageContext &context);
    bool hasNextPage() const override { return false; }
    bool hasPrevPage() const override { return true; }
    void setInstaller(Installer installer) { m_installer = std::move(installer); }
    QString installerPath() const;

protected:
    void loaded() override;
    void actionTriggered(const QString &name) override;
    void store() override {}

private:
    Installer m_installer;
};

class TEscalationSettings : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TEscalationSettings(const PageContext &context);

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;
};

class TEmailInboundSettings : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TEmailInboundSettings(const PageContext &context);
    static QString leaveMessagesWarning();
    // Logs in to the account typed (not the stored one) and quits; the
    // result shows in lblStatusResult. Nothing is stored.
    void testAccount();

protected:
    void loaded() override;
    void changedBy(const QString &name) override;
    void actionTriggered(const QString &name) override;
    void store() override;
};

// The sender accounts kept as one JSON object in POSTOFFICE / SmtpAccounts.
namespace smtpaccounts {
// Empty text is an empty list; text that is not a JSON object is none (the
// pages then refuse to write over it).
std::optional<QJsonObject> parse(const QString &text);
QString unreadable();
// Compact, with every character outside ASCII escaped.
QString write(const QJsonObject &accounts);
QString memberName(const QString &address);
} // namespace smtpaccounts

class TEmailOutboundSettings : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TEmailOutboundSettings(const PageContext &context);

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;

private:
    bool m_multiple = false;
    bool m_unreadable = false;
    QJsonObject m_accounts;
    QJsonObject m_account;
};

class TEmailOutboundAccounts : public ListPage {
    Q_OBJECT
public:
    explicit TEmailOutboundAccounts(const PageContext &context);

protected:
    void loaded() override;
    void actionTriggered(const QString &name) override;
    void activated(int row) override { actionTriggered(QStringLiteral("btnEdit")); }
    void applyRules() override;
    void store() override;

private:
    void writeAccounts();
    QJsonObject m_accounts;
    bool m_unreadable = false;
};

} // namespace kv::config
