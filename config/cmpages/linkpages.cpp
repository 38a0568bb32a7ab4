/*
 * Leads the administrator from choosing a contact manager to the verification of its connection.
 * Each page fills its fields in loaded(), switches Next on or off in applyRules(), and in store()
 * writes its values and moves on. The choice page follows the linkChoices() table, whose row
 * supplies both the stored settings and the next page. The verify mode left in the session tells
 * the verification page how to end: TS and OLK pass through it to the folder page, which resets
 * the mode and verifies again. The menu page reads the stored code to decide what it offers.
 */
#include "linkpages.h"

#include "cmpagenames.h"

#include <config/core/cmcodes.h>
#include <config/core/kelvarodata.h>
#include <ini/inifile.h>
#include <prompter/prompter.h>
#include <registry/registry.h>
#include <settings/kelvarosettings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::config {

namespace {
const QString kRadio = QStringLiteral("rgContactManager");
const QString kLabel1 = QStringLiteral("Label1");

QString version() { return QStringLiteral("Version"); }
QString dotNetVersion() { return QStringLiteral("DotNetVersion"); }
// Lies in the server directory. TCMLinkSelect::store() deletes it on each choice and writes it
// again only for ACTDN.
QString dotnetIni() { return QStringLiteral("dotnet.ini"); }
} // namespace

// The row order is the order of the radio items. Codes must stay upper case, because the choice
// page compares them exactly with the upper-cased stored code. ACTDN, ACTD2 and ACT2013 share one
// page and differ in their DotNetVersion of 1.1, 2.0 and 4.0.
const QList<LinkChoice> &linkChoices()
{
    // Built on the first call and then kept, so the returned reference, and references to its
    // rows, stay valid for the rest of the run.
    static const QList<LinkChoice> choices = {
        {QStringLiteral("ACT"), QStringLiteral("rbCMAct"), QStringLiteral("ACT! (5 - 6.03)"), pages::cmActConfig(), {}, {}},
        {QStringLiteral("ACTDN"), QStringLiteral("rbCMActDotNet"), QStringLiteral("ACT! (2005, 2006)"), pages::cmActDNConfig(), {},
         QStringLiteral("1.1")},
        {QStringLiteral("ACTD2"), QStringLiteral("rbCMActDotNet2"), QStringLiteral("ACT! (2007 through 2012)"), pages::cmActDNConfig(),
         {}, QStringLiteral("2.0")},
        {QStringLiteral("ACT2013"), QStringLiteral("rbActDotNet2013"), QStringLiteral("ACT! (2013)"), pages::cmActDNConfig(), {},
         QStringLiteral("4.0")},
        {QStringLiteral("GMW"), QStringLiteral("rbGoldmineDbase"), QStringLiteral("GoldMine DBase (5 - 6.7) *"), pages::cmGoldmineDbase(),
         QStringLiteral("StandardBDE"), {}},
        {QStringLiteral("GMS"), QStringLiteral("rbGoldmineSql"), QStringLiteral("GoldMine SQL (5 - 6.7) *"), pages::cmGoldmineSql(),
         QStringLiteral("StandardBDE"), {}},
        {QStringLiteral("GMC"), QStringLiteral("rbGoldmineCE"), QStringLiteral("GoldMine CE / Goldmine PE (7.x, 8.x)"),
         pages::cmGoldmineCorp(), QStringLiteral("CorpEdtn"), {}},
        {QStringLiteral("BCM"), QStringLiteral("rbBCM"), QStringLiteral("Microsoft BCM 2007"), pages::cmBCMConfig(), {}, {}},
        {QStringLiteral("TS"), QStringLiteral("rbTeamscope"), QStringLiteral("TeamScope CRM -NOT SUPPORTED"), pages::cmLinkVerify(), {},
         {}},
        {QStringLiteral("OLK"), QStringLiteral("rbOutlook"), QStringLiteral("Outlook"), pages::cmLinkVerify(), {}, {}},
        {QStringLiteral("STD"), QStringLiteral("rbStandalone"), QStringLiteral("Stand Alone"), QString(), {}, {}},
    };
    return choices;
}

// TCMLinkSelect

