#pragma once

// TUserDetails: one help-desk user: identity and password, department and
// profile, contact-manager login, active flag, rights (own or a template's),
// the client modules the user may use and the outbound e-mail accounts the
// user may send from.
//
// The password is stored only as an Argon2id hash; the contact-manager
// password only sealed. A save is one transaction: the user row, its rights,
// its password, its module list and its account choice are written together
// or not at all.
//
// TChangePasswordDlg's model: the two entries must match before anything is
// taken; the new password stays in memory until the user is saved.

#include "rightstree.h"

#include <core/result.h>
#include <config/core/wizard.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::config {

class TUserDetails : public WizardPage {
    Q_OBJECT
public:
    struct Choice {
        qint64 value = -1;
        QString text;
    };
    struct Account {
        QString address;
        bool allowed = false;
    };
    enum Tab { General = 0, SecurityRights = 1, EMail = 2, EMailAccounts = 3 };

    explicit TUserDetails(const PageContext &context);

    bool hasNextPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  User Details"); }

    // The row being edited; -1 while the user has none.
    qint64 usersId() const { return m_usersId; }

    QString userId() const { return m_userId; }
    QString userName() const { return m_userName; }
    bool supervisor() const { return m_supervisor; }
    bool active() const { return m_active; }
    QString userTitle() const { return m_title; }
    QString extension() const { return m_extension; }
    QString email() const { return m_email; }
    QString emailIdentity() const { return m_emailIdentity; }
    QString cmUserId() const { return m_cmUser; }
    QString cmPassword() const { return m_cmPassword; }
    bool cmGroupEnabled() const { return m_cmEnabled; }
    bool userIdReadOnly() const { return m_userIdReadOnly; }
    bool changePasswordEnabled() const { return !m_userId.isEmpty(); }
    bool passwordPending() const { return m_newPassword.has_value(); }

    void setUserId(const QString &text);
    void setUserName(const QString &text);
    void setSupervisor(bool on) { m_supervisor = on; }
    void setActive(bool on) { m_active = on; }
    void setUserTitle(const QString &text) { m_title = text; }
    void setExtension(const QString &text) { m_extension = text; }
    void setEmail(const QString &text) { m_email = text; }
    void setEmailIdentity(const QString &text) { m_emailIdentity = text; }
    void setCmUserId(const QString &text) { m_cmUser = text; }
    void setCmPassword(const QString &text) { m_cmPassword = text; }

    const QList<Choice> &departments() const { return m_departments; }
    int department() const { return m_department; }
    void setDepartment(int index);

    const QList<Choice> &templates() const { return m_templates; }
    int templateChoice() const { return m_template; }
    void setTemplateChoice(int index); // cbTemplatesChange
    RightsTree &rights() { return m_rights; }
    const RightsTree &rights() const { return m_rights; }
    bool rightsEditable() const { return m_rightsEditable; }
    // The user's click on a right; refused while the rights are read-only.
    bool toggleRight(int node);
    void checkAll(bool checked);

    // The client modules the user may use (the keywords of its module list).
    // A new user starts with every module; choosing a rights template that
    // has a module list of its own takes that list. Saved with the user.
    QStringList modules() const { return m_modules; }
    bool moduleAllowed(const QString &keyword) const { return m_modules.contains(keyword, Qt::CaseInsensitive); }
    void setModuleAllowed(const QString &keyword, bool allowed);

    bool accountsTabVisible() const { return m_multipleSmtp; }
    const QList<Account> &accounts() const { return m_accounts; }
    QStringList defaultChoices() const;
    QString defaultAccount() const { return m_defaultAccount; }
    void setAccountAllowed(int index, bool allowed);
    void setDefaultAccount(const QString &address) { m_defaultAccount = address; }
    int currentTab() const { return m_tab; }

    // "Change Password": false when the id is taken by another user (shown).
    bool canChangePassword();
    // The dialog's OK: the two entries must match (shown when they do not).
    bool setNewPassword(const QString &password, const QString &confirmation);

    // A new user is saved before another tab opens; false refuses the change.
    bool changeTab(int target);
    // Saves the user; false (reason shown) when refused or failed.
    bool save();
    // "&Test Contact Manager Connection".
    void testContactManager();

    static constexpr int kMaxUserIdLength = 8;
    static QString customRights() { return QStringLiteral("(Custom Rights)"); }

private:
    void validateedits();
    void loadTemplates();
    void applyTemplateChoice();
    void loadAccountChoice();
    std::optional<QStringList> storedModules(qint64 usersId);
    Result<void> saveModules(qint64 usersId);
    QString accountChoiceJson() const;

    qint64 m_usersId = -1;
    QString m_userId, m_userName, m_title, m_extension, m_email, m_emailIdentity, m_cmUser, m_cmPassword;
    bool m_supervisor = false;
    bool m_active = true;
    bool m_cmEnabled = true;
    bool m_userIdReadOnly = false;
    qint64 m_storedTemplateId = -1;
    std::optional<QString> m_newPassword;
    QList<Choice> m_departments;
    int m_department = -1;
    QList<Choice> m_templates;
    int m_template = 0;
    RightsTree m_rights;
    QStringList m_modules;
    bool m_rightsEditable = false;
    bool m_multipleSmtp = false;
    QList<Account> m_accounts;
    QString m_defaultAccount;
    int m_tab = General;
};

namespace userdetailtexts {
inline QString idTakenPassword()
{
    return QStringLiteral("The user id you entered is already being used by another user.\r\nPleace change this id to be unique before changing the password.");
}
inline QString idTakenUser()
{
    return QStringLiteral("The user id you entered is already being used by another user.\r\nPleace change this id to be unique before saving.");
}
inline QString idTakenDept()
{
    return QStringLiteral("The user id you entered is already being used by another department.\r\nPleace change this id to be unique before saving.");
}
inline QString needDefaultAccount()
{
    return QStringLiteral("You must specify a default email account to use since you have multiple email accounts selected");
}
inline QString needIdNameDept() { return QStringLiteral("You must specify a valid user id, full name, \r\nand select a department before setting other options."); }
inline QString needName() { return QStringLiteral("You must specify a valid full name before setting other options."); }
inline QString needDept() { return QStringLiteral("You must select a department before setting other options."); }
inline QString passwordsDiffer() { return QStringLiteral("The two passwords you entered do not match.  Please enter them again."); }
inline QString passwordDialogCaption() { return QStringLiteral("Set User Password"); }
} // namespace userdetailtexts

} // namespace kv::config
