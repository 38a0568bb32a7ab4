#pragma once

// TEntryMenuForm: the hub. It shows the configured contact manager and
// whether its connection was verified, the counts of departments and users,
// and opens one page per configuration area. Until a contact manager is
// configured only the contact-manager area can be used. The texts are made
// when the page is made; every return to the hub makes a new page.
//
// TConfigSelectForm: the smaller menu of the bulletin boards, the scheduler
// and the My Kelvaro panels.

#include "wizard.h"

#include <QStringList>

namespace kv::config {

class TEntryMenuForm : public WizardPage {
    Q_OBJECT
public:
    explicit TEntryMenuForm(const PageContext &context);

    bool hasNextPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  Quenlix Kelvaro Configuration"); }

    QString contactManagerLabel() const { return m_cmLabel; }
    bool contactManagerLabelRed() const { return m_cmLabelRed; }
    QString verificationLabel() const { return m_verifyLabel; }
    bool verificationVisible() const { return m_verifyVisible; }
    bool verificationRed() const { return m_verifyRed; }
    bool reVerifyVisible() const { return m_reVerifyVisible; }
    bool welcomeVisible() const { return m_welcome; }
    // Users, priorities, categories, services, optional features, advanced.
    bool areasEnabled() const { return m_areasEnabled; }
    QString userCounts() const { return m_counts; }

    void openContactManager();
    void reVerify();
    void openUsersAndDepartments();
    void openPriorities();
    void openServices();
    void openCategories();
    void openOptionalFeatures();
    void openAdvanced();
    // The page the services button opens: the menu when the services were
    // installed (KvScheduler.ini [installed] compname), else the not-installed page.
    QString servicesPage() const;

    static QString noContactManager() { return QStringLiteral("No Contact Manager Configured"); }
    static QString notVerified() { return QStringLiteral("Connection has not been verified."); }
    static QString welcomeHeading() { return QStringLiteral("Welcome to Quenlix Kelvaro"); }
    static QString welcomeText();
    static QString countsFormat() { return QStringLiteral("%1 Departments containing\r\n%2 Active users\r\n%3 Inactive users"); }

private:
    void ShowContactManager();
    void ShowInitialSetup();
    void ShowUserCounts();

    QString m_cmLabel;
    bool m_cmLabelRed = false;
    QString m_verifyLabel;
    bool m_verifyVisible = true;
    bool m_verifyRed = false;
    bool m_reVerifyVisible = false;
    bool m_welcome = false;
    bool m_areasEnabled = true;
    QString m_counts;
};

class TConfigSelectForm : public WizardPage {
    Q_OBJECT
public:
    explicit TConfigSelectForm(const PageContext &context);

    bool hasNextPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  Select Configuration Area"); }

    static QStringList items();
    int selected() const { return m_selected; }
    void select(int index);

private:
    int m_selected = -1;
};

} // namespace kv::config
