/*
 * Tries out the configured contact manager link, logs each step, and saves the settings once the
 * login has worked. When the page gets its manager, it reads the verify mode and queues run(),
 * which loads the link, calls verify() and unloads the link again. The mode then decides whether
 * the flow goes on to a selection page by itself or waits for Next. NextPageEvent() does the
 * saving, so a failed run, which leaves Next off, saves nothing.
 */
#include "linkverify.h"

#include "cmpagenames.h"

#include <contract/linkinterfaces.h>
#include <config/core/cmcodes.h>
#include <config/core/kelvarodata.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QCursor>
#include <QGuiApplication>
#include <QHostInfo>
#include <QLocale>

namespace kv::config {

namespace {
// Falls back to the host name where the environment variable is not set. The result, cut to 15
// characters, goes into the "Last Verified" text.
QString computerName()
{
    QString name = qEnvironmentVariable("COMPUTERNAME");
    if (name.isEmpty())
        name = QHostInfo::localHostName();
    return name.left(15);
}

// The module group the Save of a configuration writes, by code.
QString savedGroup(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("ACT"))
        return QStringLiteral("CMLINK.ACT");
    if (c == QLatin1String("ACTDN") || c == QLatin1String("ACTD2") || c == QLatin1String("ACT2013"))
        return QStringLiteral("CMLINK.ADN");
    if (c == QLatin1String("GMW") || c == QLatin1String("GMS") || c == QLatin1String("GMC"))
        return QStringLiteral("CMLINK.GM");
    if (c == QLatin1String("STD"))
        return QStringLiteral("CMLINK.SA");
    if (c == QLatin1String("TS") || c == QLatin1String("OLK"))
        return QStringLiteral("CMLINK.TS");
    // BCM, TMW and unknown codes end here; for them NextPageEvent() saves the contact manager
    // group alone.
    return {};
}
} // namespace

TCMLinkVerify::TCMLinkVerify(const PageContext &context) : WizardPage(pages::cmLinkVerify(), context) {}

// The mode is read once, here, so the page that leads to this one must set it in the session
// beforehand.
void TCMLinkVerify::SetWizardManager(WizardManager &manager)
{
    WizardPage::SetWizardManager(manager);
    m_mode = data().GetSession(verifyModeSession()).trimmed().toUpper();
    enableNext(false);
    if (m_mode == verifymodes::configureLink())
        manager.SetNextButton(QStringLiteral("&Save"), images::Save);
    // The run starts once the host has shown the page.
    QMetaObject::invokeMethod(
        this, [this] { if (!m_ran) run(); }, Qt::QueuedConnection);
}

// The state is also kept in the page, because NextPageEvent() checks it before it saves anything.
void TCMLinkVerify::enableNext(bool on)
{
    m_nextEnabled = on;
    if (hasManager())
        manager().EnableNext(on);
}

void TCMLinkVerify::add(const QString &text, Style style, bool lineEnd)
{
    m_log.append({text, style, lineEnd});
    // User input is held back while events are processed, so a click cannot leave the page in the
    // middle of a run.
    Q_EMIT changed();
    // The log is seen while the run goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TCMLinkVerify::logText() const
{
    QString all;
    for (const Piece &p : m_log) {
        all += p.text;
        if (p.lineEnd)
            all += QLatin1Char('\n');
    }
    return all;
}

QString TCMLinkVerify::lastVerifiedText(const QString &operId, const QString &computer)
{
    // Date and time follow the default locale, so the text is for reading and its form can differ
    // between machines.
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    return QStringLiteral("Last Verified ") + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(now.time(), QLocale::LongFormat) + QStringLiteral(" by ") + operId + QStringLiteral(" on ") + computer;
}

// Joins the lines for the session, each followed by a tab, as the folder page expects: "A=1", ""
// and " B " become "A=1\tB\t".
QString TCMLinkVerify::databaseListText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            text += line.trimmed() + QLatin1Char('\t');
    return text;
}

void TCMLinkVerify::run()
{
    // Set before any work, because logging processes events and a second queued call could arrive
    // during the run.
    m_ran = true;
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Unloading first makes the run load the link anew with the current settings. The second
    // unload releases it after success and failure alike.
    data().UnloadCMLink();
    m_succeeded = verify();
    data().UnloadCMLink();
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    // Next was switched off when the page was set up and stays off; the log or an error box has
    // told the reason.
    if (!m_succeeded)
        return;
    AddLine(QStringLiteral("+++ Contact Manager Connection Successful +++"));
    if (m_mode == verifymodes::databaseList())
        manager().ShowPage(pages::cmGoldmineDBSelect(), false);
    else if (m_mode == verifymodes::outlookFolders())
        manager().ShowPage(pages::cmOutlookFolders(), false);
    else
        enableNext(true);
}

