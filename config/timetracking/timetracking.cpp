/*
 * Loads the time record options from the settings store into page fields, checks them as the user
 * edits, and puts them back on Save. Each page fills its fields in SetWizardManager, which
 * therefore has to run before anything else on the page is of use. The main page enables Save
 * again after each edit that can affect it, while the advanced page leaves it on. Both share the
 * store's copy of one settings group: the main page puts its values there before opening the
 * advanced page, so saving that group from the advanced page takes them along.
 */
#include "timetracking.h"

#include "billingrates.h"

#include <config/core/kelvarodata.h>
#include <config/core/pagenames.h>
#include <settingspages/settingsnames.h>

#include <core/exception.h>
#include <foundation/booltext.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

namespace kv::config {

namespace {

const QString kTime = QStringLiteral("TIMEFILE");
const QString kPrompts = QStringLiteral("PROMPTS");
const QString kScripts = QStringLiteral("KVScripts");
const QString kFunction = QStringLiteral("billnewinquiry");

QString boolText(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }

// A whole number of at least `minimum`, or nullopt (blank and other text included).
std::optional<int> minutesAtLeast(const QString &text, int minimum)
{
    // Blank text, fractions and numbers too large for an int all leave ok false. With a minimum of
    // 1, " 15 " gives 15, while "0" and "1.5" give nullopt.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < minimum)
        return std::nullopt;
    return value;
}

// Brings a stored number into plain form without checking its range: "007" becomes "7" and blank
// text becomes the fallback, but "-5" stays "-5" and then keeps Save disabled through saveEnabled.
QString intOr(const QString &stored, int fallback)
{
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    return QString::number(ok ? value : fallback);
}

// A marked return point takes precedence over the hub, so a caller that set one gets the user
// back.
void leave(WizardManager &manager)
{
    if (manager.HasReturnPoint())
        manager.ReturnToMark();
    else
        manager.BackToPage(pages::hub());
}

} // namespace

// --- TTimeTracking

TTimeTracking::TTimeTracking(const PageContext &context) : WizardPage(pages::timeTracking(), context) {}

void TTimeTracking::SetWizardManager(WizardManager &m)
{
    WizardPage::SetWizardManager(m);
    manager().SetNextButton(QStringLiteral("&Save"), images::Save);
    manager().SetBackButton(QStringLiteral("&Cancel"), images::Cancel);
    auto &settings = data().Settings();
    m_contractTracking =
        StrToBoolDef(settings.GetSettingDef(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking"), QString()), false);
    if (m_contractTracking) {
        // The stored record type isn't even read here, and the next Save overwrites it with 0.
        m_timeAction = 0;
    } else {
        bool ok = false;
        const int stored = settings.GetSettingDef(kTime, QStringLiteral("TimeAction"), QString()).trimmed().toInt(&ok);
        // A stored 2, or text that is no number, falls back to 0, so a freshly loaded record type
        // passes saveEnabled.
        m_timeAction = ok && (stored == 0 || stored == 1) ? stored : 0;
    }
    m_minimum = intOr(settings.GetSettingDef(kTime, QStringLiteral("MinimumTimeBilled"), QString()), 0);
    m_increment = intOr(settings.GetSettingDef(kTime, QStringLiteral("TimeBilledIncrement"), QString()), 1);
    m_actionPrompt = settings.GetSettingDef(kTime, QStringLiteral("DefaultActionPrompt"), QString());
    m_billNew = StrToBoolDef(settings.GetSettingDef(kTime, QStringLiteral("BillNewInq"), QString()), true);
    m_useFunction = StrToBoolDef(settings.GetSettingDef(kTime, QStringLiteral("BillUseEval"), QString()), false);
    auto scripts = data().GetXMLScriptFunctions();
    if (!scripts)
        throw kv::Exception(scripts.error());
    m_scripts = *scripts;
    // QDom objects are handles to shared nodes. SetScriptCode relies on this element belonging to
    // m_scripts: changing its attributes changes what m_scripts.toString writes.
    m_function = TKelvaroData::FindScriptFunction(m_scripts, kFunction);
    if (m_function.isNull())
        throw kv::Exception(QStringLiteral("The script functions hold no \"%1\" function").arg(kFunction));
    refresh();
}

void TTimeTracking::refresh()
{
    // The setters call this too, and they may run before the page has a manager.
    if (hasManager())
        manager().EnableNext(saveEnabled());
    Q_EMIT changed();
}

bool TTimeTracking::saveEnabled() const
{
    // The optionals are tested for holding a value, not for being nonzero, so a minimum of "0"
    // passes.
    return (m_timeAction == 0 || m_timeAction == 1) && minutesAtLeast(m_minimum, 0) && minutesAtLeast(m_increment, 1);
}

void TTimeTracking::setTimeAction(int index)
{
    if (m_contractTracking)
        return;
    // The index is kept unchecked; one outside 0 and 1, such as -1 for no selection, disables
    // Save.
    m_timeAction = index;
    refresh();
}

void TTimeTracking::setMinimumText(const QString &text)
{
    // The text is kept exactly as typed, even when invalid, so that the edit isn't altered under
    // the user; writeValues trims it.
    m_minimum = text;
    refresh();
}

void TTimeTracking::setIncrementText(const QString &text)
{
    m_increment = text;
    refresh();
}

void TTimeTracking::setUseFunction(bool on)
{
    m_useFunction = on;
    refresh();
}

void TTimeTracking::SetScriptCode(const QString &code)
{
    m_function.setAttribute(QStringLiteral("language"), QString());
    m_function.setAttribute(QStringLiteral("code"), code);
    // The group is stored as a whole, so the other script functions in the document are kept. The
    // indent of -1 adds no whitespace to the XML.
    data().Settings().SetSettingGroupText(kScripts, m_scripts.toString(-1));
    refresh();
}

// Puts the fields into the store but leaves saving the time group to the caller: NextPageEvent
// does it at once, AdvancedSettings doesn't.
void TTimeTracking::writeValues()
{
    auto &settings = data().Settings();
    settings.SetSetting(kTime, QStringLiteral("TimeAction"), QString::number(m_timeAction));
    settings.SetSetting(kTime, QStringLiteral("MinimumTimeBilled"), m_minimum.trimmed());
    settings.SetSetting(kTime, QStringLiteral("TimeBilledIncrement"), m_increment.trimmed());
    settings.SetSetting(kTime, QStringLiteral("DefaultActionPrompt"), m_actionPrompt);
    settings.SetSetting(kTime, QStringLiteral("BillNewInq"), boolText(m_billNew));
    settings.SetSetting(kTime, QStringLiteral("BillUseEval"), boolText(m_useFunction));
    if (m_useFunction) {
        settings.SetSettingGroupText(kScripts, m_scripts.toString(-1));
        settings.SaveSettings(kScripts);
    }
}

void TTimeTracking::NextPageEvent()
{
    if (!saveEnabled())
        return;
    try {
        writeValues();
        data().Settings().SaveSettings(kTime);
    } catch (const std::exception &e) {
        prompter().error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        // After a failure the page stays open with its fields intact, so the user can try again.
        return;
    }
    leave(manager());
}

void TTimeTracking::AdvancedSettings()
{
    try {
        writeValues();
    } catch (const std::exception &e) {
        prompter().error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        return;
    }
    manager().ShowPage(pages::timeTrackingAdvanced(), true);
}

// --- TTimeTrackingAdvanced

namespace {
// These two arrays and m_prompts run in parallel by index, and the loops below count to a fixed 3,
// so all must change together. Index 1, for example, pairs "FinishReasonPrompt" with "Reason".
const char *const kPromptKeys[] = {"FinishStatusPrompt", "FinishReasonPrompt", "FinishNote1Prompt"};
const char *const kPromptDefaults[] = {"Status", "Reason", "Notes"};
} // namespace

TTimeTrackingAdvanced::TTimeTrackingAdvanced(const PageContext &context) : WizardPage(pages::timeTrackingAdvanced(), context) {}

void TTimeTrackingAdvanced::SetWizardManager(WizardManager &m)
{
    WizardPage::SetWizardManager(m);
    manager().SetNextButton(QStringLiteral("&Save"), images::Save);
    manager().SetBackButton(QStringLiteral("&Cancel"), images::Cancel);
    auto &settings = data().Settings();
    for (int i = 0; i < 3; ++i) {
        m_prompts[i] = settings.GetSettingDef(kPrompts, QLatin1String(kPromptKeys[i]), QString());
        // An empty stored prompt counts as missing, so a prompt the user clears and saves shows
        // its default at the next load.
        if (m_prompts[i].isEmpty())
            m_prompts[i] = QLatin1String(kPromptDefaults[i]);
    }
    m_force = StrToBoolDef(settings.GetSettingDef(kTime, QStringLiteral("ForceTimeIncrements"), QString()), true);
    m_matchBilling = StrToBoolDef(settings.GetSettingDef(kTime, QStringLiteral("MatchBillingByIncrement"), QString()), true);
    m_matchLogged = StrToBoolDef(settings.GetSettingDef(kTime, QStringLiteral("MatchLoggedToBilling"), QString()), false);
    manager().EnableNext(true);
    Q_EMIT changed();
}

void TTimeTrackingAdvanced::setPrompt(int i, const QString &text)
{
    // Other indexes are ignored. No refresh is needed, because no prompt text can disable Save
    // here.
    if (i >= 0 && i < 3)
        m_prompts[i] = text;
}

void TTimeTrackingAdvanced::NextPageEvent()
{
    auto &settings = data().Settings();
    for (int i = 0; i < 3; ++i)
        settings.SetSetting(kPrompts, QLatin1String(kPromptKeys[i]), m_prompts[i]);
    settings.SetSetting(kTime, QStringLiteral("ForceTimeIncrements"), boolText(m_force));
    settings.SetSetting(kTime, QStringLiteral("MatchBillingByIncrement"), boolText(m_matchBilling));
    settings.SetSetting(kTime, QStringLiteral("MatchLoggedToBilling"), boolText(m_matchLogged));
    try {
        // The groups are saved one after the other: if the first throws, the second isn't tried,
        // and if the second throws, the prompts are already saved.
        settings.SaveSettings(kPrompts);
        settings.SaveSettings(kTime);
    } catch (const std::exception &e) {
        prompter().error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        return;
    }
    manager().BackToPage(pages::timeTracking());
}

void registerTimeTrackingPages(PageRegistry &registry)
{
    registerBillingRatePages(registry);
    registry.addClass<TTimeTracking>(pages::timeTracking());
    registry.addClass<TTimeTrackingAdvanced>(pages::timeTrackingAdvanced());
}

} // namespace kv::config
