/*
 * Sets up the background services: a menu of what is switched on, a page that runs the services
 * installer, and pages for priority escalation, the inbound POP3 account and the outbound SMTP
 * accounts. Values that map to one setting are bound to it and written by storeBound(); the others
 * are converted by hand in loaded() and store(). The inbound page leads on to either the single
 * outbound page or the account list, as MultipleSmtp says. The list names the account to edit in
 * SmtpCurrent, and the outbound page reads it from there, so both work on the same SmtpAccounts
 * text.
 */
#include "servicespages.h"

#include "settingsnames.h"

#include <config/core/kelvarodata.h>
#include <foundation/booltext.h>
#include <fs/fileresolver.h>
#include <launcher/startandwait.h>
#include <net/pop3session.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace kv::config {

namespace {
const QString kPostOffice = QStringLiteral("POSTOFFICE");
const QString kScheduler = QStringLiteral("SCHEDULER");
const QString kEscServer = QStringLiteral("EscServer");
// The publisher's plan for each day, one letter for each hour from 0 to 23. The week grid builds
// the same names, Thr included, so a plan written here is the one the grid shows.
const QStringList kIspDays = {QStringLiteral("IspSchSun"), QStringLiteral("IspSchMon"), QStringLiteral("IspSchTue"),
                              QStringLiteral("IspSchWed"), QStringLiteral("IspSchThr"), QStringLiteral("IspSchFri"),
                              QStringLiteral("IspSchSat")};
const QString kIsp = QStringLiteral("Inquiry Status Publisher");
} // namespace

// ---------------------------------------------------------------- services menu

TKVServicesMenu::TKVServicesMenu(const PageContext &context) : MenuPage(pages::servicesMenu(), context)
{
    setTitle(QStringLiteral("  Kelvaro Services Selection"));
    // The checkbox is not bound to a setting, because it stands for one particular value of
    // SENDMETHOD and not for a yes or no. loaded() and store() do the conversion.
    addFeature(QStringLiteral("Kelvaro Post Office"),
               QStringLiteral("The post office manages one shared mailbox and loads its messages into a common inbox, and sends the "
                              "outbound mail of every user."),
               QStringLiteral("ckPostOffice"), QStringLiteral("Enable POP3/SMTP Inbound/Outbound E-mail Processing"), {}, {},
               QStringLiteral("btnPostOffice"), pages::inbound());
    addFeature(QStringLiteral("Priority Escalation"),
               QStringLiteral("Escalation raises an inquiry's priority after a set time and can send notices by e-mail."),
               QStringLiteral("ckEscalation"), QStringLiteral("Enable Automatic Priority Escalation"), kEscServer,
               QStringLiteral("UseEscSvr"), QStringLiteral("btnEscalation"), pages::escalation());
    addFeature(QStringLiteral("Scheduling"), {}, QStringLiteral("cbUseAdvanced"), QStringLiteral("Use advanced scheduling"), kScheduler,
               QStringLiteral("ScheduleAdvanced"), QStringLiteral("btnAdvanced"), pages::scheduleAdvanced(), QStringLiteral("Set Schedule"));
    addFeature(QStringLiteral("Scheduling"), {}, QStringLiteral("cbUseHolidays"), QStringLiteral("Do not schedule jobs on holidays"),
               kScheduler, QStringLiteral("ScheduleHolidays"), QStringLiteral("btnHolidays"), pages::scheduleHolidays(),
               QStringLiteral("Set Holidays"));
    // Unbound, since the publisher counts as on through ScheduleISP or through a Y in a day's
    // plan.
    addField({QStringLiteral("ckISP"), QStringLiteral("Enable Inquiry Status Publisher Automatic Processing"), FieldType::Check, {}, {}, {},
              {}, kIsp});
    // One radio index stands for two flags, ISPUsePublishTime and ISPUseCheckStatus, so it is
    // converted by hand too.
    addField({QStringLiteral("rbIspChoice"), {}, FieldType::Radio, {}, {}, {},
              {QStringLiteral("Only publish inquiry status once a day at "), QStringLiteral("Check to publish inquiry status every ... minutes.")},
              kIsp});
    addField({QStringLiteral("edIspPublishTime"), QStringLiteral("Publish time:"), FieldType::Text, kScheduler, QStringLiteral("ISPublishTime"),
              QStringLiteral("12:00am"), {}, kIsp});
    addField({QStringLiteral("edIspCheckStatusMins"), QStringLiteral("Minutes:"), FieldType::Text, kScheduler,
              QStringLiteral("ISPCheckStatus"), QStringLiteral("60"), {}, kIsp});
}

void TKVServicesMenu::SetWizardManager(WizardManager &manager)
{
    // The caption depends on the return point, so it is chosen when the manager is handed over and
    // not in the constructor. It tells what store() will do: Save goes back to the marked page,
    // Finish closes the program.
    if (manager.HasReturnPoint())
        setButtons(QStringLiteral("&Save"), images::Save, QStringLiteral("&Cancel"), images::Cancel);
    else
        setButtons(QStringLiteral("&Finish"), images::Finish, QStringLiteral("&Cancel"), images::Cancel);
    MenuPage::SetWizardManager(manager);
}

