#pragma once

// TfrmLoginKelvaro: the administrator's login page. The user id is taken in
// upper case; Ok is enabled exactly while a user id is typed; a refused login
// shows "Invalid Login" and empties both fields; Cancel ends the program.

#include "wizard.h"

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
    QString userId() const { return m_userId; }
    QString password() const { return m_password; }

    // Passwords are kept as hashes, so the field is not held to the 8
    // characters of the old password column.
    static constexpr int kMaxPasswordLength = 128;
    static QString prompt() { return QStringLiteral("Please enter your Kelvaro login information below:"); }
    static QString invalidLogin() { return QStringLiteral("Invalid Login"); }
    static QString versionText(const QString &version) { return QStringLiteral("Configuration Program Version ") + version; }

private:
    void updateNext();

    QString m_userId;
    QString m_password;
};

} // namespace kv::config
