/*
 * Runs the hub from which the configuration areas are opened, and the smaller page that offers a
 * choice of three tools. When built, the hub reads the contact-manager settings, works out its
 * labels and leaves in the session, under CMLINKMENU, the page its contact manager button will
 * open. Without a configured code the other areas are switched off, and their open methods test
 * that flag before showing a page. On the choice page the selected index both enables Next and
 * decides where it leads.
 */
#include "entrymenu.h"

#include "cmcodes.h"
#include "kelvarodata.h"
#include "pagenames.h"
#include "startup.h"

#include <fs/fileresolver.h>
#include <ini/inifile.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

namespace kv::config {

TEntryMenuForm::TEntryMenuForm(const PageContext &context) : WizardPage(pages::hub(), context)
{
    ShowContactManager();
    ShowUserCounts();
}

QString TEntryMenuForm::welcomeText()
{
    return QStringLiteral(
        "Before this product can be used, it must first be configured to\ruse a contact manager (if you do not currently "
        "have one, a \rstandalone option is available).\r\rPlease configure the initial contact manager settings by pressing "
        "\rthe Contact Manager button above.  Once this is complete you \rwill be returned here where you can use any of the "
        "other options.\r\rYou can press the Help button below at any time to view the \radministrators guide for the section "
        "you are currenty using.");
}

void TEntryMenuForm::ShowContactManager()
{
    m_verifyVisible = true;
    m_cmLabel = noContactManager();
    const QString code = data().Settings().GetSetting(QStringLiteral("ContactMgr"), contactManagerSetting());
    if (code.isEmpty()) {
        ShowInitialSetup();
        return;
    }
    const QString label = kv::config::contactManagerLabel(code);
    // A code without a label keeps the "no contact manager" text set above, yet still goes through
    // the checks below.
    if (!label.isEmpty())
        m_cmLabel = label;
    // Standalone needs no verification, so the verify part is hidden and the link menu is opened
    // directly.
    if (code.compare(QLatin1String("STD"), Qt::CaseInsensitive) == 0) {
        m_verifyVisible = false;
        data().SetSession(QStringLiteral("CMLINKMENU"), QStringLiteral("TCMLINKMENU"));
        return;
    }
    // The stored text serves as both flag and label: when present, it is shown, verifying again is
    // offered and the button leads to the link menu. When empty, the label turns red and the
    // button leads to the link selection.
    const QString verified = data().Settings().GetSetting(QStringLiteral("ContactMgr"), lastVerifiedSetting());
    if (!verified.isEmpty()) {
        m_reVerifyVisible = true;
        m_verifyLabel = verified;
        data().SetSession(QStringLiteral("CMLINKMENU"), QStringLiteral("TCMLINKMENU"));
    } else {
        m_verifyLabel = notVerified();
        m_verifyRed = true;
        data().SetSession(QStringLiteral("CMLINKMENU"), QStringLiteral("TCMLINKSELECT"));
    }
}

void TEntryMenuForm::ShowInitialSetup()
{
    // Leaves the contact manager as the way forward, since openContactManager does not test this
    // flag.
    m_areasEnabled = false;
    m_welcome = true;
    m_cmLabel = noContactManager();
    m_cmLabelRed = true;
    m_verifyLabel.clear();
    data().SetSession(QStringLiteral("CMLINKMENU"), QStringLiteral("TCMLINKSELECT"));
}

void TEntryMenuForm::ShowUserCounts()
{
    auto depts = data().CountSql(QStringLiteral("select count(*) from depts"));
    // Users without a department appear in neither figure: of 10 users with 2 lacking one, active
    // and inactive together come to at most 8.
    auto active = data().CountSql(
        QStringLiteral("select count(*) from users where (USERACTIVE <> 0) and (DEPTS_ID IS NOT NULL)"));
    auto inactive = data().CountSql(
        QStringLiteral("select count(*) from users where (USERACTIVE = 0) and (DEPTS_ID IS NOT NULL)"));
    // The first failure is shown and ends the method before the text is set, so partial counts are
    // not displayed.
    for (const Result<int> *r : {&depts, &active, &inactive}) {
        if (!*r) {
            prompter().error(starttexts::applicationTitle(), r->error());
            return;
        }
    }
    m_counts = countsFormat().arg(depts.value()).arg(active.value()).arg(inactive.value());
}

void TEntryMenuForm::SetWizardManager(WizardManager &m)
{
    // The base class has to take the manager first, because the calls after it go through
    // manager().
    WizardPage::SetWizardManager(m);
    manager().MarkReturnPoint();
    manager().ShowBackButton(false);
    manager().SetNextButton(QStringLiteral("&Exit"), images::Exit);
    manager().EnableNext(true);
    data().UnloadCMLink();
}

void TEntryMenuForm::NextPageEvent() { manager().closeProgram(); }

void TEntryMenuForm::openContactManager()
{
    // ShowContactManager sets this value on each of its paths; the fallback covers a value that is
    // empty by the time the button is pressed.
    const QString page = data().GetSession(QStringLiteral("CMLINKMENU"));
    manager().ShowPage(page.isEmpty() ? QStringLiteral("TCMLINKSELECT") : page, true);
}

void TEntryMenuForm::reVerify()
{
    // The mode must be in the session before the page is shown, since it decides what follows a
    // successful run.
    data().SetSession(QStringLiteral("CMLinkVerify_Mode"), QStringLiteral("VERIFYONLY"));
    manager().ShowPage(pages::cmLinkVerify(), true);
}

void TEntryMenuForm::openUsersAndDepartments()
{
    if (m_areasEnabled)
        manager().ShowPage(pages::usersDepts(), true);
}

void TEntryMenuForm::openPriorities()
{
    if (m_areasEnabled)
        manager().ShowPage(pages::priorities(), true);
}

QString TEntryMenuForm::servicesPage() const
{
    // Services count as installed when KvScheduler.ini is found for the server folder and names a
    // computer. A missing file and an empty compname both lead to the "not installed" page.
    const auto ini = fs::defaultFileResolver().find(data().ServerDir(), QStringLiteral("KvScheduler.ini"));
    if (!ini)
        return pages::servicesNotInstalled();
    ini::IniFile file(*ini);
    return file.readString(QStringLiteral("installed"), QStringLiteral("compname"), QString()).isEmpty()
               ? pages::servicesNotInstalled()
               : pages::servicesMenu();
}

void TEntryMenuForm::openServices()
{
    // The ini file is looked up at each click, not when the hub is built.
    if (m_areasEnabled)
        manager().ShowPage(servicesPage(), true);
}

void TEntryMenuForm::openCategories()
{
    if (m_areasEnabled)
        manager().ShowPage(pages::categories(), true);
}

void TEntryMenuForm::openOptionalFeatures()
{
    if (m_areasEnabled)
        manager().ShowPage(pages::optionalFeatures(), true);
}

void TEntryMenuForm::openAdvanced()
{
    if (m_areasEnabled)
        manager().ShowPage(pages::advanced(), true);
}

TConfigSelectForm::TConfigSelectForm(const PageContext &context) : WizardPage(pages::configSelect(), context) {}

// The position in this list is the index NextPageEvent switches on: 1 is the scheduler and opens
// scheduleMain. An item added here needs a case there, or Next would show no page for it.
QStringList TConfigSelectForm::items()
{
    return {QStringLiteral("Bulletin Board System"), QStringLiteral("Scheduler System"), QStringLiteral("My Kelvaro")};
}

void TConfigSelectForm::SetWizardManager(WizardManager &m)
{
    WizardPage::SetWizardManager(m);
    manager().EnableNext(false);
}

void TConfigSelectForm::select(int index)
{
    // Any index outside the list, such as -1 or 3, becomes -1, which also turns Next off again.
    m_selected = index >= 0 && index < items().size() ? index : -1;
    manager().EnableNext(m_selected >= 0);
    Q_EMIT changed();
}

void TConfigSelectForm::NextPageEvent()
{
    manager().MarkReturnPoint();
    switch (m_selected) {
    case 0:
        manager().ShowPage(pages::bbsMaintenance(), true);
        break;
    case 1:
        manager().ShowPage(pages::scheduleMain(), true);
        break;
    case 2:
        manager().ShowPage(pages::myKelvaro(), true);
        break;
    default:
        break;
    }
}

} // namespace kv::config
