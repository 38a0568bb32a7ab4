#pragma once

#include <QDomDocument>
#include <QDomElement>

// The optional features page, the advanced settings page and the three pages
// of the contract tracking set-up.

#include "settingsform.h"

namespace kv {
class TConfigureKelvaroSettings;
}

namespace kv::config {

// The feature switches; every switch is written whenever the page is
// replaced (Save, Cancel and before a Configure page opens alike).
class TOptionalFeaturesMenu : public MenuPage {
    Q_OBJECT
public:
    explicit TOptionalFeaturesMenu(const PageContext &context);
    bool hasState() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void SaveState() override;
    // The scroll position the view opens at, and the one it reports.
    int initialScroll() const { return m_initialScroll; }
    void setScroll(int position) { m_scroll = position; }
    static QString timeLabel() { return QStringLiteral("lblTimeByContract"); }

protected:
    void loaded() override;
    void applyRules() override;
    void beforeConfigure(const QString &button) override;
    void store() override;

private:
    int m_initialScroll = 0;
    int m_scroll = 0;
};

class TAdvancedSettings : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TAdvancedSettings(const PageContext &context);
    static QStringList folderFields();

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;

private:
    bool folderExists(const QString &stored) const;
    bool m_mapiEnabled = true;
};

class TCTChooseMode : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCTChooseMode(const PageContext &context);
    static QStringList modes();
    static QString letters() { return QStringLiteral("FRMID"); }

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;
};

class TCTMappings : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCTMappings(const PageContext &context);
    bool hasPrevPage() const override { return true; }
    // The mapping edits and their keys, top to bottom.
    static QList<QPair<QString, QString>> mappings();
    // The browse button of a mapping edit (it picks a contact-manager field).
    static QString pickAction(const QString &edit) { return edit + QStringLiteral("Button"); }

protected:
    void loaded() override;
    void applyRules() override;
    void actionTriggered(const QString &name) override;
    void store() override;

private:
    QChar mode() const;
    // A mapping row: its edit, its browse button and its frame.
    void showRow(const QString &edit, bool on);
    static QString captionOf(const QString &edit);
};

class TCTWarnings : public SettingsFormPage {
    Q_OBJECT
public:
    explicit TCTWarnings(const PageContext &context);
    bool hasPrevPage() const override { return true; }

protected:
    void loaded() override;
    void applyRules() override;
    void store() override;
};

// Appends the contract tracking tab to a contact form layout: the template's
// label and field pairs bound to the mapped contract fields, less the fields
// the layout shows already. The tab element stays in the document either way;
// answers it when it received any item, else a null element.
QDomElement AppendContractTrackingTab(QDomDocument &layout, TConfigureKelvaroSettings &settings);
// Adds the "Contract Tracking" tab to the stand-alone contact form's layout
// (group SACFLAYOUT), leaving out fields the form shows already; false when
// nothing was added (and nothing saved).
bool SetStandaloneContractTrackingTab(TConfigureKelvaroSettings &settings);

} // namespace kv::config
