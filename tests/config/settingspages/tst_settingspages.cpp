// The settings pages headless over a demo server on both engines: each page
// loads its keys, takes edits, writes exactly its groups on Save and reads
// them back when shown again; Cancel leaves the database as it was.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <secrets/secretbox.h>
#include <settings/kelvarosettings.h>
#include <settingspages/categorypages.h>
#include <settingspages/listrowsmodel.h>
#include <settingspages/scheduleplanmodel.h>
#include <settingspages/settingsroles.h>
#include <settingspages/servicespages.h>
#include <settingspages/featurepages.h>
#include <settingspages/prioritypages.h>
#include <settingspages/schedulerpages.h>
#include <settingspages/servicespages.h>
#include <settingspages/settingsnames.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>

#include <functional>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// Helpers shared by the tests below. They drive pages through the host's own buttons and read
// results straight from GlobalSettings with SQL, so a page that shows an edit but never stores it
// is caught. The f they all use comes from the base class.
class SettingsPages : public ConfigTest {
protected:
    // The page opened from the hub, which is the return point.
    template <typename Page = SettingsFormPage>
    Page *open(const QString &name)
    {
        // The hub has to be shown first. Next and Cancel go back to the return point, and several
        // tests check that they land on it.
        f->host().ShowPage(pages::hub(), false);
        f->host().ShowPage(name, true);
        // The cast gives null when the host shows a page of another type, so callers assert on the
        // result before using it.
        return qobject_cast<Page *>(f->host().currentPage());
    }
    SettingsFormPage *current() const { return qobject_cast<SettingsFormPage *>(f->host().currentPage()); }
    // The group's text as the database holds it.
    QString groupText(const QString &group) const
    {
        // Both sides are upper-cased because group names come in mixed case, such as Options
        // beside POSTOFFICE, and the test's spelling need not match the row's.
        return f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE UPPER(DATAKEY) = UPPER(:k)"), {{QStringLiteral(":k"), group}})
            .toString();
    }
    // A key as the database holds it; a null string when the line is absent.
    QString stored(const QString &group, const QString &key) const
    {
        // A group is one text of key=value lines. Splitting on runs of CR and LF accepts either
        // line ending and drops the empty piece after the last line.
        for (const QString &line : groupText(group).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
            const int eq = line.indexOf(QLatin1Char('='));
            // Only the first equals sign separates, so "A=b=c" yields key A with value "b=c".
            // Lines with no sign, or with nothing before it, are passed over, and the first match
            // wins if a key occurs twice.
            if (eq > 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1);
        }
        // Null is kept apart from empty: "Key=" gives an empty string that is not null. The
        // holiday test relies on this to show that an entry was removed and not just blanked.
        return QString();
    }
    // The whole table as a map, so two snapshots compare equal whatever order the rows come back
    // in. Comparing every group also catches a write to a group that the page under test does not
    // own.
    QMap<QString, QString> snapshot() const
    {
        QMap<QString, QString> all;
        auto rs = f->database()->query(QStringLiteral("SELECT DATAKEY, DATA FROM GlobalSettings"));
        if (rs)
            for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
                all.insert((*rs)->value(0).toString().toUpper(), (*rs)->value(1).toString());
        return all;
    }
    // Presses the host's Next button, which saves on a settings page, moves on within a wizard and
    // finishes when the page is the last one.
    void next() { f->host().btnNextClick(); }
    // The shared sender account, so that the outbound page may save.
    void fillOutbound()
    {
        // Server, address and display name are the three values the outbound page is given before
        // its save is expected to work.
        current()->setText(QStringLiteral("edSmtpServer"), QStringLiteral("smtp.example.org"));
        current()->setText(QStringLiteral("edEmailAddress"), QStringLiteral("support@helpdesk.example"));
        current()->setText(QStringLiteral("edDispAddress"), QStringLiteral("Support"));
    }
    // Cancel is the host's Previous button. On most pages it drops the edits, but the optional
    // features menu writes its switches here as well.
    void cancel() { f->host().btnPrevClick(); }
};

// One page: what to preset, what to type, and the keys Save must write.
struct PageCase {
    // Goes to SCOPED_TRACE, so a failure inside the shared loop tells which page it came from.
    const char *name;
    QString page;
    // Runs before the page is opened, because the page loads its keys on opening and would miss a
    // group set later.
    std::function<void(kvtest::config::ConfigFolders &)> preset;
    std::function<void(SettingsFormPage &)> edit;
    // These need not all come from the edit: some are defaults that Save must write out although
    // nobody touched them, such as Flag3Prompt on the advanced page.
    QList<std::tuple<QString, QString, QString>> expected; // group, key, value
    // Compared as a list with what the page reports, so the order of the groups counts as well as
    // their names.
    QStringList savedGroups;
};

