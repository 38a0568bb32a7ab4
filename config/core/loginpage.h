#pragma once

// TfrmLoginKelvaro: the administrator's login page. The user id is taken in
// upper case; Ok is enabled exactly while a user id is typed; a refused login
// shows "Invalid Login" and empties both fields; Cancel ends the program.

#include "wizard.h"

#include <pages/loginpage.h>

namespace kv::config {

class TfrmLoginKelvaro : public WizardPage {
    Q_OBJECT
public:
    explicit TfrmLoginKelvaro(const PageContext &context);

    bool hasNextPage() const override { return true; }
    bool hasPrevPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    void PrevPageEvent(bool &popPageStack) override;
    QString title() const override { return QStringLiteral("  Administrative Login"); }

    void setUserId(const QString &text);
    void setPassword(const QString &text);
    QString userId() const { return m_fields.userId(); }
    QString password() const { return m_fields.password(); }
    // The fields' rules, shared with every login of the product.
    kv::pages::LoginPage &fields() { return m_fields; }

    // Passwords are kept as hashes, so the field is not held to the 8
    // characters of the old password column.
    static constexpr int kMaxPasswordLength = 128;
    static QString prompt() { return QStringLiteral("Please enter your Kelvaro login information below:"); }
    static QString invalidLogin() { return QStringLiteral("Invalid Login"); }
    static QString versionText(const QString &version) { return QStringLiteral("Configuration Program Version ") + version; }

private:
    void updateNext();

    kv::pages::LoginPage m_fields{kv::pages::LoginRules{true, kMaxPasswordLength}};
};

} // namespace kv::config
