/*
 * Collects the settings of the GoldMine link over a chain of pages and keeps them in group
 * CMLINK.GM. The dBase page and the corporate page are two ways in: both end with GoldDir and
 * SysDir stored and go on to the login page. That page sets the user and password, puts the
 * database list mode into the session and shows the verification page. TCMGoldmineDBSelect reads
 * the database list from the session, stores the ticked databases with a default, and sends the
 * user to verification again in configure mode.
 */
#include "goldminepages.h"

#include "cmpagenames.h"

#include <config/core/kelvarodata.h>
#include <ini/inifile.h>
#include <prompter/prompter.h>

#include <QDir>
#include <QFileInfo>

namespace kv::config {

namespace {
const QString kGm = QStringLiteral("CMLINK.GM");

// Both separators are accepted as endings. Empty text stays empty: with a slash added it would
// name the root folder, and callers could no longer tell a cancelled dialog.
QString withSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')) ? folder
                                                                                                          : folder + QLatin1Char('/');
}
// Blank text is refused before the file system is asked.
bool folderExists(const QString &folder) { return !folder.trimmed().isEmpty() && QFileInfo(folder.trimmed()).isDir(); }

// Asks for a file and answers its folder (with a trailing separator); empty when cancelled.
QString pickFolderOf(prompt::Prompter &prompter, const QString &title, const QString &filter, const QString &start)
{
    const auto chosen = prompter.openFileName(title, start, filter);
    return chosen ? withSlash(QFileInfo(*chosen).absolutePath()) : QString();
}

// Asks the login question when the pair changed (shared with the ACT! pages' rule).
bool takeLogin(TKelvaroData &data, prompt::Prompter &prompter, const QString &user, const QString &password)
{
    // The pair is set before CmUserPassChanged() is asked, and stays set in data whatever the
    // answer. Declining is not a failure: the function answers false only when storing the login
    // fails, and the login page then stays open.
    data.setCMUser(user);
    data.setCMPassword(password);
    if (data.CmUserPassChanged()
        && prompter.message(prompt::Kind::Confirmation, QStringLiteral("KvConfig"),
                            QStringLiteral("Would you like to set the contact manager user id \r\nand password  to the %1 account?")
                                .arg(data.OperId()),
                            prompt::Buttons::YesNo)
               == prompt::Answer::Yes) {
        if (auto stored = data.UpdateLoggedInCMLogin(); !stored) {
            prompter.error(QStringLiteral("KvConfig"), stored.error());
            return false;
        }
    }
    return true;
}

QString explanation()
{
    return QStringLiteral("To use GoldMine with Quenlix Kelvaro requires that GoldMine is installed and run once on the local machine.\n\n"
                          "Each workstation that is to run Kelvaro must have access to the common GoldMine database files, please "
                          "specify the required paths to the database below.  This information is also found by running GoldMine, "
                          "then navigating through the menu to view the Help | About and pressing the system button.");
}
} // namespace

// TCMGoldmineDbase

TCMGoldmineDbase::TCMGoldmineDbase(const PageContext &context) : SettingsFormPage(pages::cmGoldmineDbase(), context)
{
    setTitle(QStringLiteral("  GoldMine DBase Contact Manager Link Configuration"));
    addField({QStringLiteral("lblIntro"), explanation(), FieldType::Note});
    addField({QStringLiteral("rzbedMainDir"), QStringLiteral("Main Directory:"), FieldType::Text});
    addAction(QStringLiteral("rzbedMainDirButton"), QStringLiteral("Locate GoldMine..."));
    addField({QStringLiteral("rzbedCALFile"), QStringLiteral("CAL files database (CAL.DBF)"), FieldType::Text});
    addAction(QStringLiteral("rzbedCALFileButton"), QStringLiteral("Locate CAL.dbf..."));
    addField({QStringLiteral("rzbedGMLicenseFile"), QStringLiteral("License file path (license.dbf):"), FieldType::Text});
    addAction(QStringLiteral("rzbedGMLicenseFileButton"), QStringLiteral("Locate License.dbf..."));
}