// Returns the hour of a clock text as 0 to 23, or -1 if it cannot be read. Minutes and seconds may
// be given but are dropped, since a plan has one letter per hour. So 12:00am gives 0, 6p and 18:30
// both give 18, and 13pm and 24:00 give -1.
int TKVServicesMenu::hourOf(const QString &time)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})(?::(\\d{1,2}))?(?::(\\d{1,2}))?\\s*([aApP][mM]?)?\\s*$"));
    const auto m = re.match(time);
    if (!m.hasMatch())
        return -1;
    int hour = m.captured(1).toInt();
    const QString half = m.captured(4).toLower();
    if (!half.isEmpty()) {
        // With am or pm the hour must be 1 to 12, so 0am is refused.
        if (hour < 1 || hour > 12)
            return -1;
        // The remainder turns 12 into 0 before the half day is added: 12am becomes 0, 12pm becomes
        // 12 and 6pm becomes 18.
        hour = hour % 12 + (half.startsWith(QLatin1Char('p')) ? 12 : 0);
    }
    // Catches hours without am or pm that are too large, such as 24 or 99.
    return hour >= 0 && hour < 24 ? hour : -1;
}

void TKVServicesMenu::loaded()
{
    // The box takes 2 for ticked and 0 for clear, the values of Qt::CheckState.
    put(QStringLiteral("ckPostOffice"),
        setting(kPostOffice, QStringLiteral("SENDMETHOD")).compare(QStringLiteral("POSTOFFICE"), Qt::CaseInsensitive) == 0 ? 2 : 0);
    // A single Y in one of the seven plans is enough to show the publisher as on, even when
    // ScheduleISP is missing or false. Hours set in the week grid therefore count here.
    bool isp = StrToBoolDef(data().Settings().GetSettingDef(kScheduler, QStringLiteral("ScheduleISP"), QStringLiteral("0")), false);
    for (const QString &day : kIspDays)
        isp = isp || setting(kScheduler, day).contains(QLatin1Char('Y'));
    put(QStringLiteral("ckISP"), isp ? 2 : 0);
    const bool once = StrToBoolDef(setting(kScheduler, QStringLiteral("ISPUsePublishTime")), false);
    const bool every = StrToBoolDef(setting(kScheduler, QStringLiteral("ISPUseCheckStatus")), false);
    // The daily time wins if both flags are set; -1 leaves both options open.
    put(QStringLiteral("rbIspChoice"), once ? 0 : every ? 1 : -1);
}

void TKVServicesMenu::applyRules()
{
    MenuPage::applyRules();
    // The simple publish choices apply only while the publisher is on and advanced scheduling is
    // off, because the week grid sets the hours otherwise. Each edit box then follows its own
    // option. store() asks whether rbIspChoice is enabled, so this rule also decides whether the
    // day plans are rewritten.
    const bool choices = checked(QStringLiteral("ckISP")) && !checked(QStringLiteral("cbUseAdvanced"));
    setEnabled(QStringLiteral("rbIspChoice"), choices);
    setEnabled(QStringLiteral("edIspPublishTime"), choices && index(QStringLiteral("rbIspChoice")) == 0);
    setEnabled(QStringLiteral("edIspCheckStatusMins"), choices && index(QStringLiteral("rbIspChoice")) == 1);
}

// Stores only the part of this page that belongs to the given button; the rest waits for store().
void TKVServicesMenu::beforeConfigure(const QString &button)
{
    if (button == QStringLiteral("btnPostOffice")) {
        // The state of ckPostOffice is not looked at, so configuring the post office also selects
        // it as send method. If the box is clear when store() runs, the method goes back to MAPI.
        setSetting(kPostOffice, QStringLiteral("SENDMETHOD"), QStringLiteral("POSTOFFICE"));
    } else if (button == QStringLiteral("btnEscalation")) {
        storeBound({QStringLiteral("ckEscalation")});
    } else if (button == QStringLiteral("btnAdvanced")) {
        setSetting(kScheduler, QStringLiteral("ISPCheckStatus"), text(QStringLiteral("edIspCheckStatusMins")));
        storeBound({QStringLiteral("cbUseAdvanced")});
    } else if (button == QStringLiteral("btnHolidays")) {
        storeBound({QStringLiteral("cbUseHolidays")});
    }
}

