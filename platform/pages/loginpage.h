#pragma once

// The login page's rules, without widgets, shared by every program that asks
// for a user id and password before the one password check
// (platform/passwords): the user id taken in upper case where the program
// says so, the password held to a length, "can submit" exactly while a user
// id is typed, and the fields emptied after a refusal. What a login accepts
// (supervisors only, a right, an active operator) stays each program's rule.

#include <QObject>
#include <QString>

namespace kv::pages {

struct LoginRules {
    bool upperCaseUserId = true;
    int maxPasswordLength = 0; // 0: no limit
};

class LoginPage : public QObject {
    Q_OBJECT
public:
    explicit LoginPage(LoginRules rules = {}, QObject *parent = nullptr);

    const LoginRules &rules() const { return m_rules; }
    void setUserId(const QString &text);
    void setPassword(const QString &text);
    QString userId() const { return m_userId; }
    QString password() const { return m_password; }
    bool canSubmit() const { return !m_userId.isEmpty(); }

    // After a refused login: both fields empty, the user id to be typed again.
    void clear();
    // After an accepted one: the password overwritten, then dropped.
    void wipePassword();

Q_SIGNALS:
    // The page changed the fields itself (clear, wipe); views show them again.
    void reset();
    void canSubmitChanged(bool canSubmit);

private:
    void setFields(const QString &userId, const QString &password);

    LoginRules m_rules;
    QString m_userId;
    QString m_password;
};

} // namespace kv::pages