TCMLinkSelect::TCMLinkSelect(const PageContext &context) : SettingsFormPage(pages::cmLinkSelect(), context)
{
    setTitle(QStringLiteral("  Contact Manager Selection"));
    addField({kRadio, QString(), FieldType::Radio});
    // The text is only a start: loaded() hides the note, and applyRules() can replace the text
    // before showing it.
    addField({kLabel1, cmtexts::bdeNote(), FieldType::Note});
    addField({QStringLiteral("lblInstructions"),
              QStringLiteral("Please select the contact manager you will be using on the left.  If you are not using the Stand Alone "
                             "option, you must have the selected contact manager installed and operational on this machine to "
                             "complete the configuration process.\n\nIf you will be operating in a multi-user environment, it is "
                             "strongly suggested that this initial configuration be performed on a client workstation rather than "
                             "on the server."),
              FieldType::Note});
    setButtons(QString(), images::Next, QStringLiteral("&Cancel"), images::Cancel);
}

// Finds a row by code without regard to case. The result indexes linkChoices(), not the radio
// items, because hidden rows shift the two apart.
int TCMLinkSelect::choiceIndex(const QString &code) const
{
    const auto &all = linkChoices();
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i).code.compare(code, Qt::CaseInsensitive) == 0)
            return i;
    // Callers in this class pass codes taken from m_shown, which are all table codes, so they use
    // the result without checking for -1.
    return -1;
}

// Rebuilds the radio group from what is installed and what is stored, then selects the stored
// choice. m_shown must be complete before the captions are set and the selection is looked up,
// since both go by its positions.
void TCMLinkSelect::loaded()
{
    const registry::Registry *reg = data().registry();
    // A null registry, like a missing value, gives an empty string, so the tests below treat both
    // as not installed.
    auto regValue = [reg](const QString &name) {
        return reg ? reg->readString(previousModulesKey(), name).value_or(QString()) : QString();
    };
    // The ACT! 2005/2006 link counts as present only if its value under the previous version's key
    // is non-empty. For the BDE the key alone is enough.
    const bool actNet = reg && reg->keyExists(previousModulesKey()) && !regValue(QStringLiteral("KvActNetLink")).isEmpty();
    const bool bde = reg && reg->keyExists(bdeKey());
    const QDir server(data().ServerDir());
    const bool goldMine = QFile::exists(server.filePath(QStringLiteral("KVGMLINK.DAT")));
    const bool outlook = QFile::exists(server.filePath(QStringLiteral("KVOLLINK.DAT")));
    // The upper-cased form is used for all comparisons, so a stored " gms " still matches the
    // table code GMS.
    const QString stored = setting(contactManagerGroup(), contactManagerSetting()).trimmed();
    const QString storedUpper = stored.toUpper();

    m_shown.clear();
    m_disabledCodes.clear();
    // Decides row by row whether a button is shown and whether it can be used. A stored GoldMine,
    // Outlook or TeamScope choice stays visible without its link file, so the administrator can
    // still see the current setting.
    for (const LinkChoice &c : linkChoices()) {
        bool shown = true;
        if (c.code.startsWith(QLatin1String("GM")))
            shown = goldMine || storedUpper == c.code;
        else if (c.code == QLatin1String("OLK"))
            shown = outlook || storedUpper == c.code;
        else if (c.code == QLatin1String("BCM"))
            shown = !regValue(QStringLiteral("KvBcmLink")).isEmpty();
        else if (c.code == QLatin1String("TS"))
            shown = storedUpper == c.code;
        if (!shown)
            continue;
        // The position in this list is the radio index. With no GoldMine rows shown, for example,
        // an Outlook row directly follows ACT2013 at index 4.
        m_shown << c.code;
        // A disabled code remains in the list and can still be selected from the stored setting;
        // applyRules() then keeps Next off. BCM and TS are disabled whenever they are shown.
        if ((c.code == QLatin1String("ACTDN") && !actNet) || ((c.code == QLatin1String("GMW") || c.code == QLatin1String("GMS")) && !bde)
            || c.code == QLatin1String("BCM") || c.code == QLatin1String("TS"))
            m_disabledCodes.insert(c.code);
    }
    // Single radio items are addressed by field name, '#' and index, so the third item is
    // rgContactManager#2. The index has to be the one in m_shown.
    QStringList captions;
    for (int i = 0; i < m_shown.size(); ++i) {
        captions << linkChoices().at(choiceIndex(m_shown.at(i))).caption;
        setEnabled(kRadio + QLatin1Char('#') + QString::number(i), !m_disabledCodes.contains(m_shown.at(i)));
    }
    setItems(kRadio, captions);
    setVisible(kLabel1, false);

    // Settings may hold ACTDN together with a framework version other than 1.1. Such a pair
    // selects the ACTD2 row: ACTDN with 2.0 becomes ACTD2, while ACTDN with 1.1 or no version
    // stays as it is.
    QString select = storedUpper;
    if (select == QLatin1String("ACTDN")) {
        QString dn = setting(contactManagerGroup(), dotNetVersion()).trimmed();
        if (!dn.isEmpty() && dn != QLatin1String("1.1"))
            select = QStringLiteral("ACTD2");
    }
    // TMW has no row in the table, so after this warning the lookup below gives -1 and no button
    // is selected.
    if (select == QLatin1String("TMW"))
        prompter().warning(QStringLiteral("KvConfig"), cmtexts::teleMagic());
    put(kRadio, int(m_shown.indexOf(select)));
}