// Goes through the steps in order and stops at the first failure. The calls have two levels of
// failure: the call itself returns an error, or it works and reports false, in which case the link
// is asked for its own error text.
bool TCMLinkVerify::verify()
{
    AddLine(QStringLiteral("Connecting to contact manager..."));
    AddLine(QStringLiteral("Retrieving Module Information..."));
    auto loaded = data().LoadCurrentCMLink(false);
    if (!loaded) {
        // Creating the link failed: the standard error box, Next stays off.
        prompter().error(QStringLiteral("KvConfig"), loaded.error());
        return false;
    }
    const cmlinks::LinkRef link = loaded.value();
    auto fail = [this](const QString &text) {
        prompter().error(QStringLiteral("KvConfig"), text);
        return false;
    };
    // Module information is optional, but a link that offers the interface must return a name and
    // a version.
    if (auto *info = cmlinks::queryInterface<cmlinks::IOrvModuleInfo>(link)) {
        auto name = info->Get_ModuleName();
        auto version = info->Get_ModuleVersion();
        if (!name || name->isEmpty())
            return fail(QStringLiteral("ModInfo.ModuleName is an empty string"));
        if (!version || version->isEmpty())
            return fail(QStringLiteral("ModInfo.ModuleVersion is an empty string"));
        AddLine(QStringLiteral("  Module Name: %1").arg(name.value()));
        AddLine(QStringLiteral("  Module Version: %1").arg(version.value()));
    } else {
        AddLine(QStringLiteral("Module does not support Module Information Interface"));
    }
    auto *configuration = cmlinks::queryInterface<cmlinks::IOrvModuleConfiguration>(link);
    if (!configuration)
        return fail(datatexts::cmNoConfiguration());
    AddLine(QStringLiteral("Initializing contact manager link..."));
    // Fetched before the configuration is set, so that a refusal can be explained by the link's
    // error text. Its absence ends the run only at the login.
    auto *cm = cmlinks::queryInterface<cmlinks::IOrvContactManager>(link);
    auto configured = configuration->SetModuleConfiguration(data().CMLinkConnectionSettings());
    if (!configured) {
        AddError(configured.error());
        return false;
    }
    if (!configured.value()) {
        QString why;
        if (cm)
            if (auto text = cm->ErrorResultString())
                why = text.value();
        AddError(why.isEmpty() ? QStringLiteral("Unknown error setting configuration") : why);
        return false;
    }
    AddText(QStringLiteral("Attempting Login..."), Style::Normal);
    if (!cm)
        return fail(datatexts::cmNoContactManager());
    auto loggedIn = cm->Login(data().CMUser(), data().CMPassword());
    if (!loggedIn) {
        AddError(QStringLiteral("Exception Class: %1  -  Error Message: %2")
                     .arg(QStringLiteral("ELinkError"), loggedIn.error()));
        return false;
    }
    if (!loggedIn.value()) {
        AddError(QStringLiteral("ERROR: Unable to connect to the contact manager."));
        auto text = cm->ErrorResultString();
        AddError(text ? text.value() : text.error());
        return false;
    }
    AddSuccess(QStringLiteral(" Login Successful"));
    // A link without this interface is finished after the login. With it, the list must also be
    // read, since the database and folder selection pages depend on it.
    if (auto *databases = cmlinks::queryInterface<cmlinks::IOrvContactManagerDatabase>(link)) {
        AddLine(QStringLiteral("Contact Manager Link Supports Multiple Databases"));
        auto list = databases->GetDatabaseList();
        if (!list) {
            AddError(list.error());
            return false;
        }
        const QStringList lines = cmlinks::copyStrings(list.value()).value_or(QStringList());
        for (const QString &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            // The log shows only the part before '=', so "Main=x" appears as "Main", while the
            // session keeps the whole line.
            const int eq = line.indexOf(QLatin1Char('='));
            AddLine(QStringLiteral(" Database: ") + (eq >= 0 ? line.left(eq) : line));
        }
        data().SetSession(databaseListSession(), databaseListText(lines));
    }
    return true;
}

// Saves the verified configuration and moves on. The link's own group is written only when a link
// is being configured; a mere login check leaves it alone.
void TCMLinkVerify::NextPageEvent()
{
    if (!m_nextEnabled)
        return;
    if (m_mode == verifymodes::configureLink()) {
        const QString group = savedGroup(data().contactManagerCode());
        if (!group.isEmpty())
            data().Settings().SaveSettings(group);
    }
    // Going back to the mark drops the wizard pages. The mark is then set again, because the menu
    // shown next returns to it from its own button.
    if (manager().HasReturnPoint()) {
        manager().ReturnToMark();
        manager().MarkReturnPoint();
    }
    // Set before the group is saved, so that the verification text is written together with the
    // chosen contact manager.
    data().Settings().SetSetting(contactManagerGroup(), lastVerifiedSetting(), lastVerifiedText(data().OperId(), computerName()));
    data().Settings().SaveSettings(contactManagerGroup());
    if (m_mode == verifymodes::configureLink()) {
        data().SetSession(QStringLiteral("CMLINKMENU"), QStringLiteral("TCMLINKMENU"));
        manager().ShowPage(pages::cmLinkMenu(), false);
    } else if (m_mode == verifymodes::verifyUserLogin()) {
        manager().BackToPage(pages::userDetails());
    }
}

} // namespace kv::config