// The table for both loop tests. When they run, all cases share one database, so what an earlier
// case saves is still there for the later ones. A new case should not count on untouched defaults
// in a group that another case writes.
QList<PageCase> cases()
{
    // For pages that need no preparation and start from whatever the fixture and the earlier cases
    // left.
    const auto none = [](kvtest::config::ConfigFolders &) {};
    return {
        {"Advanced", pages::advanced(), none,
         [](SettingsFormPage &p) {
             p.setText(QStringLiteral("edCompanyPrompt"), QStringLiteral("Firm"));
             // The choice is set by item index but stored as a word: item 1 ends up as RTF in
             // EmailAttachType.
             p.setValue(QStringLiteral("cbAttachType"), 1);
             // Switches are stored as -1 for on and 0 for off, which is why the expected values
             // below are full of -1.
             p.setChecked(QStringLiteral("ckUseStickyNotes"), true);
             p.setText(QStringLiteral("edQueueRefresh"), QStringLiteral("45"));
         },
         {{"PROMPTS", "CompanyPrompt", "Firm"},
          {"PROMPTS", "Flag3Prompt", "Flag 3 (Green)"},
          {"Options", "EmailAttachType", "RTF"},
          {"Options", "QueueRefreshRate", "45"},
          {"STICKYNOTES", "Inquiry", "-1"},
          {"STICKYNOTES", "RequireAdminToAssign", "-1"},
          {"POSTOFFICE", "SENDMETHOD", "POSTOFFICE"},
          {"TIMEFILE", "ShowTimelineEvents", "-1"}},
         {"PROMPTS", "POSTOFFICE", "Links", "STICKYNOTES", "INTAKEFORMS", "Options", "TIMEFILE"}},
        {"Escalation", pages::escalation(), none,
         [](SettingsFormPage &p) {
             p.setText(QStringLiteral("edMins"), QStringLiteral("20"));
             // Here the index itself is stored, so item 2 becomes EMailNotification=2.
             p.setValue(QStringLiteral("rbEmailMethod"), 2);
             p.setText(QStringLiteral("edSmtpServer"), QStringLiteral("smtp.example.org:2525"));
             p.setText(QStringLiteral("edEmailAddress"), QStringLiteral("esc@example.org"));
             p.setText(QStringLiteral("edEmailDisplay"), QStringLiteral("Escalations"));
             p.setChecked(QStringLiteral("ckAuthenticate"), true);
             p.setText(QStringLiteral("edSmtpUser"), QStringLiteral("esc"));
             // The password is left out of the expected keys because it is stored sealed and
             // cannot be compared as plain text. SecretsAreStoredSealedAndShownPlain covers it.
             p.setText(QStringLiteral("edSmtpPassword"), QStringLiteral("s3cret"));
         },
         {{"EscServer", "EscInterval", "20"},
          {"EscServer", "EMailNotification", "2"},
          {"EscServer", "EscSvrSMTPServer", "smtp.example.org:2525"},
          {"EscServer", "EscSvrSMTPFromAddress", "esc@example.org"},
          {"EscServer", "EscSvrSMTPFromDisplay", "Escalations"},
          {"EscServer", "EscSvrSMTPSendAuth", "-1"},
          {"EscServer", "EscSvrSMTPUserId", "esc"}},
         {"EscServer"}},
        {"ServicesMenu", pages::servicesMenu(), none,
         [](SettingsFormPage &p) {
             p.setChecked(QStringLiteral("ckEscalation"), true);
             p.setChecked(QStringLiteral("ckISP"), true);
             // Item 0 selects the publish time, so ISPUsePublishTime is expected as -1 and
             // ISPUseCheckStatus as 0.
             p.setValue(QStringLiteral("rbIspChoice"), 0);
             // The time also sets the day plans, which hold one letter per hour from 0 to 23.
             // 11:30pm falls in hour 23, so IspSchWed is 23 times N followed by a single Y.
             p.setText(QStringLiteral("edIspPublishTime"), QStringLiteral("11:30pm"));
         },
         {{"EscServer", "UseEscSvr", "-1"},
          {"POSTOFFICE", "SENDMETHOD", "POSTOFFICE"},
          {"SCHEDULER", "ScheduleISP", "-1"},
          {"SCHEDULER", "IspSchWed", QString(23, QLatin1Char('N')) + QLatin1Char('Y')},
          {"SCHEDULER", "ISPUsePublishTime", "-1"},
          {"SCHEDULER", "ISPUseCheckStatus", "0"},
          {"SCHEDULER", "ISPublishTime", "11:30pm"}},
         {"EscServer", "POSTOFFICE", "SCHEDULER"}},
        {"SchedulerMain", pages::scheduleMain(), none,
         [](SettingsFormPage &p) {
             p.setText(QStringLiteral("edInboundSecs"), QStringLiteral("60"));
             // ScheduleAdvanced is not touched here, yet Save must write it as 0 beside the two
             // edited keys.
             p.setChecked(QStringLiteral("ckHolidays"), true);
         },
         {{"SCHEDULER", "EmailInboundCheckSecs", "60"}, {"SCHEDULER", "ScheduleHolidays", "-1"}, {"SCHEDULER", "ScheduleAdvanced", "0"}},
         {"SCHEDULER"}},
        {"Outbound", pages::outbound(), none,
         [](SettingsFormPage &p) {
             p.setText(QStringLiteral("edSmtpServer"), QStringLiteral("smtp.example.org"));
             p.setText(QStringLiteral("edEmailAddress"), QStringLiteral("support@helpdesk.example"));
             p.setText(QStringLiteral("edDispAddress"), QStringLiteral("Support"));
             p.setChecked(QStringLiteral("cbSmtpAuthenticate"), true);
             // Stored as the index, giving UseSmtpLogon=1, while the login name goes to
             // SmtpAccount. The password is again left out of the expected keys.
             p.setValue(QStringLiteral("rbLogon"), 1);
             p.setText(QStringLiteral("edSmtpLogin"), QStringLiteral("mailer"));
             p.setText(QStringLiteral("edSmtpPassword"), QStringLiteral("pw"));
         },
         {{"POSTOFFICE", "ManagedDisplayAs", "Support"},
          {"POSTOFFICE", "SmtpAuthenticate", "-1"},
          {"POSTOFFICE", "UseSmtpLogon", "1"},
          {"POSTOFFICE", "SmtpAccount", "mailer"},
          {"POSTOFFICE", "ManagedEmailAddress", "support@helpdesk.example"}},
         {"POSTOFFICE"}},
        {"ContractWarnings", pages::ctWarnings(),
         [](kvtest::config::ConfigFolders &f) { f.setGroup(QStringLiteral("CONTRACKING"), QStringLiteral("ContractType=D\r\n")); },
         [](SettingsFormPage &p) { p.setText(QStringLiteral("edMins"), QStringLiteral("30")); },
         {{"CONTRACKING", "WarnDaysExpire", "4"}, {"CONTRACKING", "WarnMinsExpire", "30"}, {"CONTRACKING", "WarnUnitsExpire", "1"}},
         {"CONTRACKING"}},
        {"Priorities", pages::priorities(), none,
         [](SettingsFormPage &p) {
             // The default priority is kept by its name and not by an id, so the text typed here
             // is exactly what the key must hold.
             p.setText(QStringLiteral("cbDefaultPriority"), QStringLiteral("Urgent"));
             p.setChecked(QStringLiteral("ckUseScript"), true);
         },
         {{"Priority", "PriorityDefault", "Urgent"}, {"Priority", "EvalPrDefaultDefault", "-1"}},
         {"KVScripts", "Priority"}},
    };
}

} // namespace

// Runs each case through load, edit, save and reload. The database is checked first and the
// reopened page second, so a key that is written wrongly can be told from one that is read back
// wrongly.
TEST_P(SettingsPages, EachPageSavesItsGroupsAndReadsThemBack)
{
    for (const PageCase &c : cases()) {
        SCOPED_TRACE(c.name);
        c.preset(*f);
        SettingsFormPage *page = open(c.page);
        ASSERT_NE(page, nullptr);
        c.edit(*page);
        // Without this stop a refused edit would show up later as a row of puzzling key mismatches
        // instead of as a blocked Save.
        ASSERT_TRUE(page->nextEnabled());
        next();
        // The page object is still read after the host has moved on, here and in the field loop
        // below, so the host has to keep a page alive after leaving it.
        EXPECT_EQ(page->savedGroups(), c.savedGroups);
        for (const auto &[group, key, value] : c.expected)
            EXPECT_EQ(stored(group, key), value) << group.toStdString() << "/" << key.toStdString();
        // Shown again, the page reads what was saved.
        SettingsFormPage *again = open(c.page);
        ASSERT_NE(again, nullptr);
        // Compares every stored field, not just the edited ones, so a default that changes on its
        // way through the database is noticed too. Fields without a group have no key behind them,
        // and notes hold no input.
        for (const FormField &field : again->fields()) {
            if (field.group.isEmpty() || field.type == FieldType::Note)
                continue;
            EXPECT_EQ(again->value(field.name), page->value(field.name)) << field.name.toStdString();
        }
        // Leaves the reopened page without saving a second time.
        cancel();
    }
}

// Uses the same edits as the save test, so every value known to be written by Next is shown not to
// be written by Cancel.
TEST_P(SettingsPages, CancelWritesNothing)
{
    for (const PageCase &c : cases()) {
        SCOPED_TRACE(c.name);
        c.preset(*f);
        SettingsFormPage *page = open(c.page);
        ASSERT_NE(page, nullptr);
        // Taken after opening and before editing, so the preset is part of the baseline and only
        // the edit and the Cancel are measured.
        const auto before = snapshot();
        c.edit(*page);
        cancel();
        EXPECT_EQ(f->host().currentClassName(), pages::hub());
        EXPECT_EQ(snapshot(), before);
    }
}