// The main directory has no setting of its own, so SysDir fills both its box and the licence box.
void TCMGoldmineDbase::loaded()
{
    put(QStringLiteral("rzbedMainDir"), setting(kGm, QStringLiteral("SysDir")));
    put(QStringLiteral("rzbedGMLicenseFile"), setting(kGm, QStringLiteral("SysDir")));
    put(QStringLiteral("rzbedCALFile"), setting(kGm, QStringLiteral("GoldDir")));
}

// The main directory is not tested, because it only helps to fill in the other two and is not
// stored.
void TCMGoldmineDbase::applyRules()
{
    enableNext(folderExists(text(QStringLiteral("rzbedCALFile"))) && folderExists(text(QStringLiteral("rzbedGMLicenseFile"))));
}

void TCMGoldmineDbase::actionTriggered(const QString &name)
{
    if (name == QLatin1String("rzbedMainDirButton")) {
        const QString folder = pickFolderOf(prompter(), QStringLiteral("Locate the Goldmine installation directory and the Goldmine Application (gmw.exe)"),
                                            QStringLiteral("Goldmine Executable Files (GMW*.exe gmw*)"), text(QStringLiteral("rzbedMainDir")));
        if (folder.isEmpty())
            return;
        setText(QStringLiteral("rzbedMainDir"), folder);
        // The chosen folder is used to find the other two. With C:/GM/ chosen, License.dbf in it
        // sets the licence box to C:/GM/, and GMBase/CAL.dbf below it sets the CAL box to
        // C:/GM/GMBase/. A file that is not found leaves its box as it was.
        const QDir dir(folder);
        if (QFileInfo::exists(dir.filePath(QStringLiteral("License.dbf"))))
            setText(QStringLiteral("rzbedGMLicenseFile"), folder);
        if (QFileInfo::exists(dir.filePath(QStringLiteral("GMBase/CAL.dbf"))))
            setText(QStringLiteral("rzbedCALFile"), withSlash(dir.filePath(QStringLiteral("GMBase"))));
    } else if (name == QLatin1String("rzbedCALFileButton")) {
        const QString folder = pickFolderOf(prompter(), QStringLiteral("Locate the directory that contains the CAL.dbf file"),
                                            QStringLiteral("Goldmine Calendar File (CAL.dbf)"), text(QStringLiteral("rzbedCALFile")));
        if (!folder.isEmpty())
            setText(QStringLiteral("rzbedCALFile"), folder);
    } else if (name == QLatin1String("rzbedGMLicenseFileButton")) {
        const QString folder = pickFolderOf(prompter(), QStringLiteral("Locate the Goldmine license file"),
                                            QStringLiteral("Goldmine License File (License.dbf)"), text(QStringLiteral("rzbedGMLicenseFile")));
        if (!folder.isEmpty())
            setText(QStringLiteral("rzbedGMLicenseFile"), folder);
    }
}

// GoldDir takes the CAL folder and SysDir the licence folder, the same pairing that loaded() reads
// back.
void TCMGoldmineDbase::store()
{
    setSetting(kGm, QStringLiteral("GoldDir"), text(QStringLiteral("rzbedCALFile")));
    setSetting(kGm, QStringLiteral("SysDir"), text(QStringLiteral("rzbedGMLicenseFile")));
    manager().ShowPage(pages::cmGoldmineLogin(), true);
}

// TCMGoldmineCorp

TCMGoldmineCorp::TCMGoldmineCorp(const PageContext &context) : SettingsFormPage(pages::cmGoldmineCorp(), context)
{
    setTitle(QStringLiteral("  GoldMine Corporate Edition CMLink Configuration"));
    addField({QStringLiteral("lblIntro"),
              QStringLiteral("To use GoldMine with Quenlix Kelvaro requires that GoldMine is installed and run once on the local "
                             "machine.\n\nEach workstation that is to run Kelvaro must have access to the common GoldMine database "
                             "files. Please locate the location of the GM.INI file from your GoldMine installation and enter it below."),
              FieldType::Note});
    addField({QStringLiteral("edGMIniFilename"), QStringLiteral("Location of GM.INI file:"), FieldType::Text});
    addAction(QStringLiteral("edGMIniFilenameButton"), QStringLiteral("Locate GM.INI..."));
    addField({QStringLiteral("lblSql"),
              QStringLiteral("GoldMine SQL installations may require a password for access.  If so configured, please enter this "
                             "information below.  For Microsoft SQL Server installations this would be the SA account and password."),
              FieldType::Note});
    addField({QStringLiteral("rzedtSQLUserName"), QStringLiteral("SQL Server user name:"), FieldType::Text});
    addField({QStringLiteral("rzedtSQLServerPassword"), QStringLiteral("SQL Server password:"), FieldType::Secret});
}