void TKVServicesMenu::store()
{
    storeBound({QStringLiteral("ckEscalation")});
    // With the box clear, MAPI replaces only the value POSTOFFICE. A different send method does
    // not come from this checkbox and is left alone.
    const QString method = setting(kPostOffice, QStringLiteral("SENDMETHOD"));
    if (checked(QStringLiteral("ckPostOffice")))
        setSetting(kPostOffice, QStringLiteral("SENDMETHOD"), QStringLiteral("POSTOFFICE"));
    else if (method == QStringLiteral("POSTOFFICE"))
        setSetting(kPostOffice, QStringLiteral("SENDMETHOD"), QStringLiteral("MAPI"));
    const bool isp = checked(QStringLiteral("ckISP"));
    setSetting(kScheduler, QStringLiteral("ScheduleISP"), BoolToSettingText(isp));
    storeBound({QStringLiteral("cbUseAdvanced"), QStringLiteral("cbUseHolidays")});
    // Enabled means that the publisher is on and advanced scheduling is off, as applyRules()
    // worked out.
    const bool choices = isEnabled(QStringLiteral("rbIspChoice"));
    const int choice = index(QStringLiteral("rbIspChoice"));
    // A plan that stays empty means that the day plans are not touched. That is the case with
    // advanced scheduling on, so the hours set in the week grid survive, and also when neither
    // publish option is chosen.
    QString plan;
    if (!isp) {
        // Off has to be written as 24 N. The week grid fills missing letters with Y, so an empty
        // or short plan would show there as switched on.
        plan = QString(24, QLatin1Char('N'));
    } else if (choice == 0 && choices) {
        // Once a day means N for all hours but the publish hour: 6:30pm puts the only Y at index
        // 18. If hourOf() returns -1, no hour is marked.
        plan = QString(24, QLatin1Char('N'));
        const int hour = hourOf(text(QStringLiteral("edIspPublishTime")));
        if (hour >= 0)
            plan[hour] = QLatin1Char('Y');
    } else if (choice == 1 && choices && !checked(QStringLiteral("cbUseAdvanced"))) {
        // Checking every few minutes needs all hours open; the interval itself is kept in
        // ISPCheckStatus.
        plan = QString(24, QLatin1Char('Y'));
    }
    // This page knows no difference between days, so all seven get the same plan.
    if (!plan.isEmpty())
        for (const QString &day : kIspDays)
            setSetting(kScheduler, day, plan);
    // The flags follow the radio index even while the options are disabled, so the choice is still
    // there once advanced scheduling is switched off again.
    setSetting(kScheduler, QStringLiteral("ISPUsePublishTime"), BoolToSettingText(choice == 0));
    setSetting(kScheduler, QStringLiteral("ISPUseCheckStatus"), BoolToSettingText(choice == 1));
    storeBound({QStringLiteral("edIspPublishTime"), QStringLiteral("edIspCheckStatusMins")});
    // One save at the end covers all three groups, including what beforeConfigure() put into them
    // earlier.
    saveGroups({kEscServer, kPostOffice, kScheduler});
    if (manager().HasReturnPoint())
        manager().ReturnToMark();
    else
        manager().closeProgram();
}

// ---------------------------------------------------------------- not installed

TKVServicesNotInstalled::TKVServicesNotInstalled(const PageContext &context) : SettingsFormPage(pages::servicesNotInstalled(), context)
{
    setTitle(QStringLiteral("  The Kelvaro scheduler is not installed"));
    addField({QStringLiteral("lblExplain"),
              QStringLiteral("The Kelvaro services need the Kelvaro scheduler installed and running on one machine with full access to "
                             "the database, usually the server.  You can install it on this computer with the button below, or on "
                             "another machine by running INSTALL_KVSERVICES.EXE there."),
              FieldType::Note});
    // loaded() shows either this note or the install button, never both.
    addField({QStringLiteral("pnlNotFound"),
              QStringLiteral("The installer program INSTALL_KVSERVICES.EXE was not found in the installers folder of the server.  "
                             "Please contact technical support."),
              FieldType::Note});
    addAction(QStringLiteral("btnInstall"), QStringLiteral("Install on this computer"));
    // The launcher waits for the installer to end, so actionTriggered() goes on only after that.
    // The second argument is the folder to start it in.
    m_installer = [](const QString &program, const QString &folder) { return launch::startAndWait(program, {}, folder); };
}

// Returns an empty text when the resolver finds no installer, and loaded() takes that as not
// present. The search runs anew on each call, so the path used for the start is not one remembered
// from loading.
QString TKVServicesNotInstalled::installerPath() const
{
    auto found = fs::defaultFileResolver().find(data().ServerDir(), QStringLiteral("installers/INSTALL_KVSERVICES.EXE"));
    return found ? found.value() : QString();
}

void TKVServicesNotInstalled::loaded()
{
    const bool present = !installerPath().isEmpty();
    setVisible(QStringLiteral("btnInstall"), present);
    setVisible(QStringLiteral("pnlNotFound"), !present);
}

void TKVServicesNotInstalled::actionTriggered(const QString &name)
{
    if (name != QStringLiteral("btnInstall"))
        return;
    const QString program = installerPath();
    auto ended = m_installer(program, QFileInfo(program).absolutePath());
    // When the launch fails, the user sees the reason and stays on this page, where the button can
    // be pressed again.
    if (!ended) {
        prompter().error(QStringLiteral("KvConfig"), ended.error());
        return;
    }
    // Going back comes before ShowPage(); in the other order it would lead away from the menu just
    // opened.
    manager().ReturnToMark();
    manager().ShowPage(pages::servicesMenu(), true);
}

// ---------------------------------------------------------------- escalation

namespace {
// Used as the caption of the box and as its name in setVisible(), so the account fields appear and
// disappear together.
const QString kAccountBox = QStringLiteral("Escalation Notification SMTP Account Settings");
}