// Walks the escalation page through its incomplete states before saving, then follows the password
// from the sealed text in the database back to the plain text on the page.
TEST_P(SettingsPages, SecretsAreStoredSealedAndShownPlain)
{
    auto *page = open(pages::escalation());
    ASSERT_NE(page, nullptr);
    page->setValue(QStringLiteral("rbEmailMethod"), 2);
    page->setText(QStringLiteral("edSmtpServer"), QStringLiteral("smtp.example.org"));
    page->setText(QStringLiteral("edEmailAddress"), QStringLiteral("esc@example.org"));
    // Cleared explicitly, so the refusal below does not depend on what the page loaded into the
    // field.
    page->setText(QStringLiteral("edEmailDisplay"), QString());
    EXPECT_FALSE(page->nextEnabled()); // no display name
    page->setText(QStringLiteral("edEmailDisplay"), QStringLiteral("Esc"));
    // Switching authentication on makes user and password required, so the page that the display
    // name had just completed is blocked again.
    page->setChecked(QStringLiteral("ckAuthenticate"), true);
    EXPECT_FALSE(page->nextEnabled()); // no user and password
    page->setText(QStringLiteral("edSmtpUser"), QStringLiteral("esc"));
    page->setText(QStringLiteral("edSmtpPassword"), QStringLiteral("top-secret"));
    ASSERT_TRUE(page->nextEnabled());
    next();
    const QString sealed = stored(QStringLiteral("EscServer"), QStringLiteral("EscSvrSMTPPassword"));
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(sealed)) << sealed.toStdString();
    // Searches the whole group and not just the password key, so a plain copy under another key
    // would fail as well.
    EXPECT_FALSE(groupText(QStringLiteral("EscServer")).contains(QStringLiteral("top-secret")));
    // Unsealing takes the server folder as well as the sealed text. A failure turns into an empty
    // string, which cannot match the password, so it shows as an ordinary mismatch.
    EXPECT_EQ(kv::secrets::revealSecret(f->serverDir(), sealed).valueOr(QString()), QStringLiteral("top-secret"));
    auto *again = open(pages::escalation());
    // The page unseals on load, so the user sees the password as typed and a later save starts
    // from the plain value.
    EXPECT_EQ(again->text(QStringLiteral("edSmtpPassword")), QStringLiteral("top-secret"));
    EXPECT_EQ(again->index(QStringLiteral("rbEmailMethod")), 2);
}

// Covers stored values that the page must not show as they stand: one is mapped to another item,
// the other depends on the mail method in a different group.
TEST_P(SettingsPages, EscalationMethodRules)
{
    // A stored -1 shows item 2; with MAPI the post office's account is not offered.
    f->setGroup(QStringLiteral("EscServer"), QStringLiteral("EMailNotification=-1\r\n"));
    EXPECT_EQ(open(pages::escalation())->index(QStringLiteral("rbEmailMethod")), 2);
    // Item 1 is the post office's account. With SENDMETHOD=MAPI below it is unavailable, so the
    // page falls back to item 0 and shows the note that explains why.
    f->setGroup(QStringLiteral("EscServer"), QStringLiteral("EMailNotification=1\r\n"));
    f->setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=MAPI\r\n"));
    // Opened only after both groups are set, since the choice shown depends on EscServer and
    // POSTOFFICE together.
    auto *page = open(pages::escalation());
    EXPECT_EQ(page->index(QStringLiteral("rbEmailMethod")), 0);
    EXPECT_TRUE(page->isVisible(QStringLiteral("lblRequiresPostOffice")));
    // Nothing was edited, so this save writes the fallback itself and the stored 1 becomes 0.
    next();
    EXPECT_EQ(stored(QStringLiteral("EscServer"), QStringLiteral("EMailNotification")), QStringLiteral("0"));
}

// Inbound and outbound act as two steps of one save: the first hands its edits on in memory and
// the second writes them all to POSTOFFICE. A change to either page has to keep that handover.
TEST_P(SettingsPages, InboundEditsReachTheDatabaseThroughTheOutboundSave)
{
    auto *inbound = open(pages::inbound());
    ASSERT_NE(inbound, nullptr);
    const auto before = snapshot();
    // The port stays part of the server text and is stored with it as one value, not split into a
    // key of its own.
    inbound->setText(QStringLiteral("edPop3Server"), QStringLiteral("pop.example.org:1100"));
    inbound->setText(QStringLiteral("edPop3User"), QStringLiteral("helpdesk"));
    inbound->setText(QStringLiteral("edPop3Password"), QStringLiteral("mailpw"));
    inbound->setText(QStringLiteral("edCheckMins"), QStringLiteral("7"));
    // Ticking the box raises a warning at once. The check below compares the full list of prompts,
    // so it also proves that nothing else was asked.
    inbound->setChecked(QStringLiteral("ckLeaveMessages"), true);
    EXPECT_EQ(f->prompter().texts(), QStringList{TEmailInboundSettings::leaveMessagesWarning()});
    // Next leads to the outbound page here and not back to the hub.
    next();
    ASSERT_EQ(f->host().currentClassName(), pages::outbound());
    EXPECT_EQ(snapshot(), before); // memory only until the outbound page saves
    fillOutbound();
    next();
    EXPECT_EQ(f->host().currentClassName(), pages::hub());
    EXPECT_EQ(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("MailServer")), QStringLiteral("pop.example.org:1100"));
    EXPECT_EQ(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("MAILUSER")), QStringLiteral("helpdesk"));
    EXPECT_EQ(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("POP3CheckFrequency")), QStringLiteral("7"));
    // The key has the opposite sense to the box: leaving messages on the server means deleting is
    // off, so a ticked box is stored as 0.
    EXPECT_EQ(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("DeleteMsgsFromServer")), QStringLiteral("0"));
    EXPECT_TRUE(kv::secrets::SecretBox::isSealed(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("MailPassword"))));
    auto *again = open(pages::inbound());
    // The reversed sense has to be undone on load, so the stored 0 shows as ticked.
    EXPECT_TRUE(again->checked(QStringLiteral("ckLeaveMessages")));
    EXPECT_EQ(again->text(QStringLiteral("edPop3Password")), QStringLiteral("mailpw"));
}