void TCMGoldmineCorp::loaded()
{
    put(QStringLiteral("edGMIniFilename"), setting(kGm, QStringLiteral("GMIniDir")));
    put(QStringLiteral("rzedtSQLUserName"), setting(kGm, QStringLiteral("GM_SQLNAME")));
    put(QStringLiteral("rzedtSQLServerPassword"), setting(kGm, QStringLiteral("GM_SQLPASS")));
}

// The file name is appended directly, so the folder must end with a separator, as the file dialog
// supplies it. "C:/GM/" tests C:/GM/GM.INI, but "C:/GM" tests C:/GMGM.INI, and Next stays disabled
// unless that happens to exist. store() builds its path in the same way.
void TCMGoldmineCorp::applyRules()
{
    const QString folder = text(QStringLiteral("edGMIniFilename"));
    enableNext(!folder.isEmpty() && QFileInfo(folder + QStringLiteral("GM.INI")).isFile());
}

void TCMGoldmineCorp::actionTriggered(const QString &name)
{
    if (name != QLatin1String("edGMIniFilenameButton"))
        return;
    // The box holds the folder, not the file: the user picks GM.INI and its name is cut off again.
    const QString folder = pickFolderOf(prompter(), QStringLiteral("Locate the Goldmine configuration file"),
                                        QStringLiteral("Goldmine Configuration File (GM.INI)"), text(QStringLiteral("edGMIniFilename")));
    if (!folder.isEmpty())
        setText(QStringLiteral("edGMIniFilename"), folder);
}

// Takes the two database folders from section GOLDMINE of GM.INI instead of asking for them.
// Everything is read and checked before the first setting is written, so a rejected file leaves
// the group unchanged.
void TCMGoldmineCorp::store()
{
    const QString folder = text(QStringLiteral("edGMIniFilename"));
    ini::IniFile ini(folder + QStringLiteral("GM.INI"));
    const QString goldDir = ini.readString(QStringLiteral("GOLDMINE"), QStringLiteral("GoldDir"), QString()).trimmed();
    QString sysDir = ini.readString(QStringLiteral("GOLDMINE"), QStringLiteral("SysDir"), QString()).trimmed();
    // SysDir may be absent from the file; the folder of GM.INI then takes its place. GoldDir has
    // no such substitute, and without it the page stops with an error.
    if (sysDir.isEmpty())
        sysDir = folder;
    if (goldDir.isEmpty()) {
        prompter().error(QStringLiteral("KvConfig"), invalidIni());
        return;
    }
    setSetting(kGm, QStringLiteral("GMIniDir"), folder);
    setSetting(kGm, QStringLiteral("GoldDir"), goldDir);
    setSetting(kGm, QStringLiteral("SysDir"), sysDir);
    setSetting(kGm, QStringLiteral("GM_SQLNAME"), text(QStringLiteral("rzedtSQLUserName")));
    // The GoldMine link servers read the password from the group as typed.
    setSetting(kGm, QStringLiteral("GM_SQLPASS"), text(QStringLiteral("rzedtSQLServerPassword")));
    manager().ShowPage(pages::cmGoldmineLogin(), true);
}

// TCMGoldmineLogin