TEscalationSettings::TEscalationSettings(const PageContext &context) : SettingsFormPage(pages::escalation(), context)
{
    setTitle(QStringLiteral("  Priority Escalation Settings"));
    setButtons(QStringLiteral("&Save"), images::Save, QStringLiteral("&Cancel"), images::Cancel);
    addField({QStringLiteral("edMins"), QStringLiteral("Perform priority escalation check every ... minutes."), FieldType::Number, kEscServer,
              QStringLiteral("EscInterval"), 15});
    // The index is also the number stored in EMailNotification: 0 for no mail, 1 for the shared
    // account and 2 for a separate one. It is not bound, because loaded() has to adjust some
    // stored values first.
    addField({QStringLiteral("rbEmailMethod"), QStringLiteral("Send Escalation E-mail using"), FieldType::Radio, {}, {}, {},
              {QStringLiteral("Do not send escalation E-mail notifications"), QStringLiteral("\"Post Office\" shared account"),
               QStringLiteral("Different SMTP account")}});
    addField({QStringLiteral("lblRequiresPostOffice"), QStringLiteral("( Requires POP3/SMTP Inbound/Outbound Email Processing)"), FieldType::Note});
    addField({QStringLiteral("edSmtpServer"), QStringLiteral("SMTP Server:"), FieldType::Text, kEscServer, QStringLiteral("EscSvrSMTPServer"),
              {}, {}, kAccountBox});
    addField({QStringLiteral("edEmailAddress"), QStringLiteral("From E-mail Address:"), FieldType::Text, kEscServer,
              QStringLiteral("EscSvrSMTPFromAddress"), {}, {}, kAccountBox});
    addField({QStringLiteral("edEmailDisplay"), QStringLiteral("From Display Name:"), FieldType::Text, kEscServer,
              QStringLiteral("EscSvrSMTPFromDisplay"), {}, {}, kAccountBox});
    addField({QStringLiteral("ckAuthenticate"), QStringLiteral("Use SMTP User Authentication"), FieldType::Check, kEscServer,
              QStringLiteral("EscSvrSMTPSendAuth"), false, {}, kAccountBox});
    addField({QStringLiteral("edSmtpUser"), QStringLiteral("Username:"), FieldType::Text, kEscServer, QStringLiteral("EscSvrSMTPUserId"),
              {}, {}, kAccountBox});
    addField({QStringLiteral("edSmtpPassword"), QStringLiteral("Password:"), FieldType::Secret, kEscServer,
              QStringLiteral("EscSvrSMTPPassword"), {}, {}, kAccountBox});
}

void TEscalationSettings::loaded()
{
    bool ok = false;
    // A missing or non-numeric value counts as 0, so no notices are sent by mail.
    int method = setting(kEscServer, QStringLiteral("EMailNotification")).trimmed().toInt(&ok);
    if (!ok)
        method = 0;
    // A stored -1 also stands for the separate account. store() writes the index, so it becomes 2
    // with the next save.
    if (method == -1)
        method = 2;
    // With MAPI as send method there is no shared post office account to use. The second option,
    // addressed as #1, is therefore disabled and the note explains why. A stored 1 drops to 0, or
    // a disabled option would stay selected.
    const bool mapi = setting(kPostOffice, QStringLiteral("SENDMETHOD")) == QStringLiteral("MAPI");
    setVisible(QStringLiteral("lblRequiresPostOffice"), mapi);
    setEnabled(QStringLiteral("rbEmailMethod#1"), !mapi);
    if (mapi && method == 1)
        method = 0;
    // An unknown number such as 7 selects nothing, and applyRules() then keeps Save disabled until
    // a choice is made.
    put(QStringLiteral("rbEmailMethod"), method >= 0 && method <= 2 ? method : -1);
}

void TEscalationSettings::applyRules()
{
    const int method = index(QStringLiteral("rbEmailMethod"));
    setVisible(kAccountBox, method == 2);
    const bool auth = checked(QStringLiteral("ckAuthenticate"));
    setEnabled(QStringLiteral("edSmtpUser"), auth);
    setEnabled(QStringLiteral("edSmtpPassword"), auth);
    // These two choices use no account of their own, so empty account fields must not hold up
    // saving.
    if (method == 0 || method == 1) {
        enableNext(true);
        return;
    }
    // Here the method is 2 or -1. The first test turns down -1; for 2 the server, the address and
    // the display name are all required.
    bool ok = method == 2 && !text(QStringLiteral("edSmtpServer")).isEmpty() && !text(QStringLiteral("edEmailAddress")).isEmpty() &&
              !text(QStringLiteral("edEmailDisplay")).isEmpty();
    // User name and password are required only when the server asks for them.
    if (auth)
        ok = ok && !text(QStringLiteral("edSmtpUser")).isEmpty() && !text(QStringLiteral("edSmtpPassword")).isEmpty();
    enableNext(ok);
}

void TEscalationSettings::store()
{
    storeBound({QStringLiteral("edMins")});
    // Writes the index itself, which is the form loaded() expects.
    setSetting(kEscServer, QStringLiteral("EMailNotification"), QString::number(index(QStringLiteral("rbEmailMethod"))));
    // The account fields are stored whatever the method is, so their details are still there if
    // the user comes back to the separate account.
    storeBound({QStringLiteral("edSmtpServer"), QStringLiteral("edEmailAddress"), QStringLiteral("edEmailDisplay"),
                QStringLiteral("ckAuthenticate"), QStringLiteral("edSmtpUser"), QStringLiteral("edSmtpPassword")});
    saveGroups({kEscServer});
    manager().ReturnToMark();
}

// ---------------------------------------------------------------- inbound