// Follows the JSON of SmtpAccounts through adding, changing the default and deleting. Each step is
// checked in the list's rows, in the stored text or in both.
TEST_P(SettingsPages, SenderAccountsListAddEditDefaultAndDelete)
{
    // MultipleSmtp=-1 turns on the list of accounts in place of the one shared sender.
    f->setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE\r\nMultipleSmtp=-1\r\n"));
    auto *list = open<TEmailOutboundAccounts>(pages::outboundAccounts());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->rows().isEmpty());
    // An ASSERT inside a lambda leaves only the lambda and the test carries on. The assertion on
    // two rows after both calls is what stops the test when an add went wrong.
    auto add = [this](const QString &address, const QString &display) {
        auto *l = qobject_cast<TEmailOutboundAccounts *>(f->host().currentPage());
        ASSERT_NE(l, nullptr);
        l->trigger(QStringLiteral("btnNew"));
        auto *page = current();
        ASSERT_EQ(page->className(), pages::outbound());
        // "#0" addresses the first item of the radio group. That logon choice is not available to
        // an account that belongs to the list.
        EXPECT_FALSE(page->isEnabled(QStringLiteral("rbLogon#0")));
        page->setText(QStringLiteral("edSmtpServer"), QStringLiteral("smtp.example.org"));
        page->setText(QStringLiteral("edEmailAddress"), address);
        page->setText(QStringLiteral("edDispAddress"), display);
        // Each account gets its own password text, so the later search for pw-Second can only hit
        // that account's secret.
        page->setText(QStringLiteral("edSmtpPassword"), QStringLiteral("pw-") + display);
        next();
        // An account opened from the list returns to the list and not to the hub.
        ASSERT_EQ(f->host().currentClassName(), pages::outboundAccounts());
    };
    add(QStringLiteral("first@example.org"), QStringLiteral("Fïrst"));
    add(QStringLiteral("second@example.org"), QStringLiteral("Second"));
    list = qobject_cast<TEmailOutboundAccounts *>(f->host().currentPage());
    ASSERT_EQ(list->rows().size(), 2);
    // The first account added becomes the default without being asked for; the second does not
    // take that over.
    EXPECT_EQ(list->rows().at(0).cells, (QStringList{QStringLiteral("first@example.org"), QStringLiteral("True")}));
    const QString json = stored(QStringLiteral("POSTOFFICE"), QStringLiteral("SmtpAccounts"));
    EXPECT_TRUE(json.contains(QStringLiteral("\\u00ef"))) << json.toStdString(); // outside ASCII escaped
    EXPECT_FALSE(json.contains(QStringLiteral("pw-Second")));
    const QJsonObject accounts = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_TRUE(accounts.contains(QStringLiteral("second@example_org")));
    list->select(1);
    // Setting a new default must also clear the old one, so both rows are checked: exactly one is
    // marked afterwards.
    list->trigger(QStringLiteral("btnSetDefault"));
    EXPECT_EQ(list->rows().at(1).cells.at(1), QStringLiteral("True"));
    EXPECT_TRUE(list->rows().at(0).cells.at(1).isEmpty());
    list->select(0);
    list->trigger(QStringLiteral("btnDelete"));
    ASSERT_EQ(list->rows().size(), 1);
    const QJsonObject left = QJsonDocument::fromJson(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("SmtpAccounts")).toUtf8()).object();
    // Read back from the database without pressing Next, which shows that the list's buttons write
    // at once.
    EXPECT_EQ(left.keys(), QStringList{QStringLiteral("second@example_org")});
    // Inside the JSON the default is a real boolean, unlike the -1 and 0 used for switches in the
    // group text. The survivor must still carry it after the deletion.
    EXPECT_TRUE(left.value(QStringLiteral("second@example_org")).toObject().value(QStringLiteral("SmtpDefault")).toBool());
}

