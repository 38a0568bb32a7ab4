#pragma once

// The head of the contact-manager chain: the choice of the contact manager,
// the menu of what can be set for the chosen link, and the pages that take an
// outside manager's connection settings before the verification page.
//
// Nothing here opens a link; what the pages choose waits in the loaded
// settings groups until the verification page saves it (the stand-alone
// choice is saved at once).

#include <settingspages/settingsform.h>

#include <functional>

namespace kv {
class TConfigureKelvaroSettings;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::config {

// One radio button of the choice page.
struct LinkChoice {
    QString code;       // CONTACTMGR.ContactManager
    QString button;     // the radio button's name
    QString caption;
    QString nextPage;   // empty: saved at once (stand-alone)
    QString version;    // CONTACTMGR.Version
    QString dotNet;     // CONTACTMGR.DotNetVersion
};
const QList<LinkChoice> &linkChoices();
// The key under which the previous major version registered its link modules.
inline QString previousModulesKey() { return QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 4\\modules"); }
inline QString bdeKey() { return QStringLiteral("\\SOFTWARE\\BORLAND\\DATABASE ENGINE"); }

namespace cmtexts {
inline QString teleMagic()
{
    return QStringLiteral("Your Kelvaro system is currently configured for TeleMagic,\r\nwhich is no longer directly supported by this "
                          "version of Kelvaro.\r\n\r\nIf you continue you may not be able to recover these settings.");
}
inline QString bdeNote()
{
    return QStringLiteral("* Requires that the BDE is installed on this machine, which is included in a GoldMine client installation.");
}
inline QString actNetMissing()
{
    return QStringLiteral("The prerequisites for ACT! 2005/2006 have not been met.  Please see the documentation for assistance.");
}
inline QString bdeMissing()
{
    return QStringLiteral("The GoldMine 5.0-6.7 link requires that the BDE is installed on this machine.  Please install GoldMine.");
}
} // namespace cmtexts

// TCMLinkSelect: the administrator picks the contact manager.
class TCMLinkSelect : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMLinkSelect(const PageContext &context);
    bool hasState() const override { return true; }
    void LoadState() override {}

    // The codes of the buttons shown, in the order of the radio items.
    const QStringList &shownCodes() const { return m_shown; }
    // The code of the selected button; empty: none.
    QString selectedCode() const;
    void choose(const QString &code);

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;

private:
    int choiceIndex(const QString &code) const;
    QStringList m_shown;
    QSet<QString> m_disabledCodes;
};

// TCMLinkMenu: everything that can be set for the chosen link.
class TCMLinkMenu : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMLinkMenu(const PageContext &context);
    // The label's text for a code; empty for a code the page does not know.
    static QString managerLabel(const QString &code);
    // The advanced preferences page of a code; empty: none.
    static QString advancedPage(const QString &code);
    // Opens the inquiry tab designer over the settings store; without one the
    // view tabs' field page is shown.
    using TabDesigner = std::function<void(TKelvaroData &data, prompt::Prompter &prompter)>;
    void setTabDesigner(TabDesigner designer) { m_tabDesigner = std::move(designer); }
    // Opens the contact form layout designer (stand-alone contacts only).
    using FormDesigner = std::function<void(TKelvaroData &data, prompt::Prompter &prompter)>;
    void setFormDesigner(FormDesigner designer) { m_formDesigner = std::move(designer); }

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void store() override;

private:
    TabDesigner m_tabDesigner;
    FormDesigner m_formDesigner;
};

// TCMActConfig (code ACT, group CMLINK.ACT) and TCMActDNConfig (ACTDN, ACTD2,
// ACT2013; group CMLINK.ADN): where the ACT! database lies and the
// administrator's contact-manager login.
class TCMActConfig : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMActConfig(const PageContext &context, bool dotNet = false);
    QString group() const;

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void store() override;

private:
    bool m_dotNet;
};

class TCMActDNConfig : public TCMActConfig {
    Q_OBJECT
public:
    explicit TCMActDNConfig(const PageContext &context) : TCMActConfig(context, true) {}
};

// TCMOutlookFolders: the default contacts folder out of the list the
// verification run collected.
class TCMOutlookFolders : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMOutlookFolders(const PageContext &context);
    bool hasPrevPage() const override { return true; }
    void PrevPageEvent(bool &popPageStack) override;

protected:
    void loaded() override;
    void applyRules() override;
    void changedBy(const QString &name) override;
    void store() override;

private:
    int m_checked = -1;
};

} // namespace kv::config