TEmailInboundSettings::TEmailInboundSettings(const PageContext &context) : SettingsFormPage(pages::inbound(), context)
{
    setTitle(QStringLiteral("  Inbound E-mail Processing"));
    // This page is a step on the way, so it shows Next: store() puts its values into the group and
    // opens an outbound page without saving.
    setButtons({}, images::Next, QStringLiteral("&Cancel"), images::Cancel);
    addField({QStringLiteral("lblExplain"),
              QStringLiteral("Set how often the post office checks the shared mailbox (no less than 5 minutes), the account it manages, "
                             "and test the account with the Test Settings button."),
              FieldType::Note});
    addField({QStringLiteral("edCheckMins"), QStringLiteral("Check e-mail account for new messages every ... minutes."), FieldType::Number,
              kPostOffice, QStringLiteral("POP3CheckFrequency"), 15});
    const QString box = QStringLiteral("POP3 Server Settings (Inbound)");
    addField({QStringLiteral("edPop3Server"), QStringLiteral("Server Address:"), FieldType::Text, kPostOffice, QStringLiteral("MailServer"), {}, {}, box});
    addField({QStringLiteral("edPop3User"), QStringLiteral("Username"), FieldType::Text, kPostOffice, QStringLiteral("MAILUSER"), {}, {}, box});
    addField({QStringLiteral("edPop3Password"), QStringLiteral("Password"), FieldType::Secret, kPostOffice, QStringLiteral("MailPassword"),
              {}, {}, box});
    // Unbound because the setting says the opposite: DeleteMsgsFromServer is true when this box is
    // clear.
    addField({QStringLiteral("ckLeaveMessages"), QStringLiteral("Leave Messages On Server"), FieldType::Check, {}, {}, {}, {}, box});
    addAction(QStringLiteral("btnTest"), QStringLiteral("Test Settings"), box);
    addField({QStringLiteral("lblStatusResult"), {}, FieldType::Note, {}, {}, QString(), {}, box});
}

QString TEmailInboundSettings::leaveMessagesWarning()
{
    return QStringLiteral("The \"leave messages on server\" option is included for testing purposes only.\r\n"
                          "When configured in this manner, it will continually download the same messages\r\n"
                          "for each timer event.\r\n"
                          "\r\n"
                          "If you want to maintain a separate copy of e-mail outside of Kelvaro, it is suggested\r\n"
                          "that you use your e-mail server's ability to forward copies of the messages to another\r\n"
                          "account and to use that account for Kelvaro inbound e-mail.");
}

void TEmailInboundSettings::loaded()
{
    // Missing means delete (unchecked).
    const bool del = StrToBoolDef(setting(kPostOffice, QStringLiteral("DeleteMsgsFromServer")), true);
    // Turned round for the checkbox: deleting shows as clear, leaving the messages shows as
    // ticked.
    put(QStringLiteral("ckLeaveMessages"), del ? 0 : 2);
    // Clears the result of an earlier test, which need not hold for the values just loaded.
    put(QStringLiteral("lblStatusResult"), QString());
}

void TEmailInboundSettings::changedBy(const QString &name)
{
    // The warning comes when the box gets ticked, not when it is cleared.
    if (name == QStringLiteral("ckLeaveMessages") && checked(name))
        prompter().warning(QStringLiteral("KvConfig"), leaveMessagesWarning());
}

void TEmailInboundSettings::actionTriggered(const QString &name)
{
    if (name == QStringLiteral("btnTest"))
        testAccount();
}

// Tries a POP3 login with what stands in the boxes now, not with the stored settings, so an
// account can be checked before it is stored. Nothing is written to the settings, and the outcome
// goes to the status note.
void TEmailInboundSettings::testAccount()
{
    const QString result = QStringLiteral("lblStatusResult");
    setEnabled(QStringLiteral("btnTest"), false);
    put(result, QStringLiteral("Attempting to connect ..."));
    setColour(result, QStringLiteral("navy"));
    // The login below holds up this method until it is done, so the disabled button and the
    // message have to be announced first.
    refresh();
    net::Pop3Settings settings;
    // Blanks around the server name are removed, but user and password are sent as typed, since a
    // blank can be part of them. Other connection values keep the defaults of Pop3Settings.
    settings.server = text(QStringLiteral("edPop3Server")).trimmed();
    net::Pop3Session session(settings);
    auto login = session.login(text(QStringLiteral("edPop3User")), text(QStringLiteral("edPop3Password")));
    if (login) {
        (void)session.quit();
        // How the QUIT ended is of no interest, because the accepted login already answers the
        // question.
        put(result, QStringLiteral("Login Succeeded."));
        setColour(result, QStringLiteral("green"));
    } else {
        // The server's own words say more about a refused login than a general text. That text is
        // used when there is no reply to show.
        const QString reply = session.lastReply();
        put(result, reply.isEmpty() ? QStringLiteral("Connection or Login Failed.") : reply);
        setColour(result, QStringLiteral("red"));
    }
    // Both outcomes come through here, so the button is never left disabled.
    setEnabled(QStringLiteral("btnTest"), true);
    refresh();
}

void TEmailInboundSettings::store()
{
    storeBound({QStringLiteral("edCheckMins"), QStringLiteral("edPop3Server"), QStringLiteral("edPop3User"), QStringLiteral("edPop3Password")});
    // The inverse of the conversion in loaded().
    setSetting(kPostOffice, QStringLiteral("DeleteMsgsFromServer"), BoolToSettingText(!checked(QStringLiteral("ckLeaveMessages"))));
    // With several SMTP accounts the next page is their list, otherwise the form for the single
    // account.
    const bool multiple = StrToBoolDef(setting(kPostOffice, QStringLiteral("MultipleSmtp")), false);
    manager().ShowPage(multiple ? pages::outboundAccounts() : pages::outbound(), true);
}