// Time keeping is implied by other features, so its box has three states and what is stored
// depends on which feature greyed it. The test covers both causes, then the way back from a
// Configure page.
TEST_P(SettingsPages, OptionalFeaturesRulesAndCancelWritesTheSwitches)
{
    auto *page = open(pages::optionalFeatures());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isEnabled(QStringLiteral("ckTimeKeeping")));
    // A feature's Configure button follows its switch, and contract tracking is still off.
    EXPECT_FALSE(page->isEnabled(QStringLiteral("btnContractTracking")));
    page->setChecked(QStringLiteral("ckContractTracking"), true);
    EXPECT_FALSE(page->isEnabled(QStringLiteral("ckTimeKeeping")));
    EXPECT_EQ(page->index(QStringLiteral("ckTimeKeeping")), 1); // grayed
    EXPECT_TRUE(page->isVisible(TOptionalFeaturesMenu::timeLabel()));
    // The box is locked, but time keeping is in force through contract tracking, so it can still
    // be configured.
    EXPECT_TRUE(page->isEnabled(QStringLiteral("btnTimeKeeping")));
    page->setChecked(QStringLiteral("ckTasks"), true);
    // Cancel writes the switches as Save does.
    cancel();
    EXPECT_EQ(f->host().currentClassName(), pages::hub());
    EXPECT_EQ(stored(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking")), QStringLiteral("-1"));
    // Time tracking was never ticked by hand: the greyed box is stored as on because contract
    // tracking needs it. UseRMA below is written as 0 although it was not touched.
    EXPECT_EQ(stored(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking")), QStringLiteral("-1"));
    EXPECT_EQ(stored(QStringLiteral("TIMEFILE"), QStringLiteral("TimeAction")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("TASKS"), QStringLiteral("USETASKS")), QStringLiteral("-1"));
    EXPECT_EQ(stored(QStringLiteral("RMA"), QStringLiteral("UseRMA")), QStringLiteral("0"));
    // Advanced time and materials alone does not switch time keeping on.
    page = open(pages::optionalFeatures());
    page->setChecked(QStringLiteral("ckContractTracking"), false);
    EXPECT_TRUE(page->isEnabled(QStringLiteral("ckTimeKeeping")));
    EXPECT_TRUE(page->checked(QStringLiteral("ckTimeKeeping"))); // saved on by the contract tracking
    // Unticked first, so that the 0 expected below comes from this choice and not from the greyed
    // display.
    page->setChecked(QStringLiteral("ckTimeKeeping"), false);
    page->setChecked(QStringLiteral("cbTimeAndMaterials"), true);
    // The box looks the same as under contract tracking, index 1, yet this time it is stored as 0.
    // The stored value must therefore not be derived from the grey state alone.
    EXPECT_EQ(page->index(QStringLiteral("ckTimeKeeping")), 1);
    next();
    EXPECT_EQ(stored(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("ADVTIME"), QStringLiteral("USETIMEANDBILLING")), QStringLiteral("-1"));
    // A Configure page comes back to the list at its scroll position.
    page = open<TOptionalFeaturesMenu>(pages::optionalFeatures());
    // The variable has the base type, while setScroll belongs to the menu class. The cast fits
    // because the page was just opened as that type.
    static_cast<TOptionalFeaturesMenu *>(page)->setScroll(120);
    // The switch has to be on before its Configure button can be triggered.
    page->setChecked(QStringLiteral("ckContractTracking"), true);
    page->trigger(QStringLiteral("btnContractTracking"));
    ASSERT_EQ(f->host().currentClassName(), pages::ctChooseMode());
    // From a page opened by a Configure button, Cancel goes back to the menu and not to the hub.
    cancel();
    auto *back = qobject_cast<TOptionalFeaturesMenu *>(f->host().currentPage());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->initialScroll(), 120);
}

// Shows which fields block Save on the advanced page, and that folder checks apply only while the
// post office is the mail method.
TEST_P(SettingsPages, AdvancedSaveTestAndTheMailMethod)
{
    auto *page = open(pages::advanced());
    // With the fixture's own settings the MAPI box is disabled. Further down it is ticked from the
    // stored method and can be cleared.
    EXPECT_FALSE(page->isEnabled(QStringLiteral("ckUseMapiEmail")));
    EXPECT_TRUE(page->nextEnabled());
    // serverDir is joined without adding a separator, so it has to end in one.
    page->setText(QStringLiteral("edLinksDir"), f->serverDir() + QStringLiteral("NoSuchFolder/"));
    EXPECT_FALSE(page->nextEnabled());
    EXPECT_TRUE(page->isFlagged(QStringLiteral("edLinksDir")));
    // The folder is put right before the flag prompt is emptied, so the next refusal can only come
    // from the empty prompt.
    page->setText(QStringLiteral("edLinksDir"), f->serverDir() + QStringLiteral("Links/"));
    page->setText(QStringLiteral("edFlag2"), QString());
    EXPECT_FALSE(page->nextEnabled());
    cancel();
    // MAPI: folders not checked until the box is unchecked; saving writes POSTOFFICE.
    f->setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=MAPI\r\nINBOX=") + f->serverDir() + QStringLiteral("gone/\r\n"));
    page = open(pages::advanced());
    EXPECT_TRUE(page->checked(QStringLiteral("ckUseMapiEmail")));
    EXPECT_FALSE(page->isVisible(QStringLiteral("Post Office Directories")));
    EXPECT_TRUE(page->nextEnabled());
    page->setChecked(QStringLiteral("ckUseMapiEmail"), false);
    EXPECT_FALSE(page->nextEnabled());
    // Pointing the inbox at an existing folder is all that is needed, so the missing folder was
    // the only thing in the way.
    page->setText(QStringLiteral("edInbox"), f->serverDir() + QStringLiteral("PostOfficeBoxes/In/"));
    ASSERT_TRUE(page->nextEnabled());
    next();
    EXPECT_EQ(stored(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD")), QStringLiteral("POSTOFFICE"));
}

// The grid and the holidays are both opened from the schedule page and write to the same SCHEDULER
// group. The main risk covered is that one save overwrites what the other has set.
TEST_P(SettingsPages, SchedulerGridAndHolidays)
{
    auto *main = open(pages::scheduleMain());
    ASSERT_NE(main, nullptr);
    main->setChecked(QStringLiteral("ckUseAdvanced"), true);
    main->setChecked(QStringLiteral("ckHolidays"), true);
    main->trigger(QStringLiteral("btnSetSchedule"));
    auto *grid = qobject_cast<TScheduleAdvancedForm *>(f->host().currentPage());
    ASSERT_NE(grid, nullptr);
    // An untouched hour reads Y, so the Y letters expected in the stored plans below are the
    // unchanged hours.
    EXPECT_EQ(grid->letter(1, 23), QLatin1Char('Y'));
    // The arguments are first and last day, then first and last hour, with both ends included.
    // Days 1 to 2 and hours 0 to 5 make Monday six times N followed by 18 times Y.
    grid->apply(TScheduleAdvancedForm::StopFull, 1, 2, 0, 5);
    // Day 3 is Wednesday. Hours 22 and 23 turn to E, so the stored plan is 22 times Y followed by
    // EE.
    grid->apply(TScheduleAdvancedForm::EmailOnly, 3, 3, 22, 23);
    EXPECT_FALSE(grid->publishes(1, 3));
    next();
    ASSERT_EQ(f->host().currentClassName(), pages::scheduleMain());
    // Fetched again through current() because the host has shown another page since main was
    // taken.
    current()->trigger(QStringLiteral("btnSetHolidays"));
    auto *holidays = qobject_cast<TScheduleHolidaysForm *>(f->host().currentPage());
    ASSERT_NE(holidays, nullptr);
    // Answers are used in the order they are queued: the first Add takes Christmas and the second
    // takes New Year.
    f->prompter().answerText(QStringLiteral("Christmas")).answerText(QStringLiteral("New Year"));
    holidays->setDate(QDate(2026, 12, 25));
    holidays->trigger(QStringLiteral("btnAdd"));
    // The earlier date is added last on purpose. It must still be stored as Holiday1, which shows
    // that the entries are ordered by date and not by when they were added.
    holidays->setDate(QDate(2026, 1, 1));
    EXPECT_TRUE(holidays->isEnabled(QStringLiteral("btnAdd")));
    holidays->trigger(QStringLiteral("btnAdd"));
    // The date still selected is now in the list, so adding it a second time is blocked. Before
    // the Add the same date was allowed.
    EXPECT_FALSE(holidays->isEnabled(QStringLiteral("btnAdd")));
    next();
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("HolidayCount")), QStringLiteral("2"));
    // An entry is the day number, a semicolon and the name. The number is computed with the page's
    // own function, so the test does not fix the day it counts from.
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("Holiday1")),
              QString::number(TScheduleHolidaysForm::dayNumber(QDate(2026, 1, 1))) + QStringLiteral(";New Year"));
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("Holiday2")),
              QString::number(TScheduleHolidaysForm::dayNumber(QDate(2026, 12, 25))) + QStringLiteral(";Christmas"));
    // The holidays' save kept the plans the grid set in the same run.
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("AdvSchMon")), QString(6, QLatin1Char('N')) + QString(18, QLatin1Char('Y')));
    ASSERT_EQ(f->host().currentClassName(), pages::scheduleMain());
    next();
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("AdvSchWed")), QString(22, QLatin1Char('Y')) + QStringLiteral("EE"));
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("ScheduleAdvanced")), QStringLiteral("-1"));
    // Deleting every holiday stores a count of 0 and no entries.
    holidays = open<TScheduleHolidaysForm>(pages::scheduleHolidays());
    ASSERT_EQ(holidays->rows().size(), 2);
    holidays->select(0);
    holidays->trigger(QStringLiteral("btnDelete"));
    // Row 0 is selected again because the remaining holiday has moved up into it after the first
    // deletion.
    holidays->select(0);
    holidays->trigger(QStringLiteral("btnDelete"));
    next();
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("HolidayCount")), QStringLiteral("0"));
    // The key must be gone from the group, not left behind with an empty value.
    EXPECT_TRUE(stored(QStringLiteral("SCHEDULER"), QStringLiteral("Holiday1")).isNull());
}

// Goes through the contract wizard twice. Saving adds a tab to a layout stored as text, and the
// second run shows that an existing tab is recognised and not added again.
TEST_P(SettingsPages, ContractTrackingWizardAddsTheStandaloneTabOnce)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD\r\n"));
    // Starts from an empty layout, so the counts at the end include only what the wizard added.
    f->setGroup(QStringLiteral("SACFLAYOUT"), QString());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto *mode = open(pages::ctChooseMode());
        ASSERT_NE(mode, nullptr);
        EXPECT_FALSE(mode->isEnabled(QStringLiteral("rgCTMode#1"))); // no billing
        // Item 2 is the mode stored as the letter M in ContractType. It also decides which fields
        // the next two pages show.
        mode->setValue(QStringLiteral("rgCTMode"), 2);
        next();
        auto *maps = current();
        ASSERT_EQ(maps->className(), pages::ctMappings());
        // The mapping is already filled in for this mode, which is why the page can be passed
        // without any input.
        EXPECT_EQ(maps->text(QStringLiteral("edStartDate")), QStringLiteral("Contacts.ConStartDate"));
        EXPECT_FALSE(maps->isVisible(QStringLiteral("edDynamicType")));
        EXPECT_TRUE(maps->nextEnabled());
        next();
        ASSERT_EQ(f->host().currentClassName(), pages::ctWarnings());
        EXPECT_FALSE(current()->isVisible(QStringLiteral("edUnits")));
        // Negative days are refused, while 0 is a valid value and must be stored as 0 instead of
        // being taken for missing.
        current()->setText(QStringLiteral("edDays"), QStringLiteral("-1"));
        EXPECT_FALSE(current()->nextEnabled());
        current()->setText(QStringLiteral("edDays"), QStringLiteral("0"));
        next();
        EXPECT_EQ(f->host().currentClassName(), pages::hub());
    }
    EXPECT_EQ(stored(QStringLiteral("CONTRACKING"), QStringLiteral("ContractType")), QStringLiteral("M"));
    EXPECT_EQ(stored(QStringLiteral("CONTRACKING"), QStringLiteral("MAP_CT_Balance")), QStringLiteral("Contacts.ConBalance"));
    EXPECT_EQ(stored(QStringLiteral("CONTRACKING"), QStringLiteral("WarnDaysExpire")), QStringLiteral("0"));
    const QString layout = groupText(QStringLiteral("SACFLAYOUT"));
    // Exactly one: 0 would mean the tab was never added, 2 that the second run added it again.
    EXPECT_EQ(layout.count(QStringLiteral("caption=\"Contract Tracking\"")), 1) << layout.toStdString();
    EXPECT_EQ(layout.count(QStringLiteral("fieldname=\"ConBalance\"")), 1);
}

