/*
 * Runs the client's start as one fixed sequence and records the result in m_state, which holds tab
 * visibility, item states and the active page. start() checks the database, claims the single
 * instance, registers data types, picks the mail system, logs the operator in and derives the
 * interface from that operator's rights. Later steps lean on earlier ones: login() sets m_user and
 * m_security, which the rights steps use unchecked. Steps report trouble by throwing, which
 * start() turns into a message and Outcome::Failed. show() then tests the ready flag, and
 * shutdown() takes back the online mark set at login.
 */
#include "mainformstartup.h"

#include "instanceguard.h"

#include <grid/cellrenderregistry.h>
#include <grid/viewcellrender.h>
#include <maindata/globaldata.h>
#include <maindata/modulesecurity.h>

#include <foundation/booltext.h>
#include <foundation/formattext.h>
#include <framework/framework.h>
#include <passwords/userpasswords.h>
#include <tables/kelvarodm.h>

#include <db/connection.h>
#include <ini/inifile.h>
#include <settings/globalsettingstable.h>
#include <settings/usersettingstable.h>

#include <core/exception.h>

namespace kv::client {

namespace {

// Boolean settings read with a default: a text that is no Boolean is false.
bool settingOrFalse(const QString &text) { return TryStrToBool(text).value_or(false); }

// The strict conversion: a text that is no Boolean is an error.
bool strictBool(const QString &text)
{
    // An unreadable text throws and so ends the start, where settingOrFalse() would quietly carry
    // on with false.
    const std::optional<bool> b = TryStrToBool(text);
    if (!b)
        throw kv::Exception(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return *b;
}

} // namespace

namespace {

// One row for each page, found by the numeric value of Page. A table shorter than kPageCount still
// compiles and leaves null names in its last rows, so a new page needs its row at the matching
// position.
struct PageNames {
    const char *caption;
    const char *tabName;
    const char *formName;
};

// In the order of Page.
constexpr PageNames kPages[kPageCount] = {
    {"My Kelvaro", "Tab_MyKelvaro", "TfrmMainMyKelvaro"},  {"Current", "Tab_Current", "TfrmMainCurrentQueue"},
    {"History", "Tab_History", "TfrmMainHistoryQueue"},    {"Contacts", "Tab_Contacts", "TfrmMainContacts"},
    {"E-Mail", "Tab_Email", "TfrmEmailInboxQueue"},        {"Tasks", "Tab_Tasks", "TfrmMainTasks"},
};

} // namespace

// The enum value is used as an index without a range check, so it must be one of the real pages.
QString pageCaption(Page page) { return QLatin1String(kPages[size_t(page)].caption); }
QString pageTabName(Page page) { return QLatin1String(kPages[size_t(page)].tabName); }
QString pageFormName(Page page) { return QLatin1String(kPages[size_t(page)].formName); }

QString MainFormStartup::initialisationErrorText()
{
    return QStringLiteral("There was a serious error during program initialization and Kelvaro \r\nis not stable enough to "
                          "run reliably.  Please contact technical support\r\nfor assistance at ") +
           supportContact();
}

MainFormStartup::MainFormStartup(StartupServices services) : m_services(std::move(services))
{
    // Every tab counts as visible until start() hides two of them and applyRights() decides all
    // six.
    m_state.tabVisible.fill(true);
}

MainFormStartup::~MainFormStartup() = default;

void MainFormStartup::trace(const QString &line)
{
    // The trace callback is optional; without one the lines are dropped.
    if (m_services.trace)
        m_services.trace(line);
}

MainFormStartup::Outcome MainFormStartup::start()
{
    trace(QStringLiteral("TMainForm.FormCreate"));
    // Stays false until the last step has succeeded, so each early return or exception below
    // leaves show() able to tell that the start was not completed.
    m_state.ready = false;
    m_state.setVisible(Page::MyKelvaro, false);
    m_state.setVisible(Page::Contacts, false);
    m_security.reset();
    try {
        checkDatabaseStructure();
        // One client per session: the second asks the first to come forward and ends.
        auto claim = m_services.instance->claim();
        // The claim comes before the login, so a second client ends without touching the
        // operator's record.
        if (!claim)
            throw kv::Exception(claim.error());
        if (*claim == IInstanceGuard::Claim::AlreadyRunning) {
            if (m_services.raiseRunningClient)
                m_services.raiseRunningClient();
            m_services.prompter->error(starttexts::appTitle(), starttexts::alreadyRunning());
            return Outcome::EndQuietly;
        }
        // Done before strictBool() and settingOrFalse() convert their first setting, which happens
        // in applyRights().
        AddBoolTrueWord(QStringLiteral("Y"));
        registerModules();
        trace(QStringLiteral("Registered Framework"));
        chooseEmailSystem();
        trace(QStringLiteral("Show Login Form"));
        // A cancelled login is no error: no message is shown and ready stays false.
        if (!login())
            return Outcome::EndQuietly;
        applyRights();
        writeUserState();
        trace(QStringLiteral("Initializing Launch Menus"));
        // The "Inquiry" menu and the first visible page.
        const bool current = m_user->SEC_TAB_CURRENT().AsBoolean();
        const bool history = m_user->SEC_TAB_HISTORY().AsBoolean();
        m_state.enabled.insert(QStringLiteral("Inquiry"), current || history);
        // The first visible page in this order wins: with Current hidden and History visible,
        // History becomes active. Tasks is not a candidate.
        for (Page p : {Page::Current, Page::History, Page::Contacts, Page::Email}) {
            if (m_state.isVisible(p)) {
                m_state.activePage = p;
                break;
            }
        }
        trace(QStringLiteral("Updating user counts"));
        m_services.mainData->ResetDailyCounts();
        trace(QStringLiteral("Adjusting GUI for user security"));
        adjustForSecurity();
        trace(QStringLiteral("Performing Fixup on Application events"));
        m_state.atQueueScreen = true;
        rebuildRecentInquiries();
        // Overrides the page chosen above, so My Kelvaro comes first whenever its tab is visible.
        if (m_state.isVisible(Page::MyKelvaro))
            m_state.activePage = Page::MyKelvaro;
        // Set last on purpose: an exception in any step above skips it.
        m_state.ready = true;
        return Outcome::Ready;
    } catch (const std::exception &e) {
        // What the crash report would show; the show check then ends the program.
        m_failure = QString::fromUtf8(e.what());
        m_services.prompter->error(starttexts::appTitle(), m_failure);
        return Outcome::Failed;
    }
}

void MainFormStartup::checkDatabaseStructure()
{
    // A failed query ends the start, but a missing group only brings up a notice and the start
    // goes on.
    auto found = GlobalSettingsTable(*m_services.mainData->Connection()).hasGroup(QStringLiteral("StickyNotes"));
    if (!found)
        throw kv::Exception(found.error());
    if (!*found)
        m_services.prompter->information(starttexts::appTitle(), starttexts::updateStructure());
}

void MainFormStartup::registerModules()
{
    const auto &connection = m_services.mainData->Connection();
    // The registries are emptied before they are filled, so running the start again does not add
    // to the entries of an earlier run.
    data::ClearRegistries();
    data::RegisterKelvaroTypes(connection);
    data::RegisterKelvaroJoinTypes(connection);
    grid::ClearCellRenderRegistry();
    grid::RegisterStandardCellRenders();
}

void MainFormStartup::chooseEmailSystem()
{
    // Compared exactly: "mapi" is not "MAPI".
    const QString method = m_services.mainData->Settings().GetSetting(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD"));
    // Three send methods share the MAPI system. Any other text apart from POSTOFFICE throws, so
    // m_email is set whenever this method returns.
    if (method == QLatin1String("MAPI") || method == QLatin1String("OUTLOOK8") || method == QLatin1String("OUTLOOK2K"))
        m_email = std::make_unique<TEmailMAPISystem>();
    else if (method == QLatin1String("POSTOFFICE"))
        m_email = std::make_unique<TEmailPostOfficeSystem>();
    else
        throw kv::Exception(starttexts::emailNotConfigured());
    trace(m_email->Name());
    m_state.emailSystem = m_email->Name();
}

bool MainFormStartup::login()
{
    // A missing login callback is treated like a cancelled dialog.
    std::shared_ptr<data::IUSERS> found = m_services.showLogin ? m_services.showLogin() : nullptr;
    if (!found)
        return false;
    trace(QStringLiteral("Performing Login ") + found->OPERID().AsString());
    maindata::TMainData &md = *m_services.mainData;
    auto users = data::TUSERSDM::Create(md.Connection());
    // Marks the operator as online and notes the workstation; shutdown() clears the mark again.
    found->OPON().SetAsBoolean(true);
    found->IPADDRESS().SetAsString(md.WorkstationAddress());
    users->Save(found);
    // The record is loaded again after the save, so the later steps work on what the database now
    // holds and not on the object the dialog returned.
    m_user = data::Supports<data::IUSERS>(users->Load(found->USERS_ID().AsInteger()));
    if (!m_user)
        throw kv::Exception(QStringLiteral("The operator %1 could not be read again.").arg(found->OPERID().AsString()));
    // Settings saved from now on name this operator as their last user.
    md.SetCurrentUser(m_user);
    // Must exist before applyRights(), which asks it about history and current access.
    m_security = std::make_unique<maindata::TModuleSecurityData>(*md.Connection(), m_user->USERS_ID().AsInteger());
    return true;
}

void MainFormStartup::applyRights()
{
    maindata::TMainData &md = *m_services.mainData;
    data::IUSERS &u = *m_user;
    trace(QStringLiteral("Initializing CMLinks"));
    m_services.cmLinks->Initialize();

    trace(QStringLiteral("Performing CMLink Login"));
    const QString cmUser = u.OP_CM_USERID().AsString();
    // Only the stand-alone link, matched without regard to case, accepts an operator with no
    // contact manager user and logs in with the operator id. For any other link an empty user
    // still takes the branch below.
    if (cmUser.isEmpty() && m_services.cmLinks->LinkTypeName().compare(standAloneLinkName(), Qt::CaseInsensitive) == 0) {
        m_services.cmLinks->Login(u.OPERID().AsString(), QString());
    } else {
        auto password = RevealContactManagerPassword(md.Settings().GetServerPath(), u.OP_CM_PASSWORD_PROT().AsString(),
                                                     u.OP_CM_PASSWORD().AsString(), cmUser);
        // A stored password that cannot be revealed ends the start instead of trying a login
        // without it.
        if (!password)
            throw kv::Exception(password.error());
        m_services.cmLinks->Login(cmUser, *password);
    }

    // The department may be missing; its two places in the text then stay blank. All four values
    // go into one arg() call, so a "%1" inside a name is not replaced in turn.
    auto dept = data::Supports<data::IDEPTS>(data::TDEPTSDM::Create(md.Connection())->Load(u.DEPTS_ID().AsInteger()));
    m_state.userInfo = QStringLiteral("User: %1 (%2) --- Department: %3 (%4)")
                           .arg(u.OPERID().AsString(), u.OPNAME().AsString(), dept ? dept->DEPTID().AsString() : QString(),
                                dept ? dept->DEPTNAME().AsString() : QString());

    trace(QStringLiteral("Set Tab Visibility"));
    const QString method = md.Settings().GetSetting(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD"));
    // Needs both the POSTOFFICE method and the operator's right; with MAPI the tab is hidden even
    // from an operator who has the right.
    m_state.setVisible(Page::Email, method == QLatin1String("POSTOFFICE") && u.SEC_PO_ACCESS().AsBoolean());
    // A missing setting falls back to "0", but a text that is no Boolean throws here and fails the
    // whole start.
    m_state.setVisible(Page::Tasks,
                       strictBool(md.Settings().GetSettingDef(QStringLiteral("TASKS"), QStringLiteral("USETASKS"), QStringLiteral("0"))));
    m_state.setVisible(Page::Current, u.SEC_TAB_CURRENT().AsBoolean());
    m_state.setVisible(Page::History, u.SEC_TAB_HISTORY().AsBoolean());

    // Any one of the five rights is enough. adjustForSecurity() reads the result back from m_state
    // for the maintenance item.
    const bool hotTips = u.SEC_FEA_HOTTIPS().AsBoolean() || u.SEC_HT_PENDING().AsBoolean() || u.SEC_HT_MYPENDING().AsBoolean() ||
                         u.SEC_HT_INACTIVE().AsBoolean() || u.SEC_HT_TEMPLATES().AsBoolean();
    m_state.enabled.insert(QStringLiteral("act_HotTipsAdmin"), hotTips);
    m_state.enabled.insert(QStringLiteral("act_KnownIssues"), u.SEC_FEA_KISS().AsBoolean());
    m_state.enabled.insert(QStringLiteral("act_InfoBase"), u.SEC_FEA_INFOBASE().AsBoolean());
    m_state.enabled.insert(QStringLiteral("act_Mail"), u.SEC_PO_SENDMAIL().AsBoolean());
    // Entries are written only when both history and current access are denied; otherwise these
    // three actions are left as m_state has them.
    if (!m_security->HistoryAllowed() && !m_security->CurrentAllowed()) {
        for (const char *name : {"act_Search", "act_Goto", "act_Lookup"})
            m_state.enabled.insert(QLatin1String(name), false);
    }

    // The report engines, the bulletin board and the launch menus are built
    // by their own pages; the start-up only names the steps.
    trace(QStringLiteral("Loading Reports"));
    trace(QStringLiteral("Initializing Bulletin Board Feature"));
    trace(QStringLiteral("Clearing user inquiries"));
    md.ClearUserLocks();
    trace(QStringLiteral("Creating Current Queue Form"));
    // Optional callback, run after the user locks are cleared and the rights for the Current tab
    // are known.
    if (m_services.createCurrentQueue)
        m_services.createCurrentQueue();
    trace(QStringLiteral("Created Current Queue Form"));

    // Contacts stays hidden for every link type but the stand-alone one, where the operator's
    // right decides.
    m_state.setVisible(Page::Contacts, false);
    if (m_services.cmLinks->LinkTypeName().compare(standAloneLinkName(), Qt::CaseInsensitive) == 0)
        m_state.setVisible(Page::Contacts, u.SEC_TAB_CONTACTS().AsBoolean());

    bool myKelvaro = false;
    try {
        // The right is tested first, so the setting is not read at all for an operator without it.
        myKelvaro = u.SEC_TAB_MKV().AsBoolean() &&
                    settingOrFalse(md.Settings().GetSettingDef(QStringLiteral("MYKELVARO"), QStringLiteral("UseMyKelvaro"),
                                                               QStringLiteral("False")));
    } catch (const std::exception &) {
        myKelvaro = false; // any error in this step hides the tab
    }
    m_state.setVisible(Page::MyKelvaro, myKelvaro);
}

void MainFormStartup::writeUserState()
{
    // The file name is appended directly, so LocalDataFolder() has to end with a separator.
    ini::IniFile state(m_services.mainData->LocalDataFolder() + QStringLiteral("QNKV4.INI"));
    // The per-user state file is informative: a failure to write it is traced
    // only. Both keys go in one write of the file.
    if (auto r = state.writeStrings(QStringLiteral("SYSTEM"), {{QStringLiteral("USER"), m_user->OPERID().AsString()},
                                                               {QStringLiteral("DEPT"), m_user->DEPTS_ID().AsString()}});
        !r)
        trace(r.error());
}

void MainFormStartup::adjustForSecurity()
{
    data::IUSERS &u = *m_user;
    maindata::TMainData &md = *m_services.mainData;
    const bool supervisor = u.SUPERVISOR().AsBoolean();
    // Relies on applyRights() having stored this entry already, so the two methods must keep their
    // order.
    const bool hotTips = m_state.isEnabled(QStringLiteral("act_HotTipsAdmin"));
    m_state.visible.insert(QStringLiteral("actAdminGuide"), supervisor);
    m_state.enabled.insert(QStringLiteral("act_NewInquiry"), u.SEC_ADD_INQUIRY().AsBoolean());
    m_state.enabled.insert(QStringLiteral("actStats"), supervisor || u.SEC_VIEW_INQSTATS().AsBoolean());
    m_state.visible.insert(QStringLiteral("RzSpacer2"), supervisor);
    m_state.enabled.insert(QStringLiteral("Reports"), u.SEC_REPORT_RUN().AsBoolean());
    m_state.enabled.insert(QStringLiteral("Configure Reports"), u.SEC_REPORT_EDIT().AsBoolean());
    m_state.enabled.insert(QStringLiteral("Hot Tips Maintenance"), hotTips);
    m_state.visible.insert(QStringLiteral("&Intake Forms Administration"), supervisor);
    m_state.visible.insert(QStringLiteral("Configuration Utility"), supervisor);
    // Read without a default: a missing RMA group fails the start.
    const bool useRma = settingOrFalse(md.Settings().GetSetting(QStringLiteral("RMA"), QStringLiteral("UseRMA")));
    m_state.enabled.insert(QStringLiteral("actRMA"), useRma && u.SEC_FEA_RMA().AsBoolean());
    m_state.enabled.insert(QStringLiteral("Template Maker"), u.SEC_EMAIL_TEMPLATE().AsBoolean());
    // Looks at the Hot Tips item stored a few lines above and must stay below it. The menu is
    // enabled as soon as one of the three conditions holds.
    m_state.enabled.insert(QStringLiteral("&Options"), m_state.isShown(QStringLiteral("Hot Tips Maintenance")) ||
                                                           supervisor || u.SEC_EMAIL_TEMPLATE().AsBoolean());
}

void MainFormStartup::rebuildRecentInquiries()
{
    maindata::TMainData &md = *m_services.mainData;
    auto row = UserSettingsTable(*md.Connection()).data(m_user->USERS_ID().AsInteger(), QStringLiteral("RECENTINQ"));
    // A failed read ends the start, while an operator with no stored list simply begins with no
    // entries added here.
    if (!row)
        throw kv::Exception(row.error());
    if (!*row)
        return;
    // Accepts all three line endings, and drops empty lines so that a trailing break adds no
    // entry.
    const QStringList lines = (*row)->split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        bool ok = false;
        const int id = it->trimmed().toInt(&ok);
        // A line that is no number, or holds only blanks, is passed on as -1 and not as the 0 that
        // toInt() returns on failure.
        md.AddRecentInquiry(ok ? id : -1);
    }
}

bool MainFormStartup::show()
{
    // Covers a failed start as well as one that ended early; the caller learns from false that the
    // window must not appear.
    if (!m_state.ready) {
        m_services.prompter->error(starttexts::appTitle(), initialisationErrorText());
        return false;
    }
    return true;
}

void MainFormStartup::shutdown()
{
    // Makes repeated calls harmless: the database update is attempted once at most.
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_email.reset();
    maindata::TMainData *md = m_services.mainData;
    // Without a completed login there is no online mark to take back, so a start that failed early
    // skips the update.
    if (md && m_user) {
        auto r = md->Connection()->execute(QStringLiteral("UPDATE USERS SET OPON = 0 WHERE USERS_ID = :id"),
                                           {{QStringLiteral(":id"), m_user->USERS_ID().AsInteger()}});
        // A failure is only traced, so the rest of the shutdown still runs.
        if (!r)
            trace(r.error());
    }
    m_security.reset();
}

void MainFormStartup::NewInquiryForContact(const QByteArray &contactId)
{
    // start() sets this flag near its end, so a request that arrives during the start gets the
    // warning instead of a dialog.
    if (!m_state.atQueueScreen) {
        m_services.prompter->warning(starttexts::appTitle(), starttexts::notAtQueueScreen());
        return;
    }
    if (!m_services.frameworkEvents)
        return;
    auto inquiry = m_services.frameworkEvents->ShowNewInquiryDialog(QStringLiteral("New Inquiry"), QString(), contactId, false, QString());
    // No inquiry back from the dialog means there is nothing to open. The second argument is true
    // only when the state is exactly "N".
    if (inquiry)
        m_services.frameworkEvents->OpenInquiry(inquiry, inquiry->STATE().AsString() == QLatin1String("N"));
}

} // namespace kv::client