// Translates the radio index back to a code through m_shown. The range check covers the -1 of an
// empty selection.
QString TCMLinkSelect::selectedCode() const
{
    const int i = index(kRadio);
    return i >= 0 && i < m_shown.size() ? m_shown.at(i) : QString();
}

// A code that is unknown or not shown gives -1 and so clears the selection.
void TCMLinkSelect::choose(const QString &code) { setValue(kRadio, int(m_shown.indexOf(code.toUpper()))); }

// Sets the caption and state of Next from the selected code. Stand-alone has no further page, so
// its button reads Save and is on at once; the other codes need a selection that is not disabled.
void TCMLinkSelect::applyRules()
{
    const QString code = selectedCode();
    if (code == QLatin1String("STD")) {
        enableNext(true);
        if (hasManager())
            manager().SetNextButton(QStringLiteral("&Save"), images::Save);
    } else {
        enableNext(!code.isEmpty() && !m_disabledCodes.contains(code));
        if (hasManager())
            manager().SetNextButton(QStringLiteral("&Next"), images::Next);
    }
    // Explains why Next is off. ACTDN and the two BDE-based GoldMine codes each get the text of
    // their own missing prerequisite.
    if (!code.isEmpty() && m_disabledCodes.contains(code)) {
        if (code == QLatin1String("ACTDN"))
            put(kLabel1, cmtexts::actNetMissing());
        else if (code == QLatin1String("GMW") || code == QLatin1String("GMS"))
            put(kLabel1, cmtexts::bdeMissing());
        setVisible(kLabel1, true);
    }
}

// Turns the selection into settings and session state, then goes to the page of the chosen row.
// Deleting the old file comes first, so a failure there leaves the settings and the session as
// they were.
void TCMLinkSelect::store()
{
    // With no selection there is no table row to read, and the lookup below would use index -1.
    const QString code = selectedCode();
    if (code.isEmpty())
        return;
    const LinkChoice &choice = linkChoices().at(choiceIndex(code));
    const QString iniPath = QDir(data().ServerDir()).filePath(dotnetIni());
    // A file left by an earlier ACTDN choice would still ask for framework 1.1, so it has to go
    // whichever code is chosen now.
    if (QFile::exists(iniPath) && !QFile::remove(iniPath)) {
        prompter().error(QStringLiteral("KvConfig"), QStringLiteral("The file %1 cannot be deleted.").arg(iniPath));
        return;
    }
    // The default for all codes; TS and OLK replace it further down.
    data().SetSession(verifyModeSession(), verifymodes::configureLink());
    // Both versions are cleared before the new ones are set, because many rows leave one or both
    // empty. Changing from GMS to ACT would otherwise keep StandardBDE as the version.
    setSetting(contactManagerGroup(), version(), QString());
    setSetting(contactManagerGroup(), dotNetVersion(), QString());
    setSetting(contactManagerGroup(), contactManagerSetting(), choice.code);
    if (!choice.version.isEmpty())
        setSetting(contactManagerGroup(), version(), choice.version);
    if (!choice.dotNet.isEmpty())
        setSetting(contactManagerGroup(), dotNetVersion(), choice.dotNet);
    // Only the 1.1 choice writes the framework requirement; ACTD2 and ACT2013 record their
    // framework in the settings alone. A write error keeps the administrator on this page.
    if (choice.code == QLatin1String("ACTDN")) {
        ini::IniFile ini(iniPath);
        if (auto written = ini.writeString(QStringLiteral("requires"), QStringLiteral("framework"), QStringLiteral("1.1")); !written) {
            prompter().error(QStringLiteral("KvConfig"), written.error());
            return;
        }
    }
    // These links offer several folders, so the first verification has to end at the folder page
    // instead of at Save.
    if (choice.code == QLatin1String("TS") || choice.code == QLatin1String("OLK"))
        data().SetSession(verifyModeSession(), verifymodes::outlookFolders());
    // Stand-alone has no connection to verify, so its group is saved here. Returning to the mark
    // before showing the menu takes the choice page out of the way.
    if (choice.nextPage.isEmpty()) {
        saveGroups({contactManagerGroup()});
        data().SetSession(QStringLiteral("CMLINKMENU"), QStringLiteral("TCMLINKMENU"));
        manager().ReturnToMark();
        manager().ShowPage(pages::cmLinkMenu(), true);
        return;
    }
    manager().ShowPage(choice.nextPage, true);
}