// Creates a priority with nothing filled in, makes another escalate to it, then deletes from the
// list. The fresh row is used throughout, so the steps depend on their order.
TEST_P(SettingsPages, PriorityDetailsWriteTheRowAndTheListDeletes)
{
    const qint64 urgent = f->addPriority(QStringLiteral("Urgent"), QString(), QString());
    auto *list = open<TPrioritiesMain>(pages::priorities());
    ASSERT_NE(list, nullptr);
    // The same button name means different things on different pages: here it starts a new
    // priority, on the details page further down it adds an address.
    list->trigger(QStringLiteral("RzBitBtn1"));
    auto *details = current();
    ASSERT_EQ(details->className(), pages::priorityDetails());
    next(); // a new priority saved untouched
    ASSERT_EQ(f->host().currentClassName(), pages::priorities());
    // The page does not hand back the id of the new row, so the highest one is taken. No other row
    // may be inserted between the save and this query.
    const qint64 fresh = f->scalar(QStringLiteral("SELECT MAX(PRIORITY_ID) FROM PRIORITY")).toLongLong();
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT ESCAFTER FROM PRIORITY WHERE PRIORITY_ID = :id"), {{QStringLiteral(":id"), fresh}}).toString(),
              QStringLiteral("Never"));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT NORMALTEXT FROM PRIORITY WHERE PRIORITY_ID = :id"), {{QStringLiteral(":id"), fresh}}).toInt(),
              prioritycolours::WindowText);
    // Edit Urgent: escalate after 2 Hrs to the new one, mail the owner and an address.
    list = qobject_cast<TPrioritiesMain *>(f->host().currentPage());
    // Rows are looked up by id because the position in the list depends on its order.
    list->select(list->rowOf(urgent));
    list->trigger(QStringLiteral("btnEditPriority"));
    details = current();
    details->setChecked(QStringLiteral("cbEnableEscalation"), true);
    // The blanks are deliberate: they must be trimmed, and with item 1 as the unit the row stores
    // "2 Hours".
    details->setText(QStringLiteral("rzedtNumber"), QStringLiteral(" 2 "));
    details->setValue(QStringLiteral("cbEscalateQualifier"), 1);
    // The fresh priority was saved without a name, so its item is found by the empty text. The
    // check of ESCCODE against fresh proves that the right one was picked.
    details->setValue(QStringLiteral("cbNextPriority"), int(details->items(QStringLiteral("cbNextPriority")).indexOf(QString())));
    details->setChecked(QStringLiteral("cbEnableEmailNotify"), true);
    // Feeds both presses below: the first gets a text that is refused and a message closed with
    // Ok, the second gets a usable address.
    f->prompter().answerText(QStringLiteral("not-an-address")).answer(kv::prompt::Answer::Ok).answerText(QStringLiteral("boss@example.org"));
    details->trigger(QStringLiteral("RzBitBtn1"));
    details->trigger(QStringLiteral("RzBitBtn1"));
    // The checks run parallel to the items, headings included, so a position in one list is valid
    // in the other.
    QVariantList checks = details->value(QStringLiteral("lbEmailUsers")).toList();
    const QStringList recipients = details->items(QStringLiteral("lbEmailUsers"));
    EXPECT_EQ(recipients.first(), TPriorityDetails::recipientGroups().first());
    // The added address is placed after the last group's heading, which leaves that heading last
    // but one.
    EXPECT_EQ(recipients.at(recipients.size() - 2), TPriorityDetails::recipientGroups().last());
    checks[recipients.indexOf(TPriorityDetails::currentOwner())] = true;
    // Only the result shows that this is ignored: EMAIL must hold no line for the heading.
    checks[0] = true; // a group's heading is never a recipient
    details->setValue(QStringLiteral("lbEmailUsers"), checks);
    next();
    const kv::db::Params id{{QStringLiteral(":id"), urgent}};
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT ESCAFTER FROM PRIORITY WHERE PRIORITY_ID = :id"), id).toString(), QStringLiteral("2 Hours"));
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT ESCCODE FROM PRIORITY WHERE PRIORITY_ID = :id"), id).toLongLong(), fresh);
    // Recipients are stored one to a line, each ended by CR LF. The current owner is written as a
    // marker instead of a name, and the added address counts as checked without being ticked here.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT EMAIL FROM PRIORITY WHERE PRIORITY_ID = :id"), id).toString(),
              QStringLiteral("#CURRENT\r\nboss@example.org\r\n"));
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT EMAIL_USER FROM PRIORITY WHERE PRIORITY_ID = :id"), id).toBool());
    // No user was chosen to escalate to, so the column stays NULL.
    EXPECT_TRUE(f->scalar(QStringLiteral("SELECT ESCUSER FROM PRIORITY WHERE PRIORITY_ID = :id"), id).isNull());
    // A priority of an open inquiry is refused; the fresh one goes.
    list = qobject_cast<TPrioritiesMain *>(f->host().currentPage());
    (void)f->database()->execute(QStringLiteral("INSERT INTO INQUIRY (PRIORITY_ID, FINISHED) VALUES (:id, 0)"), id);
    // Used across both deletions: Yes confirms the first, Ok closes its refusal and Yes confirms
    // the second.
    f->prompter().answer(kv::prompt::Answer::Yes).answer(kv::prompt::Answer::Ok).answer(kv::prompt::Answer::Yes);
    list->select(list->rowOf(urgent));
    list->trigger(QStringLiteral("btnDeletePriority"));
    EXPECT_TRUE(f->prompter().texts().last().contains(QStringLiteral("in use by open inquries")));
    // Urgent escalates to this priority, but that does not prevent deletion. Only an open inquiry
    // did above.
    list->select(list->rowOf(fresh));
    list->trigger(QStringLiteral("btnDeletePriority"));
    EXPECT_EQ(list->rowOf(fresh), -1);
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT COUNT(*) FROM PRIORITY WHERE PRIORITY_ID = :id"), {{QStringLiteral(":id"), fresh}}).toInt(), 0);
}

