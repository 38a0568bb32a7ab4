#pragma once

// The time record keeping pages of the configuration utility:
// TTimeTracking (record type, minimum and increment of billed minutes, the
// default action prompt, and how a new inquiry's billable status is chosen,
// with the "billnewinquiry" script function) and TTimeTrackingAdvanced (the
// finish window's billing prompts and the rules for hand-corrected minutes).
//
// Both write the settings group TIMEFILE the client's time entries read; the
// advanced page also writes PROMPTS. Nothing is written before Save.

#include <config/core/wizard.h>

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace kv::config {

namespace pages {
inline QString timeTrackingAdvanced() { return QStringLiteral("TTimeTrackingAdvanced"); }
} // namespace pages

class TTimeTracking : public WizardPage {
    Q_OBJECT
public:
    explicit TTimeTracking(const PageContext &context);

    bool hasNextPage() const override { return true; }
    QString title() const override { return QStringLiteral("  Time record tracking options"); }

    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override; // Save

    // "Time Record Type": 0 "Full Time Record Keeping", 1 "Just the Action Prompt".
    int timeAction() const { return m_timeAction; }
    void setTimeAction(int index); // rgFullBillingModeClick
    // Contract tracking fixes the record type at full keeping.
    bool timeActionEnabled() const { return !m_contractTracking; }
    // The "Billing Time Logging" and "Billable Status" groups.
    bool billingGroupsVisible() const { return m_timeAction == 0; }

    QString minimumText() const { return m_minimum; }
    QString incrementText() const { return m_increment; }
    void setMinimumText(const QString &text);   // edMinimumBillTimeChange
    void setIncrementText(const QString &text); // edMinimumBillTimeChange
    QString defaultActionPrompt() const { return m_actionPrompt; }
    void setDefaultActionPrompt(const QString &text) { m_actionPrompt = text; }
    bool billNewInquiries() const { return m_billNew; }
    void setBillNewInquiries(bool on) { m_billNew = on; }
    bool useFunction() const { return m_useFunction; }
    void setUseFunction(bool on); // cbUseFunctionClick
    bool editScriptEnabled() const { return m_useFunction; }
    // The billnewinquiry function as the memo shows it.
    QString scriptCode() const { return m_function.attribute(QStringLiteral("code")); }
    QString scriptLanguage() const { return m_function.attribute(QStringLiteral("language")); }
    // "Edit Script" closed with OK: the function's new code (kept in the
    // store's memory copy of KVScripts; saved by Save while the function box
    // is checked).
    void SetScriptCode(const QString &code);

    // Save test: a record type, a minimum of at least 0 and an increment of
    // at least 1.
    bool saveEnabled() const;
    // "Advanced Settings": keeps the values in memory and opens the advanced page.
    void AdvancedSettings();

private:
    void writeValues();
    void refresh();

    bool m_contractTracking = false;
    int m_timeAction = 0;
    QString m_minimum, m_increment, m_actionPrompt;
    bool m_billNew = true;
    bool m_useFunction = false;
    QDomDocument m_scripts;
    QDomElement m_function;
};

class TTimeTrackingAdvanced : public WizardPage {
    Q_OBJECT
public:
    explicit TTimeTrackingAdvanced(const PageContext &context);

    bool hasNextPage() const override { return true; }
    QString title() const override { return QStringLiteral("  Time record tracking advanced options"); }

    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override; // Save

    // 0 "S&tatus:", 1 "&Reason:", 2 "&Note Line:".
    QString prompt(int i) const { return i >= 0 && i < 3 ? m_prompts[i] : QString(); }
    void setPrompt(int i, const QString &text);
    bool forceIncrements() const { return m_force; }
    void setForceIncrements(bool on) { m_force = on; }
    bool matchBillingByIncrement() const { return m_matchBilling; }
    void setMatchBillingByIncrement(bool on) { m_matchBilling = on; }
    bool matchLoggedToBilling() const { return m_matchLogged; }
    void setMatchLoggedToBilling(bool on) { m_matchLogged = on; }

private:
    QString m_prompts[3];
    bool m_force = true, m_matchBilling = true, m_matchLogged = false;
};

// Registers both pages and the billing rate pages (replacing the
// placeholders of TTimeTracking and TBillingRatesList).
void registerTimeTrackingPages(PageRegistry &registry);

} // namespace kv::config