// TCMLinkMenu

namespace {
const QString kManagerLabel = QStringLiteral("lblContactmanager");
}

TCMLinkMenu::TCMLinkMenu(const PageContext &context) : SettingsFormPage(pages::cmLinkMenu(), context)
{
    setTitle(QStringLiteral("  Contact Manager Options"));
    const QString wizard = QStringLiteral("Launch Contact Manager Connection Settings Wizard");
    // The caption given here is also the fallback that loaded() shows when the stored code has no
    // label.
    addField({kManagerLabel, QStringLiteral("Current Contact Manager: UNKNOWN"), FieldType::Note, {}, {}, {}, {}, wizard});
    // In each of these actions the first text is the name actionTriggered() compares and
    // setEnabled() uses, while loaded() hides actions by the third. A change to either text must
    // be made there as well.
    addAction(QStringLiteral("btnSettingsWizard"), QStringLiteral("Settings Wizard"), wizard);
    addAction(QStringLiteral("RzBitBtn2"), QStringLiteral("View Tabs"), QStringLiteral("Inquiry Center View Tabs Configuration"));
    addAction(QStringLiteral("RzBitBtn3"), QStringLiteral("Custom Fields Layout"), QStringLiteral("Custom Fields Layout"));
    addAction(QStringLiteral("RzBitBtn4"), QStringLiteral("Manage Custom Fields"), QStringLiteral("Manage Custom Fields"));
    addAction(QStringLiteral("RzBitBtn5"), QStringLiteral("Field Mappings"), QStringLiteral("Contact Manager Field Mappings"));
    addAction(QStringLiteral("RzBitBtn6"), QStringLiteral("Advanced Preferences"), QStringLiteral("Advanced Preferences"));
    setButtons(QStringLiteral("&Main"), images::Main);
}

// Looks the code up trimmed and upper-cased. The map also holds TMW, which can no longer be chosen
// but may still be stored.
QString TCMLinkMenu::managerLabel(const QString &code)
{
    static const QMap<QString, QString> labels = {
        {QStringLiteral("STD"), QStringLiteral("Contact Manager: Standalone")},
        {QStringLiteral("GMS"), QStringLiteral("Contact Manager: GoldMine (SQL)")},
        {QStringLiteral("GMC"), QStringLiteral("Contact Manager: GoldMine Corporate Edition")},
        {QStringLiteral("GMW"), QStringLiteral("Contact Manager: GoldMine (dBase)")},
        {QStringLiteral("ACT"), QStringLiteral("Contact Manager: ACT!")},
        {QStringLiteral("ACTDN"), QStringLiteral("Contact Manager: ACT! 2005/2006")},
        {QStringLiteral("ACTD2"), QStringLiteral("Contact Manager: ACT! 2007-20012")},
        {QStringLiteral("ACT2013"), QStringLiteral("Contact Manager: ACT! 2013")},
        {QStringLiteral("BCM"), QStringLiteral("Contact Manager: Microsoft Small Business Contact Manager")},
        {QStringLiteral("TS"), QStringLiteral("TeamScope CRM")},
        {QStringLiteral("OLK"), QStringLiteral("Outlook / Exchange Server")},
        {QStringLiteral("TMW"), QStringLiteral("Contact Manager: TeleMagic")},
    };
    return labels.value(code.trimmed().toUpper());
}