// Adds a category and a product, then makes the product the default. The tree's buttons write at
// once, so the keys are checked before Next is pressed.
TEST_P(SettingsPages, CategoriesProductsAndDefaults)
{
    auto *tree = open<TCategoryProductMain>(pages::categories());
    ASSERT_NE(tree, nullptr);
    // The apostrophe is deliberate: a name pasted unescaped into an SQL statement would break it.
    f->prompter().answerText(QStringLiteral("Zeta's tools"));
    tree->trigger(QStringLiteral("RzBitBtn1"));
    ASSERT_GE(tree->selected(), 0);
    EXPECT_EQ(tree->rows().at(tree->selected()).cells.first(), QStringLiteral("Zeta's tools"));
    tree->trigger(QStringLiteral("btnNewProduct"));
    auto *product = current();
    ASSERT_EQ(product->className(), pages::productDetails());
    // A new product cannot be saved until it has been filled in; code and name are enough.
    EXPECT_FALSE(product->nextEnabled());
    product->setText(QStringLiteral("edProdCode"), QStringLiteral("HAMMER"));
    product->setText(QStringLiteral("edProdName"), QStringLiteral("Hammer"));
    next();
    tree = qobject_cast<TCategoryProductMain *>(f->host().currentPage());
    ASSERT_NE(tree, nullptr);
    ASSERT_GE(tree->selected(), 0);
    // Kept as a copy, so the values stay usable after the trigger below has changed the list.
    const auto row = tree->rows().at(tree->selected());
    EXPECT_EQ(row.cells.first(), QStringLiteral("Hammer"));
    tree->trigger(QStringLiteral("btnSetDefault"));
    EXPECT_EQ(stored(QStringLiteral("Options"), QStringLiteral("DefaultProduct")), QString::number(row.id));
    // Making a product the default also makes its category the default. The parent is a position
    // in rows(), not an id, so it has to be looked up there first.
    EXPECT_EQ(stored(QStringLiteral("Options"), QStringLiteral("DefaultCategory")), QString::number(tree->rows().at(row.parent).id));
    // Clears the earlier texts, so the list below holds only the refusal.
    f->prompter().clear();
    tree->trigger(QStringLiteral("btnDelete"));
    EXPECT_EQ(f->prompter().texts(), QStringList{QStringLiteral("Unable to delete the default product.")});
    tree->trigger(QStringLiteral("btnClearDefault"));
    // Clearing the default stores 0 and keeps the key.
    EXPECT_EQ(stored(QStringLiteral("Options"), QStringLiteral("DefaultProduct")), QStringLiteral("0"));
    EXPECT_FALSE(tree->isEnabled(QStringLiteral("btnClearDefault")));
    next();
    EXPECT_EQ(f->host().currentClassName(), pages::hub());
}