TCMGoldmineLogin::TCMGoldmineLogin(const PageContext &context) : SettingsFormPage(pages::cmGoldmineLogin(), context)
{
    setTitle(QStringLiteral("  GoldMine Contact Manager Link Login Configuration"));
    addField({QStringLiteral("lblLogin"),
              QStringLiteral("Most GoldMine installations require a user name and password in order to access the data over a "
                             "network.  If this is the case, then please add your GoldMine user name and GoldMine password in the "
                             "fields below.  This data will be applied to your Kelvaro user account.  If you change your GoldMine "
                             "user name or password, you can change these values later in the Users section of the configuration "
                             "main menu."),
              FieldType::Note});
    addField({QStringLiteral("edGMUserId"), QStringLiteral("GoldMine User Name:"), FieldType::Text});
    addField({QStringLiteral("edGmPassword"), QStringLiteral("GoldMine Password:"), FieldType::Secret});
}

// The login comes from data, not from the CMLINK.GM group that the other boxes of these pages use.
void TCMGoldmineLogin::loaded()
{
    put(QStringLiteral("edGMUserId"), data().CMUser());
    put(QStringLiteral("edGmPassword"), data().CMPassword());
}

// The mode must be in the session before the verification page is shown. It is set only after
// takeLogin() succeeds, so a login that could not be stored does not start a verification.
void TCMGoldmineLogin::store()
{
    if (!takeLogin(data(), prompter(), text(QStringLiteral("edGMUserId")), text(QStringLiteral("edGmPassword"))))
        return;
    data().SetSession(verifyModeSession(), verifymodes::databaseList());
    manager().ShowPage(pages::cmLinkVerify(), true);
}

// TCMGoldmineDBSelect

namespace {
// Names of the two controls; changedBy() also compares against kList to recognise a change of the
// ticks.
const QString kList = QStringLiteral("RzCheckList1");
const QString kDefault = QStringLiteral("RzComboBox1");
// Takes everything after the first '=': "Sales=A:B:C" gives "A:B:C". A line without '=' gives an
// empty value.
QString valueOf(const QString &line) { return line.section(QLatin1Char('='), 1); }
// Takes the text before the first '=', or the whole line if there is none.
QString nameOf(const QString &line) { return line.section(QLatin1Char('='), 0, 0); }
} // namespace

TCMGoldmineDBSelect::TCMGoldmineDBSelect(const PageContext &context) : SettingsFormPage(pages::cmGoldmineDBSelect(), context)
{
    setTitle(QStringLiteral("  GoldMine Contact Manager Link Database Configuration"));
    addField({QStringLiteral("lblDatabases"),
              QStringLiteral("Kelvaro supports the ability to link to multiple GoldMine databases.  Please select the databases you "
                             "wish to use with Kelvaro.  Please keep in mind that any fields which are going to be mapped to Kelvaro "
                             "must exist in each of the databases selected."),
              FieldType::Note});
    addField({kList, QString(), FieldType::CheckList});
    addField({kDefault, QStringLiteral("Default GoldMine Database:"), FieldType::Choice});
    addField({QStringLiteral("lblDefault"), QStringLiteral("You must assign a default database from one of the above selected databases. "),
              FieldType::Note});
    setButtons(QStringLiteral("&Verify"), images::Ok);
}

// Trims the three parts of the value so that it can be compared with the stored ones: "Sales=A : B
// :C" becomes "Sales=A:B:C". The name is left as it is, and a line without '=' or with another
// number of parts comes back unchanged.
QString TCMGoldmineDBSelect::normalised(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return line;
    QStringList pieces = line.mid(eq + 1).split(QLatin1Char(':'));
    if (pieces.size() != 3)
        return line;
    for (QString &p : pieces)
        p = p.trimmed();
    return line.left(eq + 1) + pieces.join(QLatin1Char(':'));
}