// Groups the codes by the page they share: " gmc " gives the GoldMine page, and TMW, BCM and TS
// share the one of ACT!. The result decides both whether the action is visible and where it leads.
QString TCMLinkMenu::advancedPage(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("GMS") || c == QLatin1String("GMC") || c == QLatin1String("GMW"))
        return pages::cmGoldmineAdvanced();
    if (QStringList{QStringLiteral("ACT"), QStringLiteral("ACTDN"), QStringLiteral("ACTD2"), QStringLiteral("ACT2013"),
                    QStringLiteral("TMW"), QStringLiteral("BCM"), QStringLiteral("TS")}
            .contains(c))
        return pages::cmActAdvanced();
    if (c == QLatin1String("STD"))
        return pages::cmSAAdvanced();
    if (c == QLatin1String("OLK"))
        return pages::cmOutlookAdvanced();
    return {};
}

// Fits the menu to the stored code. The code is read again at each load, so a change made through
// the wizard shows when the page is next loaded.
void TCMLinkMenu::loaded()
{
    if (hasManager())
        manager().ShowBackButton(false);
    const QString code = setting(contactManagerGroup(), contactManagerSetting());
    const QString label = managerLabel(code);
    // Custom contact fields belong to the built-in contact manager only.
    setVisible(QStringLiteral("Manage Custom Fields"), code.trimmed().compare(QLatin1String("STD"), Qt::CaseInsensitive) == 0);
    setVisible(QStringLiteral("Custom Fields Layout"), code.trimmed().compare(QLatin1String("STD"), Qt::CaseInsensitive) == 0);
    // An empty or unknown code has no label, so the caption reading UNKNOWN is put back in place
    // of an earlier text.
    put(kManagerLabel, label.isEmpty() ? field(kManagerLabel)->caption : label);
    // TeleMagic has no entry on the choice page, so the wizard is not offered for it.
    if (code.trimmed().compare(QLatin1String("TMW"), Qt::CaseInsensitive) == 0)
        setEnabled(QStringLiteral("btnSettingsWizard"), false);
    // Uses the same lookup as actionTriggered(), so the action is offered just when there is a
    // page to open.
    setVisible(QStringLiteral("Advanced Preferences"), !advancedPage(code).isEmpty());
    // Mappings live in the link's module group: none for a code without one.
    setVisible(QStringLiteral("Contact Manager Field Mappings"), !data().ModuleDataKey().isEmpty());
}

// Nothing on this page has to be filled in before leaving it, so the button that returns to the
// main menu is always on.
void TCMLinkMenu::applyRules() { enableNext(true); }

// Maps an action name to a page or a designer callback. The branches that test for a designer come
// first, so a designer that has been set wins over the view tabs' page. The layout action has no
// page to fall back on and does nothing without its designer.
void TCMLinkMenu::actionTriggered(const QString &name)
{
    const QString code = setting(contactManagerGroup(), contactManagerSetting());
    if (name == QLatin1String("btnSettingsWizard"))
        manager().ShowPage(pages::cmLinkSelect(), true);
    else if (name == QLatin1String("RzBitBtn2") && m_tabDesigner)
        m_tabDesigner(data(), prompter());
    else if (name == QLatin1String("RzBitBtn2"))
        // The view tabs' field slots, captions and visibility.
        manager().ShowPage(pages::cmInquiryTabFields(), true);
    else if (name == QLatin1String("RzBitBtn3") && m_formDesigner)
        m_formDesigner(data(), prompter());
    else if (name == QLatin1String("RzBitBtn4"))
        manager().ShowPage(pages::cmCustomFieldsMenu(), true);
    else if (name == QLatin1String("RzBitBtn5"))
        manager().ShowPage(code.trimmed().compare(QLatin1String("BCM"), Qt::CaseInsensitive) == 0 ? pages::cmMapUserFields()
                                                                                                    : pages::cmMapGeneralFields(),
                           true);
    else if (name == QLatin1String("RzBitBtn6")) {
        // Hiding the action is a matter of display only; this check keeps an empty page name from
        // reaching ShowPage().
        const QString page = advancedPage(code);
        if (!page.isEmpty())
            manager().ShowPage(page, true);
    }
}

// The menu has no values of its own to keep. Its button goes back to the return point, which the
// verification page sets again before it shows this menu.
void TCMLinkMenu::store() { manager().ReturnToMark(); }

// TCMActConfig

