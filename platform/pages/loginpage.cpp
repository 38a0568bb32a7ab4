/*
 * Applies the login rules to the typed fields. Both setters go through setFields, so each change
 * of either field keeps the canSubmit signal in step.
 */
#include "loginpage.h"

namespace kv::pages {

LoginPage::LoginPage(LoginRules rules, QObject *parent) : QObject(parent), m_rules(rules) {}

void LoginPage::setFields(const QString &userId, const QString &password)
{
    // Read before the fields change, so the signal goes out only when the user id turns from empty
    // to filled or back.
    const bool could = canSubmit();
    m_userId = m_rules.upperCaseUserId ? userId.toUpper() : userId;
    m_password = m_rules.maxPasswordLength > 0 ? password.left(m_rules.maxPasswordLength) : password;
    if (could != canSubmit())
        Q_EMIT canSubmitChanged(canSubmit());
}

void LoginPage::setUserId(const QString &text) { setFields(text, m_password); }

void LoginPage::setPassword(const QString &text) { setFields(m_userId, text); }

void LoginPage::clear()
{
    setFields({}, {});
    Q_EMIT reset();
}

void LoginPage::wipePassword()
{
    // The user id stays, so canSubmit holds its value.
    m_password.fill(QLatin1Char(' '));
    m_password.clear();
    Q_EMIT reset();
}

} // namespace kv::pages