// ---------------------------------------------------------------- outbound

namespace smtpaccounts {

// Keeps three cases apart: blank text is an empty list, a JSON object is returned as it is, and
// anything else, a JSON array included, gives nullopt. Callers must not treat nullopt as empty, or
// the next save would replace a damaged list with a new one.
std::optional<QJsonObject> parse(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString unreadable()
{
    return QStringLiteral("The list of outbound e-mail accounts (POSTOFFICE SmtpAccounts) cannot be read; it is left as it is.");
}

// Writes compact JSON in plain ASCII. Each UTF-16 unit from 0x80 up becomes a backslash, a u and
// four hex digits, so an e with acute accent, 0xE9, ends in 00e9. A character beyond 0xFFFF comes
// out as two such escapes, one per surrogate, as JSON prescribes, and parse() reads the same text
// back.
QString write(const QJsonObject &accounts)
{
    const QString compact = QString::fromUtf8(QJsonDocument(accounts).toJson(QJsonDocument::Compact));
    QString out;
    out.reserve(compact.size());
    for (const QChar c : compact) {
        // Outside its strings JSON is ASCII only, so an escape can only land inside a string,
        // where it is allowed.
        if (c.unicode() < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// Makes an account's key in SmtpAccounts from its address: first.last becomes first_last. Code
// that looks up, adds or removes an account by address has to go through here to meet the same
// key.
QString memberName(const QString &address) { return QString(address).replace(QLatin1Char('.'), QLatin1Char('_')); }

} // namespace smtpaccounts

namespace {
const QString kLogonPanel = QStringLiteral("Logon");
const QString kSmtpBox = QStringLiteral("SMTP Server Settings (Outbound)");
} // namespace

// None of the fields is bound, because the same controls serve two sources: the single account's
// settings in POSTOFFICE, or one entry of SmtpAccounts. loaded() picks the source and store()
// writes back to the same one.
TEmailOutboundSettings::TEmailOutboundSettings(const PageContext &context) : SettingsFormPage(pages::outbound(), context)
{
    setTitle(QStringLiteral("  Outbound E-mail Processing"));
    setButtons(QStringLiteral("&Save"), images::Save);
    addField({QStringLiteral("edSmtpServer"), QStringLiteral("Server Address:"), FieldType::Text, {}, {}, {}, {}, kSmtpBox});
    addField({QStringLiteral("edEmailAddress"), QStringLiteral("E-mail Address:"), FieldType::Text, {}, {}, {}, {}, kSmtpBox});
    addField({QStringLiteral("edDispAddress"), QStringLiteral("Default Display As:"), FieldType::Text, {}, {}, {}, {}, kSmtpBox});
    addField({QStringLiteral("cbSmtpAuthenticate"), QStringLiteral("My server requires authentication"), FieldType::Check, {}, {}, {}, {}, kSmtpBox});
    addField({QStringLiteral("rbLogon"), {}, FieldType::Radio, {}, {}, {},
              {QStringLiteral("Use the same settings as my incoming server"), QStringLiteral("Logon using:")}, kLogonPanel});
    addField({QStringLiteral("edSmtpLogin"), QStringLiteral("Account Name"), FieldType::Text, {}, {}, {}, {}, kLogonPanel});
    addField({QStringLiteral("edSmtpPassword"), QStringLiteral("Password"), FieldType::Secret, {}, {}, {}, {}, kLogonPanel});
}

void TEmailOutboundSettings::loaded()
{
    m_multiple = StrToBoolDef(setting(kPostOffice, QStringLiteral("MultipleSmtp")), false);
    // With several accounts each keeps its own login, so the option to reuse the incoming one is
    // closed and the other is selected below.
    setEnabled(QStringLiteral("rbLogon#0"), !m_multiple);
    if (m_multiple) {
        const auto parsed = smtpaccounts::parse(setting(kPostOffice, QStringLiteral("SmtpAccounts")));
        m_unreadable = !parsed;
        if (m_unreadable)
            prompter().error(QStringLiteral("KvConfig"), smtpaccounts::unreadable());
        // The list is empty when it could not be read, and m_unreadable tells that apart from a
        // list without accounts.
        m_accounts = parsed.value_or(QJsonObject());
        const QString current = setting(kPostOffice, QStringLiteral("SmtpCurrent"));
        m_account = {};
        // SmtpCurrent holds an account's key, or !NEW for a blank form. The account being edited
        // is taken out of m_accounts, and store() puts it back under a key made from the address
        // then in the box. A changed address thus renames the entry and leaves no old one behind.
        if (current.compare(QStringLiteral("!NEW"), Qt::CaseInsensitive) != 0) {
            m_account = m_accounts.value(current).toObject();
            m_accounts.remove(current);
        }
        put(QStringLiteral("edSmtpServer"), m_account.value(QStringLiteral("SmtpServer")).toString());
        put(QStringLiteral("edEmailAddress"), m_account.value(QStringLiteral("ManagedEmailAddress")).toString());
        put(QStringLiteral("edDispAddress"), m_account.value(QStringLiteral("ManagedDisplayAs")).toString());
        put(QStringLiteral("cbSmtpAuthenticate"), m_account.value(QStringLiteral("SmtpAuthenticate")).toBool() ? 2 : 0);
        put(QStringLiteral("edSmtpLogin"), m_account.value(QStringLiteral("SmtpAccount")).toString());
        // The password is stored sealed, so it is unsealed for the box here and sealed again in
        // store().
        put(QStringLiteral("edSmtpPassword"), unseal(m_account.value(QStringLiteral("SmtpPassword")).toString()));
        // The single account's settings must not be read after this, hence the return.
        put(QStringLiteral("rbLogon"), 1);
        return;
    }
    put(QStringLiteral("edSmtpServer"), setting(kPostOffice, QStringLiteral("SmtpServer")));
    put(QStringLiteral("edEmailAddress"), setting(kPostOffice, QStringLiteral("ManagedEmailAddress")));
    put(QStringLiteral("edDispAddress"), setting(kPostOffice, QStringLiteral("ManagedDisplayAs")));
    put(QStringLiteral("cbSmtpAuthenticate"), StrToBoolDef(setting(kPostOffice, QStringLiteral("SmtpAuthenticate")), false) ? 2 : 0);
    put(QStringLiteral("edSmtpLogin"), setting(kPostOffice, QStringLiteral("SmtpAccount")));
    put(QStringLiteral("edSmtpPassword"), unseal(setting(kPostOffice, QStringLiteral("SmtpPassword"))));
    bool ok = false;
    // A missing or non-numeric value means 0, the same login as the incoming server; a number
    // other than 0 or 1 selects neither option.
    int logon = setting(kPostOffice, QStringLiteral("UseSmtpLogon")).trimmed().toInt(&ok);
    if (!ok)
        logon = 0;
    put(QStringLiteral("rbLogon"), logon == 0 || logon == 1 ? logon : -1);
}

void TEmailOutboundSettings::applyRules()
{
    const bool auth = checked(QStringLiteral("cbSmtpAuthenticate"));
    for (const char *n : {"rbLogon", "edSmtpLogin", "edSmtpPassword"})
        setEnabled(QString::fromLatin1(n), auth);
    bool ok = !text(QStringLiteral("edSmtpServer")).isEmpty() && !text(QStringLiteral("edEmailAddress")).isEmpty() &&
              !text(QStringLiteral("edDispAddress")).isEmpty();
    // A login of its own is needed only with the second option; with the first, name and password
    // may stay empty.
    if (auth && index(QStringLiteral("rbLogon")) == 1)
        ok = ok && !text(QStringLiteral("edSmtpLogin")).isEmpty() && !text(QStringLiteral("edSmtpPassword")).isEmpty();
    // Saving would write the one account over a list that could not be read.
    enableNext(ok && !m_unreadable);
}

void TEmailOutboundSettings::store()
{
    const bool auth = checked(QStringLiteral("cbSmtpAuthenticate"));
    if (m_multiple) {
        // Starting from the account as loaded keeps members this page does not show, such as
        // SmtpDefault.
        QJsonObject account = m_account;
        account.insert(QStringLiteral("SmtpServer"), text(QStringLiteral("edSmtpServer")));
        account.insert(QStringLiteral("ManagedEmailAddress"), text(QStringLiteral("edEmailAddress")));
        account.insert(QStringLiteral("ManagedDisplayAs"), text(QStringLiteral("edDispAddress")));
        account.insert(QStringLiteral("SmtpAuthenticate"), auth);
        account.insert(QStringLiteral("SmtpAccount"), text(QStringLiteral("edSmtpLogin")));
        account.insert(QStringLiteral("SmtpPassword"), seal(text(QStringLiteral("edSmtpPassword"))));
        // The other accounts are copied with the edited one added, and m_accounts itself stays as
        // loaded.
        QJsonObject all = m_accounts;
        all.insert(smtpaccounts::memberName(text(QStringLiteral("edEmailAddress"))), account);
        setSetting(kPostOffice, QStringLiteral("SmtpAccounts"), smtpaccounts::write(all));
    } else {
        setSetting(kPostOffice, QStringLiteral("SmtpServer"), text(QStringLiteral("edSmtpServer")));
        setSetting(kPostOffice, QStringLiteral("ManagedEmailAddress"), text(QStringLiteral("edEmailAddress")));
        setSetting(kPostOffice, QStringLiteral("ManagedDisplayAs"), text(QStringLiteral("edDispAddress")));
        setSetting(kPostOffice, QStringLiteral("SmtpAuthenticate"), BoolToSettingText(auth));
        const int logon = index(QStringLiteral("rbLogon"));
        // With authentication off the logon choice is stored as 1. With it on and no option
        // chosen, the stored value is left as it was.
        if (!auth)
            setSetting(kPostOffice, QStringLiteral("UseSmtpLogon"), QStringLiteral("1"));
        else if (logon == 0 || logon == 1)
            setSetting(kPostOffice, QStringLiteral("UseSmtpLogon"), QString::number(logon));
        setSetting(kPostOffice, QStringLiteral("SmtpAccount"), text(QStringLiteral("edSmtpLogin")));
        setSetting(kPostOffice, QStringLiteral("SmtpPassword"), seal(text(QStringLiteral("edSmtpPassword"))));
    }
    saveGroups({kPostOffice});
    // Goes back to the account list if that page set the mark, or to whichever page set it before.
    manager().ReturnToMark();
}

// ---------------------------------------------------------------- accounts

TEmailOutboundAccounts::TEmailOutboundAccounts(const PageContext &context) : ListPage(pages::outboundAccounts(), context)
{
    setTitle(QStringLiteral("  Outbound E-mail Accounts"));
    setButtons(QStringLiteral("&Save"), images::Save);
    setColumns({QStringLiteral("Email Address"), QStringLiteral("Default")});
    addAction(QStringLiteral("btnNew"), QStringLiteral("New Account"));
    addAction(QStringLiteral("btnEdit"), QStringLiteral("Edit Account"));
    addAction(QStringLiteral("btnDelete"), QStringLiteral("Delete Account"));
    addAction(QStringLiteral("btnSetDefault"), QStringLiteral("Set Default"));
    // New Account is not in this list, since it works without a selected row.
    needsSelection({QStringLiteral("btnEdit"), QStringLiteral("btnDelete"), QStringLiteral("btnSetDefault")});
}

// Called after each change to the list, so a change is saved when it is made and store() has
// nothing left to write.
void TEmailOutboundAccounts::writeAccounts()
{
    setSetting(kPostOffice, QStringLiteral("SmtpAccounts"), smtpaccounts::write(m_accounts));
    saveGroups({kPostOffice});
}

void TEmailOutboundAccounts::loaded()
{
    const auto parsed = smtpaccounts::parse(setting(kPostOffice, QStringLiteral("SmtpAccounts")));
    m_unreadable = !parsed;
    if (m_unreadable)
        prompter().error(QStringLiteral("KvConfig"), smtpaccounts::unreadable());
    m_accounts = parsed.value_or(QJsonObject());
    QList<Row> rows;
    bool anyDefault = false;
    // A QJsonObject runs through its members in key order, so the rows come sorted by key.
    for (auto it = m_accounts.constBegin(); it != m_accounts.constEnd(); ++it) {
        const QJsonObject a = it.value().toObject();
        const QString address = a.value(QStringLiteral("ManagedEmailAddress")).toString();
        // An entry without an address gets no row but stays in m_accounts, so it is written back
        // with the others.
        if (address.isEmpty())
            continue;
        const bool def = a.value(QStringLiteral("SmtpDefault")).toBool();
        anyDefault = anyDefault || def;
        Row r;
        r.cells = {address, def ? QStringLiteral("True") : QString()};
        rows << r;
    }
    // There should be a default account, so if none is marked the first row gets the mark, and
    // this is saved at once. An unreadable list is left out, because writing here would replace
    // its text.
    if (!anyDefault && !rows.isEmpty() && !m_unreadable) {
        rows.first().cells[1] = QStringLiteral("True");
        // A row holds only the address, so the key is made from it again, in the same way as the
        // outbound page makes it when storing.
        const QString member = smtpaccounts::memberName(rows.first().cells.first());
        // value() returns a copy, so the changed account has to be inserted again to take effect.
        QJsonObject a = m_accounts.value(member).toObject();
        a.insert(QStringLiteral("SmtpDefault"), true);
        m_accounts.insert(member, a);
        writeAccounts();
    }
    setRows(rows);
}

void TEmailOutboundAccounts::actionTriggered(const QString &name)
{
    const int row = selected();
    // Copied before anything is removed, so it is still valid after removeRow().
    const QString address = row >= 0 ? rows().at(row).cells.first() : QString();
    if (name == QStringLiteral("btnNew") || (name == QStringLiteral("btnEdit") && row >= 0)) {
        // SmtpCurrent must be set before the outbound page opens, since its loaded() reads it to
        // find the account. The mark brings the user back to this list afterwards.
        setSetting(kPostOffice, QStringLiteral("SmtpCurrent"), name == QStringLiteral("btnNew") ? QStringLiteral("!NEW")
                                                                                                : smtpaccounts::memberName(address));
        saveGroups({kPostOffice});
        manager().MarkReturnPoint();
        manager().ShowPage(pages::outbound(), true);
    } else if (name == QStringLiteral("btnDelete") && row >= 0) {
        m_accounts.remove(smtpaccounts::memberName(address));
        removeRow(row);
        writeAccounts();
    } else if (name == QStringLiteral("btnSetDefault") && row >= 0) {
        // The flag is written to each account, true for the chosen one and false for the others,
        // so the former default loses it in the same pass.
        for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it) {
            QJsonObject a = it.value().toObject();
            a.insert(QStringLiteral("SmtpDefault"), it.key() == smtpaccounts::memberName(address));
            it.value() = a;
        }
        // The rows are changed in place to match, which keeps their order.
        for (int i = 0; i < rows().size(); ++i)
            mutableRows()[i].cells[1] = i == row ? QStringLiteral("True") : QString();
        writeAccounts();
        refresh();
    }
}

void TEmailOutboundAccounts::applyRules()
{
    // The base rules come first, so that the block for an unreadable list has the last word over
    // the buttons.
    ListPage::applyRules();
    if (m_unreadable)
        for (const char *n : {"btnNew", "btnEdit", "btnDelete", "btnSetDefault"})
            setEnabled(QString::fromLatin1(n), false);
    // Leaving is possible even with an unreadable list, because store() on this page writes
    // nothing.
    enableNext(true);
}

void TEmailOutboundAccounts::store() { manager().ReturnToMark(); }

} // namespace kv::config