namespace {
const QString kPath = QStringLiteral("edActPath");
const QString kUser = QStringLiteral("edActUserId");
const QString kPassword = QStringLiteral("edActPassword");
} // namespace

// One class serves both ACT! generations. The flag picks the page name and texts here, and later
// the settings group and the file filter.
TCMActConfig::TCMActConfig(const PageContext &context, bool dotNet)
    : SettingsFormPage(dotNet ? pages::cmActDNConfig() : pages::cmActConfig(), context), m_dotNet(dotNet)
{
    setTitle(dotNet ? QStringLiteral("  ACT! 2005 through 2012 Contact Manager Link Configuration")
                    : QStringLiteral("  ACT! Contact Manager Link Configuration"));
    QString intro = dotNet ? QStringLiteral("To use ACT! with Quenlix Kelvaro requires that ACT! is installed and run once on the local "
                                            "machine.  \n\nEach workstation that is to run Kelvaro must have access to the common "
                                            "ACT! database, please specify the path to the database below.")
                           : QStringLiteral("To use ACT! with Quenlix Kelvaro requires that ACT! is installed and run once on the local "
                                            "machine.\n\nEach workstation that is to run Kelvaro must have access to the common ACT! "
                                            "database, please specify the path to the database below.");
    // Added for the .NET generation only, whose database is chosen through a pad file.
    if (dotNet)
        intro += QStringLiteral("\n\nIf you are installing on a network, please makes sure that the path to the pad file is entered "
                                "using a full UNC path name, and not a mapped drive.");
    addField({QStringLiteral("lblIntro"), intro, FieldType::Note});
    addField({kPath, QStringLiteral("Path to ACT! Database:"), FieldType::Text});
    addAction(QStringLiteral("edActPathButton"), QStringLiteral("Browse..."));
    addField({QStringLiteral("lblLogin"),
              QStringLiteral("Some ACT! installations require a username and login in order to access the data over a network.  If "
                             "this is the case, then please add your Act Username and Act Password in the fields below.  This data "
                             "will be applied to your Kelvaro user account.  If you change your ACT user id or password, you can "
                             "change these values later in the Users section of the configuration main menu."),
              FieldType::Note});
    addField({kUser, QStringLiteral("ACT! User Name:"), FieldType::Text});
    addField({kPassword, QStringLiteral("ACT! Password:"), FieldType::Secret});
    setButtons(QStringLiteral("&Verify"), images::Ok);
}

// Must agree with savedGroup() of the verification page, which saves the group by code; a path
// written to another group would not be saved with it.
QString TCMActConfig::group() const { return m_dotNet ? QStringLiteral("CMLINK.ADN") : QStringLiteral("CMLINK.ACT"); }

// The path comes from the link's group, but the login comes from the user data, since it belongs
// to the account and not to the link.
void TCMActConfig::loaded()
{
    put(kPath, setting(group(), QStringLiteral("CMDB_Path")));
    put(kUser, data().CMUser());
    put(kPassword, data().CMPassword());
}

// Next needs an existing file, so a folder, an empty text or a mistyped path keeps it off.
void TCMActConfig::applyRules()
{
    const QString path = text(kPath).trimmed();
    enableNext(!path.isEmpty() && QFileInfo(path).isFile());
}

// Browsing starts in the folder of the current path. If the dialog gives no file, the field keeps
// its text.
void TCMActConfig::actionTriggered(const QString &name)
{
    if (name != QLatin1String("edActPathButton"))
        return;
    const QString filter = m_dotNet ? QStringLiteral("ACT 2005 Database Files (*.pad)") : QStringLiteral("ACT Database Files (*.dbf)");
    const auto chosen = prompter().openFileName(QStringLiteral("KvConfig"), QFileInfo(text(kPath)).absolutePath(), filter);
    if (chosen)
        setText(kPath, QDir::toNativeSeparators(*chosen));
}