// Rebuilds the page from two sources: the session says which databases exist, the settings say
// which were chosen before. A stored choice that is missing from the session list is therefore not
// shown.
void TCMGoldmineDBSelect::loaded()
{
    data().SetSession(verifyModeSession(), QString());
    m_lines.clear();
    for (const QString &line : data().GetSession(databaseListSession()).split(QLatin1Char('\t'), Qt::SkipEmptyParts))
        m_lines << normalised(line);
    bool ok = false;
    // A missing or unreadable count is taken as 0, so nothing is ticked on a first visit.
    int count = setting(kGm, QStringLiteral("DBCount")).trimmed().toInt(&ok);
    if (!ok)
        count = 0;
    QStringList chosen;
    // Entries are numbered from 1 and stored as "name*value"; part 1 between the stars is the
    // value. "Sales*A:B:C" gives "A:B:C".
    for (int i = 1; i <= count; ++i)
        chosen << setting(kGm, QStringLiteral("SelectedDB%1").arg(i)).section(QLatin1Char('*'), 1, 1);
    QStringList names;
    QVariantList ticks;
    for (const QString &line : std::as_const(m_lines)) {
        names << nameOf(line);
        // Databases are matched by value without regard to case, not by name, so one whose name
        // has changed stays ticked.
        bool ticked = false;
        for (const QString &c : std::as_const(chosen))
            ticked = ticked || c.compare(valueOf(line), Qt::CaseInsensitive) == 0;
        ticks << ticked;
    }
    // The ticks go by position, so the items are set first and both lists are built in the order
    // of m_lines.
    setItems(kList, names);
    put(kList, ticks);
    QString keep;
    // The stored default is a value, while the choice box works with names. It is carried over
    // only if its database is also ticked.
    const QString stored = setting(kGm, QStringLiteral("DefaultDatabase"));
    for (int i = 0; i < m_lines.size(); ++i)
        if (ticks.at(i).toBool() && valueOf(m_lines.at(i)).compare(stored, Qt::CaseInsensitive) == 0)
            keep = nameOf(m_lines.at(i));
    rebuildChoices(keep);
}

void TCMGoldmineDBSelect::rebuildChoices(const QString &keep)
{
    const QVariantList ticks = value(kList).toList();
    m_choiceNames.clear();
    m_choiceLines.clear();
    for (int i = 0; i < m_lines.size() && i < ticks.size(); ++i)
        if (ticks.at(i).toBool()) {
            m_choiceNames << nameOf(m_lines.at(i));
            m_choiceLines << i;
        }
    setItems(kDefault, m_choiceNames);
    // If the previous default is gone, a single remaining database is selected by itself. With
    // several, -1 leaves the box without a choice and applyRules() keeps the button disabled until
    // the user picks one.
    int at = int(m_choiceNames.indexOf(keep));
    if (at < 0 && m_choiceNames.size() == 1)
        at = 0;
    put(kDefault, at);
    setEnabled(kDefault, !m_choiceNames.isEmpty());
}

// Looks up the current default in the old name list before it is rebuilt. value() returns a copy,
// so the name survives the clearing of m_choiceNames, and it gives an empty string when nothing is
// selected.
void TCMGoldmineDBSelect::changedBy(const QString &name)
{
    if (name == kList)
        rebuildChoices(m_choiceNames.value(index(kDefault)));
}

// A valid default is the only condition needed: the box lists ticked databases alone, so having a
// choice means that at least one is ticked.
void TCMGoldmineDBSelect::applyRules()
{
    const int at = index(kDefault);
    enableNext(at >= 0 && at < m_choiceNames.size());
}

void TCMGoldmineDBSelect::store()
{
    const int at = index(kDefault);
    // Repeats the range test because the index is used below to reach into m_choiceLines and
    // m_lines.
    if (at < 0 || at >= m_choiceLines.size())
        return;
    setSetting(kGm, QStringLiteral("DefaultDatabase"), valueOf(m_lines.at(m_choiceLines.at(at))));
    int n = 0;
    for (int i : std::as_const(m_choiceLines))
        setSetting(kGm, QStringLiteral("SelectedDB%1").arg(++n), QString(m_lines.at(i)).replace(QLatin1Char('='), QLatin1Char('*')));
    // Written after the loop, when n is the number of entries. loaded() reads no further than this
    // count, so entries left from an earlier, longer selection are ignored.
    setSetting(kGm, QStringLiteral("DBCount"), QString::number(n));
    data().SetSession(verifyModeSession(), verifymodes::configureLink());
    manager().ShowPage(pages::cmLinkVerify(), true);
}

} // namespace kv::config