// A sender list cut short (a damaged row) is reported and left alone: the
// list page offers nothing that writes, the account page does not save.
TEST_P(SettingsPages, ADamagedSenderListIsLeftAsItIs)
{
    // The macro is a string literal that the compiler joins with the file name, so it has to be
    // defined as quoted text.
    QFile fixture(QStringLiteral(KV_SETTINGSPAGES_DATA "/smtpaccounts-cut-short.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QString damaged = QString::fromUtf8(fixture.readAll());
    f->setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE\r\nMultipleSmtp=-1\r\nSmtpCurrent=!NEW\r\nSmtpAccounts=") + damaged +
                                                  QStringLiteral("\r\n"));
    // Read back after setting, so the final comparison is with what the database really holds.
    const QString before = groupText(QStringLiteral("POSTOFFICE"));
    auto *list = open<TEmailOutboundAccounts>(pages::outboundAccounts());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(f->prompter().texts(), QStringList{smtpaccounts::unreadable()});
    // Editing, deleting or changing the default would each rewrite the list from an incomplete
    // reading and lose the accounts that could not be read.
    for (const char *action : {"btnNew", "btnEdit", "btnDelete", "btnSetDefault"})
        EXPECT_FALSE(list->isEnabled(QString::fromLatin1(action))) << action;
    // Triggering a disabled button must do nothing; the page staying in place shows it.
    list->trigger(QStringLiteral("btnNew"));
    EXPECT_EQ(f->host().currentClassName(), pages::outboundAccounts());
    auto *page = open(pages::outbound());
    // The same three fields let the outbound page save elsewhere, so the refusal below can only be
    // due to the damaged list.
    page->setText(QStringLiteral("edSmtpServer"), QStringLiteral("smtp.example.org"));
    page->setText(QStringLiteral("edEmailAddress"), QStringLiteral("new@example.org"));
    page->setText(QStringLiteral("edDispAddress"), QStringLiteral("New"));
    EXPECT_FALSE(page->nextEnabled());
    // Pressed although it is disabled, to prove that the click itself does not write either.
    next();
    EXPECT_EQ(groupText(QStringLiteral("POSTOFFICE")), before);
}

// Started by the scheduler (no return point) the services menu finishes and
// ends the program; the not-installed page runs the installer it finds and
// then opens the menu.
TEST_P(SettingsPages, ServicesFinishAndInstall)
{
    bool ended = false;
    QObject::connect(&f->host(), &WizardHost::closeProgramRequested, [&ended] { ended = true; });
    // Shown directly and not through open(), which would set the hub as return point and change
    // both the caption and what Next does.
    f->host().ShowPage(pages::servicesMenu(), true);
    EXPECT_EQ(f->host().nextButton().caption, QStringLiteral("&Finish"));
    next();
    EXPECT_TRUE(ended);
    // Finish still saves before ending: the publisher was never switched on, so 0 is written.
    EXPECT_EQ(stored(QStringLiteral("SCHEDULER"), QStringLiteral("ScheduleISP")), QStringLiteral("0"));

    auto *missing = open<TKVServicesNotInstalled>(pages::servicesNotInstalled());
    EXPECT_FALSE(missing->isVisible(QStringLiteral("btnInstall")));
    EXPECT_TRUE(missing->isVisible(QStringLiteral("pnlNotFound")));
    QDir().mkpath(f->serverDir() + QStringLiteral("installers"));
    // An empty file is enough, because the page only looks for one by this name and the real start
    // is replaced below.
    QFile installer(f->serverDir() + QStringLiteral("installers/INSTALL_KVSERVICES.EXE"));
    ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
    installer.close();
    // Opened again, since the page shown before was loaded while the installer did not yet exist.
    auto *page = open<TKVServicesNotInstalled>(pages::servicesNotInstalled());
    ASSERT_TRUE(page->isVisible(QStringLiteral("btnInstall")));
    QStringList ran;
    // Takes the place of starting a real program and records what would have been run. The value 0
    // stands for success and lets the page go on to the menu.
    page->setInstaller([&ran](const QString &program, const QString &folder) -> kv::Result<int> {
        ran << program << folder;
        return 0;
    });
    page->trigger(QStringLiteral("btnInstall"));
    // Each call adds a program and a folder, so two entries mean that it was started exactly once.
    ASSERT_EQ(ran.size(), 2);
    EXPECT_TRUE(ran.at(0).endsWith(QStringLiteral("installers/INSTALL_KVSERVICES.EXE")));
    EXPECT_EQ(f->host().currentClassName(), pages::servicesMenu());
    // A failed start is reported and leaves the page.
    page = open<TKVServicesNotInstalled>(pages::servicesNotInstalled());
    // An error result differs from a number: the page must show its text and stay, so the user can
    // try again.
    page->setInstaller([](const QString &, const QString &) -> kv::Result<int> { return kv::makeError(QStringLiteral("cannot start")); });
    f->prompter().clear();
    page->trigger(QStringLiteral("btnInstall"));
    EXPECT_EQ(f->prompter().texts(), QStringList{QStringLiteral("cannot start")});
    EXPECT_EQ(f->host().currentClassName(), pages::servicesNotInstalled());
}

// The list pages' rows as an item model, read by role: colours as stored, the
// default marked, categories over their products; choosing a row is not a
// change of the rows.
TEST_P(SettingsPages, RowsModelByRole)
{
    const qint64 red = f->addPriority(QStringLiteral("Red alert"), QString(), QString());
    (void)f->database()->execute(QStringLiteral("UPDATE PRIORITY SET NORMALBACK = 255, NORMALTEXT = -16777208 WHERE PRIORITY_ID = :id"),
                                 {{QStringLiteral(":id"), red}});
    auto *priorities = open<TPrioritiesMain>(pages::priorities());
    ListRowsModel *model = priorities->model();
    // rowOf finds the page's row for an id and gives -1 if there is none, so the validity check
    // below also proves that the priority is listed.
    const QModelIndex row = model->indexOfRow(priorities->rowOf(red));
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(row.data(Qt::DisplayRole).toString(), QStringLiteral("Red alert"));
    EXPECT_EQ(row.data(RowBackColorRole).toInt(), 255);
    // A negative colour has to pass through as the same signed number. The model hands over the
    // stored value and does not turn it into a display colour.
    EXPECT_EQ(row.data(RowTextColorRole).toInt(), -16777208);
    EXPECT_EQ(row.data(RowIdRole).toLongLong(), red);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Escalalate After"));
    int resets = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    priorities->select(priorities->rowOf(red));
    // A reset makes a view drop its selection and scroll position, so choosing a row must not
    // cause one. Sorting does move the rows and gives exactly one.
    EXPECT_EQ(resets, 0);
    priorities->sortBy(0);
    EXPECT_EQ(resets, 1);

    (void)f->database()->execute(QStringLiteral("INSERT INTO CATEGORY (CATNAME) VALUES ('Zz tools')"));
    const qint64 cat = f->scalar(QStringLiteral("SELECT CATEGORY_ID FROM CATEGORY WHERE CATNAME = 'Zz tools'")).toLongLong();
    (void)f->database()->execute(QStringLiteral("INSERT INTO PROD (CATEGORY_ID, PRODCODE, PRODDESC) VALUES (:c, 'S', 'Saw')"),
                                 {{QStringLiteral(":c"), cat}});
    // Product 0 means that no product is the default, so only the category may be marked.
    f->setGroup(QStringLiteral("Options"), QStringLiteral("DefaultCategory=%1\r\nDefaultProduct=0\r\n").arg(cat));
    auto *tree = open<TCategoryProductMain>(pages::categories());
    ListRowsModel *rows = tree->model();
    const QModelIndex category = rows->indexOfRow(tree->rowOf(cat, -1));
    ASSERT_TRUE(category.isValid());
    EXPECT_TRUE(category.data(RowMarkedRole).toBool());
    ASSERT_EQ(rows->rowCount(category), 1);
    // Products are children of their category, so row 0 is counted within that category and not
    // over the whole list.
    const QModelIndex saw = rows->index(0, 0, category);
    EXPECT_EQ(saw.data().toString(), QStringLiteral("Saw"));
    // Child and parent have to agree in both directions, or a tree view could not find its way
    // back up.
    EXPECT_EQ(rows->parent(saw), category);
    EXPECT_FALSE(saw.data(RowMarkedRole).toBool());
}

// Checks two models that sit on top of a page. The page holds the state: edits in a model go to
// the page, and changes on the page show in the model.
TEST_P(SettingsPages, FormModelsByRole)
{
    // The recipients' check list: group headings are bold and never checked.
    const qint64 urgent = f->addPriority(QStringLiteral("Urgent"), QString(), QString());
    auto *list = open<TPrioritiesMain>(pages::priorities());
    list->select(list->rowOf(urgent));
    list->trigger(QStringLiteral("btnEditPriority"));
    auto *details = current();
    ASSERT_EQ(details->className(), pages::priorityDetails());
    const QString field = QStringLiteral("lbEmailUsers");
    // Toggles are passed to the page through this callback, so the page decides what is stored.
    // The captured pointer has to stay valid for as long as the model is used.
    kv::models::CheckListModel recipients([details, field](int item, bool on) { details->setItemChecked(field, item, on); });
    // Created before the rows are set, so it watches that change as well. In this mode it logs
    // inconsistencies as warnings and does not fail the test itself.
    QAbstractItemModelTester checkTester(&recipients, QAbstractItemModelTester::FailureReportingMode::Warning);
    recipients.setRows(details->checkRows(field));
    const QStringList items = details->items(field);
    ASSERT_EQ(recipients.rowCount(), items.size());
    const QModelIndex heading = recipients.index(0);
    EXPECT_EQ(heading.data().toString(), TPriorityDetails::recipientGroups().first());
    EXPECT_TRUE(heading.data(kv::models::CheckHeadingRole).toBool());
    EXPECT_FALSE(recipients.setData(heading, Qt::Checked, Qt::CheckStateRole));
    // Headings are refused in two places: the model rejects the edit above, and the page ignores
    // it when it is called directly.
    details->setItemChecked(field, 0, true);
    EXPECT_FALSE(details->value(field).toList().value(0).toBool()) << "a heading is never a recipient";
    const QModelIndex owner = recipients.index(int(items.indexOf(TPriorityDetails::currentOwner())));
    EXPECT_EQ(owner.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(recipients.setData(owner, Qt::Checked, Qt::CheckStateRole));
    // Shows that the callback reached the page: the check is read from the field and not from the
    // model.
    EXPECT_TRUE(details->value(field).toList().value(owner.row()).toBool());
    recipients.setRows(details->checkRows(field));
    EXPECT_EQ(owner.data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // The week plan follows the page's commands.
    auto *main = open(pages::scheduleMain());
    main->setChecked(QStringLiteral("ckUseAdvanced"), true);
    main->trigger(QStringLiteral("btnSetSchedule"));
    auto *grid = qobject_cast<TScheduleAdvancedForm *>(f->host().currentPage());
    ASSERT_NE(grid, nullptr);
    // Built on the page by reference, so the page has to stay alive and shown for the rest of the
    // test.
    SchedulePlanModel plan(*grid);
    QAbstractItemModelTester planTester(&plan, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(plan.rowCount(), 7);
    ASSERT_EQ(plan.columnCount(), 24);
    EXPECT_EQ(plan.headerData(0, Qt::Vertical).toString(), TScheduleAdvancedForm::dayHeaders().first());
    EXPECT_EQ(plan.headerData(13, Qt::Horizontal).toString(), TScheduleAdvancedForm::hourHeader(13));
    int changes = 0;
    QObject::connect(&plan, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    grid->apply(TScheduleAdvancedForm::EscalationOnly, 2, 2, 4, 4);
    // Stops publishing for the whole of day 5; the next command then allows hour 9 again. Later
    // commands change only their own range, so hour 10 stays stopped.
    grid->apply(TScheduleAdvancedForm::StopPublisher, 5, 5, 0, 23);
    grid->apply(TScheduleAdvancedForm::RunPublisher, 5, 5, 9, 9);
    // At least one signal per command is needed for a view to repaint. More are allowed, since a
    // command may report its range in pieces.
    EXPECT_GE(changes, 3);
    EXPECT_EQ(plan.index(2, 4).data(PlanLetterRole).toString(), QStringLiteral("X"));
    // The neighbouring hour is compared with the page's own letter, which shows that a one-hour
    // command did not spill over.
    EXPECT_EQ(plan.index(2, 5).data(PlanLetterRole).toString(), QString(grid->letter(2, 5)));
    EXPECT_TRUE(plan.index(5, 9).data(PlanPublishesRole).toBool());
    EXPECT_FALSE(plan.index(5, 10).data(PlanPublishesRole).toBool());
}

// The tests above run only for the engines listed here, once for each, and the name generator puts
// the engine into the test's name so a failure shows which database it was.
INSTANTIATE_TEST_SUITE_P(Engines, SettingsPages, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
