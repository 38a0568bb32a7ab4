#pragma once

// The GoldMine link pages: where the GoldMine files lie (dBase installation)
// or its GM.INI (Corporate and Premium Edition), the administrator's GoldMine
// login, and which of the link's databases the help desk uses. All of it waits
// in group CMLINK.GM until the second verification's Save: the link is
// verified once to read its databases and once with them chosen.

#include <settingspages/settingsform.h>

namespace kv::config {

// TCMGoldmineDbase: the CAL and license folders of a dBase installation.
class TCMGoldmineDbase : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMGoldmineDbase(const PageContext &context);

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void store() override;
};

// TCMGoldmineCorp: the folder of GM.INI and the SQL Server login.
class TCMGoldmineCorp : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMGoldmineCorp(const PageContext &context);
    static QString invalidIni()
    {
        return QStringLiteral("The specified GM.INI file does not appear to be a valid file.\r\n\r\nPlease run GoldMine at least once "
                              "before configuring Kelvaro.");
    }

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void store() override;
};

// TCMGoldmineLogin: the administrator's GoldMine user name and password.
class TCMGoldmineLogin : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMGoldmineLogin(const PageContext &context);

protected:
    void loaded() override;
    void store() override;
};

// TCMGoldmineDBSelect: the databases used and the default one.
class TCMGoldmineDBSelect : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCMGoldmineDBSelect(const PageContext &context);
    // A list line with a three-piece value trimmed piece by piece.
    static QString normalised(const QString &line);
    // The names in the default database box, in order.
    const QStringList &defaultChoices() const { return m_choiceNames; }

protected:
    void loaded() override;
    void changedBy(const QString &name) override;
    void applyRules() override;
    void store() override;

private:
    void rebuildChoices(const QString &keep);
    QStringList m_lines;          // name=value
    QStringList m_choiceNames;    // the default box's entries
    QList<int> m_choiceLines;     // their list indexes
};

} // namespace kv::config
