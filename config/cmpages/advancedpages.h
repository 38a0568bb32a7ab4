#pragma once

// The advanced link preferences, one page per family of links: activities
// written into the contact manager for each new inquiry, the automatic
// lookup of the contact selected there, relinking, and for the links that
// know company records, company-level mapping.

#include <settingspages/settingsform.h>

namespace kv::config {

// TCMActAdvanced (ACT!, TeleMagic, BCM, TeamScope), TCMGoldmineAdvanced,
// TCMSAAdvanced and TCMOutlookAdvanced.
class TCMAdvancedPage : public SettingsFormPage {
    Q_OBJECT
public:
    enum class Family { Act, GoldMine, StandAlone, Outlook };
    TCMAdvancedPage(const QString &className, Family family, const PageContext &context);
    Family family() const { return m_family; }
    // The group holding the company-level keys for the configured code; empty: none.
    QString companyGroup() const;

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;

private:
    Family m_family;
    QString m_code;
};

class TCMActAdvanced : public TCMAdvancedPage {
    Q_OBJECT
public:
    explicit TCMActAdvanced(const PageContext &c);
};
class TCMGoldmineAdvanced : public TCMAdvancedPage {
    Q_OBJECT
public:
    explicit TCMGoldmineAdvanced(const PageContext &c);
};
class TCMSAAdvanced : public TCMAdvancedPage {
    Q_OBJECT
public:
    explicit TCMSAAdvanced(const PageContext &c);
};
class TCMOutlookAdvanced : public TCMAdvancedPage {
    Q_OBJECT
public:
    explicit TCMOutlookAdvanced(const PageContext &c);
};

} // namespace kv::config