// Puts the path and login where the verification run reads them, then starts that run. The path is
// trimmed as in applyRules(), so what is stored is what was checked.
void TCMActConfig::store()
{
    // On this platform a path names the shared file as every workstation
    // sees it already: there are no drive letters to resolve.
    setSetting(group(), QStringLiteral("CMDB_Path"), text(kPath).trimmed());
    // The login has to be set before CmUserPassChanged() is asked. It stays set even if the
    // administrator answers No below, so the verification logs in with the values typed here.
    data().setCMUser(text(kUser));
    data().setCMPassword(text(kPassword));
    // The question appears only for a changed login. No skips the account update and goes on; only
    // a failed update holds the page.
    if (data().CmUserPassChanged()
        && prompter().message(prompt::Kind::Confirmation, QStringLiteral("KvConfig"),
                              QStringLiteral("Would you like to set the contact manager user id \r\nand password  to the %1 account?")
                                  .arg(data().OperId()),
                              prompt::Buttons::YesNo)
               == prompt::Answer::Yes) {
        if (auto stored = data().UpdateLoggedInCMLogin(); !stored) {
            prompter().error(QStringLiteral("KvConfig"), stored.error());
            return;
        }
    }
    manager().ShowPage(pages::cmLinkVerify(), true);
}

// TCMOutlookFolders

namespace {
const QString kFolders = QStringLiteral("lstFolders");
}

TCMOutlookFolders::TCMOutlookFolders(const PageContext &context) : SettingsFormPage(pages::cmOutlookFolders(), context)
{
    setTitle(QStringLiteral("  Default Contacts Folder"));
    addField({QStringLiteral("lblFolders"), QStringLiteral("Please select a default folder from the list of available folders below:"),
              FieldType::Note});
    addField({kFolders, QString(), FieldType::CheckList});
}

// Fills the list from the session text that the verification run left and ticks the stored folder,
// if it is still among the lines.
void TCMOutlookFolders::loaded()
{
    // The text has a tab after each line, so "A\tB\t" must give two items; without skipping empty
    // parts there would be a third, blank one.
    const QStringList lines = data().GetSession(databaseListSession()).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    const QString stored = setting(QStringLiteral("CMLINK.TS"), QStringLiteral("DefaultDatabase"));
    setItems(kFolders, lines);
    QVariantList checks;
    // Reset first, so that an index from an earlier list cannot point into the new one.
    m_checked = -1;
    for (int i = 0; i < lines.size(); ++i) {
        // An empty stored name is ruled out, so that nothing is ticked before a first choice has
        // been made.
        const bool on = lines.at(i).trimmed().compare(stored, Qt::CaseInsensitive) == 0 && !stored.isEmpty();
        checks << on;
        if (on)
            m_checked = i;
    }
    put(kFolders, checks);
}

void TCMOutlookFolders::changedBy(const QString &name)
{
    if (name != kFolders)
        return;
    QVariantList checks = value(kFolders).toList();
    // A newly ticked line unticks the others.
    int ticked = -1;
    for (int i = 0; i < checks.size(); ++i)
        if (checks.at(i).toBool() && i != m_checked)
            ticked = i;
    // Unticking the remembered line finds no new tick, so the list is left with none and
    // applyRules() turns Next off.
    if (ticked >= 0) {
        for (int i = 0; i < checks.size(); ++i)
            checks[i] = (i == ticked);
        // Updated before the list is written back, so that a further call for this change finds no
        // new tick and stops.
        m_checked = ticked;
        put(kFolders, checks);
    }
}

// An empty list, or one with no tick, keeps Next off.
void TCMOutlookFolders::applyRules()
{
    bool any = false;
    for (const QVariant &v : value(kFolders).toList())
        any = any || v.toBool();
    enableNext(any);
}

// Stores the ticked line whole, since loaded() compares the whole line when it looks for the
// stored folder again.
void TCMOutlookFolders::store()
{
    const QStringList lines = items(kFolders);
    // Guards the list access below against -1 and against an index beyond the current items.
    if (m_checked < 0 || m_checked >= lines.size())
        return;
    setSetting(QStringLiteral("CMLINK.TS"), QStringLiteral("DefaultDatabase"), lines.at(m_checked));
    // The run that led here was in outlookFolders mode and would end at this page again. With
    // configureLink the second run ends at Save, which writes the CMLINK.TS group.
    data().SetSession(verifyModeSession(), verifymodes::configureLink());
    manager().ShowPage(pages::cmLinkVerify(), true);
}

// Back leads straight to the choice page, past the verification page. BackToPage() does the whole
// move, so the caller is told not to pop the page stack as well.
void TCMOutlookFolders::PrevPageEvent(bool &popPageStack)
{
    popPageStack = false;
    manager().BackToPage(pages::cmLinkSelect());
}

} // namespace kv::config
