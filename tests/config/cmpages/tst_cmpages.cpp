// The contact-manager pages headless over a demo server on both engines: the
// link choice and what it records, the link menu, the ACT! and Outlook
// connection pages, and the keys each advanced preferences page saves.

#include "cmpagestest.h"

#include <cmpages/advancedpages.h>
#include <cmpages/cmpagenames.h>
#include <cmpages/linkpages.h>
#include <config/core/cmcodes.h>
#include <ini/inifile.h>
#include <settings/kelvarosettings.h>

#include <QDir>
#include <QFile>

#include <functional>

using namespace kv::config;
using kvtest::config::CMPagesTest;

namespace {

// Adds nothing to the base fixture; the separate name gives these tests a suite of their own,
// which can then be instantiated for both engines.
class LinkChoice : public CMPagesTest {};

TEST_P(LinkChoice, WithNoChoiceStoredNothingIsSelectedAndNextWaits)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QString());
    auto *page = open<TCMLinkSelect>(pages::cmLinkSelect());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedCode(), QString());
    EXPECT_FALSE(host().nextButton().enabled);
    EXPECT_EQ(host().backButton().caption, QStringLiteral("&Cancel"));
    // Without the marker files and the previous version's modules: the ACT!
    // buttons and Stand Alone; ACT! 2005/2006 cannot be chosen.
    EXPECT_EQ(page->shownCodes(), (QStringList{"ACT", "ACTDN", "ACTD2", "ACT2013", "STD"}));
    // Buttons are counted from zero in the order shown, so #1 is ACTDN.
    EXPECT_FALSE(page->isEnabled(QStringLiteral("rgContactManager#1")));
    EXPECT_FALSE(page->isVisible(QStringLiteral("Label1")));
    // Choosing a code that still needs its connection page gives Next; Stand Alone, in the next
    // test, gives Save.
    page->choose(QStringLiteral("ACT"));
    EXPECT_TRUE(host().nextButton().enabled);
    EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Next"));
}

TEST_P(LinkChoice, StandAloneIsSavedAtOnceAndOpensTheMenu)
{
    // Both versions hold a value beforehand, so the test can tell that Stand Alone empties them.
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=ACT\r\nVersion=x\r\nDotNetVersion=2.0"));
    auto *page = open<TCMLinkSelect>(pages::cmLinkSelect());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedCode(), QStringLiteral("ACT"));
    page->choose(QStringLiteral("STD"));
    // Stand Alone has no connection to verify, so this page does the saving itself and the caption
    // says so.
    EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Save"));
    next();
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("STD"));
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("Version")), QStringLiteral(""));
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("DotNetVersion")), QStringLiteral(""));
    auto *menu = current<TCMLinkMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(QStringLiteral("lblContactmanager")), QStringLiteral("Contact Manager: Standalone"));
    EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Main"));
    // Main returns to the hub.
    next();
    EXPECT_EQ(host().currentClassName(), pages::hub());
}

TEST_P(LinkChoice, CancelLeavesTheStoredChoice)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    auto *page = open<TCMLinkSelect>(pages::cmLinkSelect());
    // The new choice lives only on the page, and going back drops it; the stored code is read from
    // the database below.
    page->choose(QStringLiteral("ACT2013"));
    back();
    EXPECT_EQ(host().currentClassName(), pages::hub());
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("STD"));
}

TEST_P(LinkChoice, EachChoiceRecordsItsCodeAndVersionsInMemoryAndLeadsToItsPage)
{
    struct Case {
        const char *code;
        const char *version;
        const char *dotNet;
        QString page;
        const char *mode;
    };
    // The three .NET variants share one page and differ in the framework version recorded with
    // them: 1.1, 2.0 and 4.0. The older ACT! has its own page and an empty version.
    const Case cases[] = {{"ACT", "", "", pages::cmActConfig(), "CONFIGURELINK"},
                          {"ACTDN", "", "1.1", pages::cmActDNConfig(), "CONFIGURELINK"},
                          {"ACTD2", "", "2.0", pages::cmActDNConfig(), "CONFIGURELINK"},
                          {"ACT2013", "", "4.0", pages::cmActDNConfig(), "CONFIGURELINK"}};
    // After this call ACTDN can be chosen, unlike in the first test, where its button is disabled.
    // The loop relies on that.
    link(QString(), true);
    // Read once before the loop, since every pass must leave the database at this value.
    const QString before = stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager"));
    const QString ini = QDir(f->serverDir()).filePath(QStringLiteral("dotnet.ini"));
    for (const Case &c : cases) {
        auto *page = open<TCMLinkSelect>(pages::cmLinkSelect());
        ASSERT_NE(page, nullptr);
        page->choose(QString::fromLatin1(c.code));
        ASSERT_TRUE(host().nextButton().enabled) << c.code;
        next();
        EXPECT_EQ(host().currentClassName(), c.page) << c.code;
        auto &s = data().Settings();
        // The group is asked for as ContactMgr here and CONTACTMGR below, so the lookup must
        // ignore case.
        EXPECT_EQ(s.GetSetting(QStringLiteral("ContactMgr"), QStringLiteral("ContactManager")), QString::fromLatin1(c.code));
        EXPECT_EQ(s.GetSetting(QStringLiteral("CONTACTMGR"), QStringLiteral("Version")), QString::fromLatin1(c.version));
        EXPECT_EQ(s.GetSetting(QStringLiteral("CONTACTMGR"), QStringLiteral("DotNetVersion")), QString::fromLatin1(c.dotNet));
        EXPECT_EQ(data().GetSession(QStringLiteral("CMLinkVerify_Mode")), QString::fromLatin1(c.mode));
        // The framework request for the client loader, for ACT! 2005/2006 only.
        EXPECT_EQ(QFile::exists(ini), QByteArray(c.code) == "ACTDN") << c.code;
        // The version in the file must agree with the DotNetVersion recorded for ACTDN.
        if (QFile::exists(ini))
            EXPECT_EQ(kv::ini::IniFile(ini).readString(QStringLiteral("requires"), QStringLiteral("framework"), QString()),
                      QStringLiteral("1.1"));
        // Nothing reached the database before the verification's Save.
        EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), before) << c.code;
    }
}

TEST_P(LinkChoice, StoredCodesSelectTheirButtonsOrExplainWhyNot)
{
    struct Case {
        const char *group;
        const char *selected;
        bool next;
        QString label; // empty: Label1 hidden
    };
    // ACTDN without its modules stays selected, but Next is disabled and the label gives the
    // reason. With DotNetVersion=2.0 the same code, here in lower case, stands for ACTD2, so the
    // version decides between the two. ACT2013 needs no stored version. An unknown code selects
    // nothing and shows no label.
    const Case cases[] = {
        {"ContactManager=ACTDN", "ACTDN", false, cmtexts::actNetMissing()},
        {"ContactManager=actdn\r\nDotNetVersion=2.0", "ACTD2", true, {}},
        {"ContactManager=ACT2013", "ACT2013", true, {}},
        {"ContactManager=XYZ", "", false, {}},
    };
    for (const Case &c : cases) {
        f->setGroup(QStringLiteral("CONTACTMGR"), QString::fromLatin1(c.group));
        // Without the reload the settings in memory could still hold the group of the previous
        // pass.
        data().Settings().ReloadGroup(QStringLiteral("CONTACTMGR"));
        auto *page = open<TCMLinkSelect>(pages::cmLinkSelect());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->selectedCode(), QString::fromLatin1(c.selected)) << c.group;
        EXPECT_EQ(host().nextButton().enabled, c.next) << c.group;
        EXPECT_EQ(page->isVisible(QStringLiteral("Label1")), !c.label.isEmpty()) << c.group;
        if (!c.label.isEmpty())
            EXPECT_EQ(page->text(QStringLiteral("Label1")), c.label);
    }
}

TEST_P(LinkChoice, TeleMagicIsWarnedAboutAndSelectsNothing)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=TMW"));
    auto *page = open<TCMLinkSelect>(pages::cmLinkSelect());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedCode(), QString());
    // last() must not be called on an empty list, so the test stops here if no prompt came.
    ASSERT_FALSE(f->prompter().prompts().isEmpty());
    EXPECT_EQ(f->prompter().prompts().last().text, cmtexts::teleMagic());
}

TEST_P(LinkChoice, TheOutlookMarkerShowsItsButtonWhichLeadsToTheFolderList)
{
    // The file's presence alone matters, so it is created empty. It has to exist before the page
    // is opened, because the page decides then which buttons to show.
    QFile marker(QDir(f->serverDir()).filePath(QStringLiteral("KVOLLINK.DAT")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    link(QStringLiteral("KvOlkLink"));
    auto *page = open<TCMLinkSelect>(pages::cmLinkSelect());
    ASSERT_TRUE(page->shownCodes().contains(QStringLiteral("OLK")));
    page->choose(QStringLiteral("OLK"));
    next();
    // The verification collects the folders, then the folder page follows.
    EXPECT_EQ(host().currentClassName(), pages::cmLinkVerify());
    // Outlook starts with a different mode from the other links: the folder list is needed before
    // there is a link to configure.
    EXPECT_EQ(data().GetSession(QStringLiteral("CMLinkVerify_Mode")), QStringLiteral("OUTLOOKFOLDERS"));
}

// The link menu by code.
class LinkMenu : public CMPagesTest {};

TEST_P(LinkMenu, TheLabelAndTheEntriesFollowTheCode)
{
    struct Case {
        const char *code;
        const char *label;
        QString advanced;
    };
    // Codes are matched without regard to case, as gms shows. TMW shares the ACT! preferences, and
    // XYZ has no preferences page at all, marked by the empty name.
    const Case cases[] = {{"STD", "Contact Manager: Standalone", pages::cmSAAdvanced()},
                          {"gms", "Contact Manager: GoldMine (SQL)", pages::cmGoldmineAdvanced()},
                          {"ACTD2", "Contact Manager: ACT! 2007-20012", pages::cmActAdvanced()},
                          {"OLK", "Outlook / Exchange Server", pages::cmOutlookAdvanced()},
                          {"TMW", "Contact Manager: TeleMagic", pages::cmActAdvanced()},
                          {"XYZ", "Current Contact Manager: UNKNOWN", QString()}};
    for (const Case &c : cases) {
        f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=") + QString::fromLatin1(c.code));
        // Each pass stores another code, so the copy in memory has to follow before the menu
        // builds its label.
        data().Settings().ReloadGroup(QStringLiteral("CONTACTMGR"));
        auto *menu = open<TCMLinkMenu>(pages::cmLinkMenu());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->text(QStringLiteral("lblContactmanager")), QString::fromLatin1(c.label)) << c.code;
        EXPECT_FALSE(host().backButton().visible) << c.code;
        // TeleMagic is the one code in the table for which the wizard cannot be started.
        EXPECT_EQ(menu->isEnabled(QStringLiteral("btnSettingsWizard")), QByteArray(c.code) != "TMW") << c.code;
        // The button that opens the advanced preferences; it can be triggered for the unknown code
        // too, but then the menu stays.
        menu->trigger(QStringLiteral("RzBitBtn6"));
        // With no page opened there is nothing to go back from, so the rest of the pass is
        // skipped.
        if (c.advanced.isEmpty()) {
            EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu()) << c.code;
            continue;
        }
        EXPECT_EQ(host().currentClassName(), c.advanced) << c.code;
        // Back leaves the preferences without saving.
        back();
        EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu()) << c.code;
    }
}

TEST_P(LinkMenu, TheSettingsWizardRunsTheChoiceAgain)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    auto *menu = open<TCMLinkMenu>(pages::cmLinkMenu());
    menu->trigger(QStringLiteral("btnSettingsWizard"));
    EXPECT_EQ(host().currentClassName(), pages::cmLinkSelect());
    // The choice was reached from the menu this time, so Back leads there and not to the hub.
    back();
    EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu());
}

// ACT! connection pages.
class ActPages : public CMPagesTest {};

TEST_P(ActPages, TheDatabasePathMustNameAFileAndWaitsForTheVerification)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=ACT2013"));
    // The stored path names a file that does not exist: the box is filled when the page opens, yet
    // Next is disabled. The second key only makes the group hold more than the path.
    f->setGroup(QStringLiteral("CMLINK.ADN"), QStringLiteral("CMDB_Path=/nowhere/old.pad\r\nUseAltCMLevel=-1"));
    auto *page = open<TCMActConfig>(pages::cmActDNConfig());
    ASSERT_NE(page, nullptr);
    // ACT! 2013 keeps its path in the group of the .NET links; the older ACT! page, tested below,
    // uses CMLINK.ACT.
    EXPECT_EQ(page->group(), QStringLiteral("CMLINK.ADN"));
    EXPECT_EQ(page->text(QStringLiteral("edActPath")), QStringLiteral("/nowhere/old.pad"));
    EXPECT_FALSE(host().nextButton().enabled);
    EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Verify"));
    const QString pad = QDir(f->serverDir()).filePath(QStringLiteral("contacts.pad"));
    // An empty file will do, since the page checks that the path names a file and leaves the
    // contents to the verification.
    QFile file(pad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The file chosen in the open dialog.
    f->prompter().answerText(pad);
    // The button takes the path from the answer queued just before, so that answer must be in
    // place first.
    page->trigger(QStringLiteral("edActPathButton"));
    EXPECT_EQ(page->text(QStringLiteral("edActPath")), pad);
    EXPECT_TRUE(host().nextButton().enabled);
    // A changed login is offered to the administrator's account once.
    page->setText(QStringLiteral("edActUserId"), QStringLiteral("actadmin"));
    page->setText(QStringLiteral("edActPassword"), QStringLiteral("act-secret"));
    // Earlier prompts are dropped so that the count after Next covers the login question alone.
    f->prompter().clear();
    f->prompter().answer(kv::prompt::Answer::Yes);
    next();
    ASSERT_EQ(f->prompter().prompts().size(), 1);
    EXPECT_TRUE(f->prompter().prompts().first().text.startsWith(QStringLiteral("Would you like to set the contact manager user id")));
    EXPECT_EQ(host().currentClassName(), pages::cmLinkVerify());
    // The new path is in the settings in memory while the database still has the old one; it is
    // written only once the verification page saves.
    EXPECT_EQ(data().Settings().GetSetting(QStringLiteral("CMLINK.ADN"), QStringLiteral("CMDB_Path")), pad);
    EXPECT_EQ(stored(QStringLiteral("CMLINK.ADN"), QStringLiteral("CMDB_Path")), QStringLiteral("/nowhere/old.pad"));
    EXPECT_EQ(data().CMUser(), QStringLiteral("actadmin"));
    // The login takes another way than the path: after Yes it goes into the administrator's row at
    // once, without waiting for the verification.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT OP_CM_USERID FROM USERS WHERE OPERID = 'ADMIN'")).toString(), QStringLiteral("actadmin"));
    // The password is kept sealed in the row, never as typed.
    const QString sealed = f->scalar(QStringLiteral("SELECT OP_CM_PASSWORD_PROT FROM USERS WHERE OPERID = 'ADMIN'")).toString();
    // Both checks are needed, since an empty column would also pass the second one.
    EXPECT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(sealed.contains(QStringLiteral("act-secret")));
}

TEST_P(ActPages, AnUnchangedLoginAsksNothing)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=ACT"));
    const QString dbf = QDir(f->serverDir()).filePath(QStringLiteral("contacts.dbf"));
    QFile file(dbf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto *page = open<TCMActConfig>(pages::cmActConfig());
    // Only the path is filled in. The user and password boxes keep what they were opened with, so
    // no question about the login may appear.
    page->setText(QStringLiteral("edActPath"), dbf);
    f->prompter().clear();
    next();
    EXPECT_TRUE(f->prompter().prompts().isEmpty());
    EXPECT_EQ(data().Settings().GetSetting(QStringLiteral("CMLINK.ACT"), QStringLiteral("CMDB_Path")), dbf);
}

// The Outlook folder page.
class OutlookFolders : public CMPagesTest {};

TEST_P(OutlookFolders, OneFolderIsTickedAtMostAndBackLeadsToTheChoice)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=OLK"));
    // Stored in lower case on purpose: it must still tick the entry spelled Public Folders.
    f->setGroup(QStringLiteral("CMLINK.TS"), QStringLiteral("DefaultDatabase=public folders"));
    // The names are separated by tabs, and the tab at the end must not produce a fourth, empty
    // entry.
    data().SetSession(QStringLiteral("CMLinkVerify_DatabaseList"), QStringLiteral("Contacts\tPublic Folders\tArchive\t"));
    // The pages are shown in this order to put the link choice behind the folder page, where Back
    // is expected to lead.
    host().ShowPage(pages::hub(), false);
    host().ShowPage(pages::cmLinkSelect(), true);
    host().ShowPage(pages::cmOutlookFolders(), false);
    auto *page = current<TCMOutlookFolders>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->items(QStringLiteral("lstFolders")), (QStringList{"Contacts", "Public Folders", "Archive"}));
    // The value is a list of ticks, one for each folder in the same order, so the second place
    // stands for Public Folders.
    EXPECT_EQ(page->value(QStringLiteral("lstFolders")).toList(), (QVariantList{false, true, false}));
    EXPECT_TRUE(host().nextButton().enabled);
    // Archive is ticked while Public Folders still is. The newly ticked one wins and the older
    // tick is cleared, giving false, false, true.
    page->setValue(QStringLiteral("lstFolders"), QVariantList{false, true, true});
    EXPECT_EQ(page->value(QStringLiteral("lstFolders")).toList(), (QVariantList{false, false, true}));
    // Clearing the last tick is allowed, but then there is no folder to save and Next is disabled.
    page->setValue(QStringLiteral("lstFolders"), QVariantList{false, false, false});
    EXPECT_FALSE(host().nextButton().enabled);
    page->setValue(QStringLiteral("lstFolders"), QVariantList{true, false, false});
    next();
    // The setting holds the folder's name as listed, not its position.
    EXPECT_EQ(data().Settings().GetSetting(QStringLiteral("CMLINK.TS"), QStringLiteral("DefaultDatabase")), QStringLiteral("Contacts"));
    // With the folder known, the second visit to the verification checks the link and no longer
    // collects folders.
    EXPECT_EQ(data().GetSession(QStringLiteral("CMLinkVerify_Mode")), QStringLiteral("CONFIGURELINK"));
    EXPECT_EQ(host().currentClassName(), pages::cmLinkVerify());

    // Shown again from the verification page, yet Back must reach the link choice and not return
    // to the verification.
    host().ShowPage(pages::cmOutlookFolders(), false);
    back();
    EXPECT_EQ(host().currentClassName(), pages::cmLinkSelect());
}

// The advanced preferences: what each page writes.
class AdvancedPrefs : public CMPagesTest {};

TEST_P(AdvancedPrefs, EachPageSavesItsKeys)
{
    struct Case {
        const char *code;
        QString page;
        const char *options;  // Options group before
        const char *link;     // the link's group before ("group|text")
        std::function<void(SettingsFormPage &)> edit;
        QList<std::tuple<QString, QString, QString>> expected; // group, key, value (null: absent)
    };
    // Builds one expected entry. A null value gives a null string for a key that should be absent;
    // Qt compares null and empty strings as equal, so an empty value passes as well.
    const auto key = [](const char *g, const char *k, const char *v) {
        return std::make_tuple(QString::fromLatin1(g), QString::fromLatin1(k), v ? QString::fromLatin1(v) : QString());
    };
    // Each case starts from its own stored groups, makes a few edits and lists what must be in the
    // database after Save. Ticks are stored as -1 and cleared boxes as 0. The company level goes
    // to the group of the link in use, CMLINK.BCM for BCM and CMLINK.ADN for ACTD2. Clearing the
    // relinking box under STD stores 0 and does not remove the key.
    const QList<Case> cases = {
        {"ACT", pages::cmActAdvanced(), "", "",
         [](SettingsFormPage &p) {
             // ACT_EXT_HEADER is not touched here but is still expected as 0: the page writes its
             // boxes whether or not they changed. The company key stays absent, because this link
             // does not use it.
             p.setChecked(QStringLiteral("cbUseActivity"), true);
             p.setChecked(QStringLiteral("cbResolutionNotes"), true);
             p.setChecked(QStringLiteral("cbAutoLookup"), true);
             p.setChecked(QStringLiteral("cbRelinking"), true);
         },
         {key("Options", "NewInqContAction", "-1"), key("Options", "ACT_EXT_HEADER", "0"), key("Options", "ACT_RES_NOTE", "-1"),
          key("Options", "USE_DDE", "-1"), key("Options", "AllowRelinking", "-1"), key("CMLINK.ADN", "UseAltCMLevel", nullptr)}},
        // ACT! 2007-2012: the hidden activity group is written back as it was.
        {"ACTD2", pages::cmActAdvanced(), "NewInqContAction=True\r\nACT_ORIG_PROB=1\r\nUSE_DDE=0", "CMLINK.ADN|CMDB_Path=x.pad",
         [](SettingsFormPage &p) {
             // The stored True and 1 both read as ticked and come back as -1, so saving brings the
             // older spellings into one form. CMDB_Path belongs to another page and has to
             // survive.
             p.setChecked(QStringLiteral("cbCompanyLevel"), true);
             p.setChecked(QStringLiteral("cbRequireCompanyLink"), true);
         },
         {key("Options", "NewInqContAction", "-1"), key("Options", "ACT_ORIG_PROB", "-1"), key("Options", "USE_DDE", "0"),
          key("CMLINK.ADN", "UseAltCMLevel", "-1"), key("CMLINK.ADN", "RequireAltLink", "-1"), key("CMLINK.ADN", "CMDB_Path", "x.pad")}},
        {"BCM", pages::cmActAdvanced(), "", "",
         [](SettingsFormPage &p) { p.setChecked(QStringLiteral("cbCompanyLevel"), true); },
         {key("CMLINK.BCM", "UseAltCMLevel", "-1"), key("CMLINK.BCM", "RequireAltLink", "0")}},
        // ACT! 2013: the company keys are neither read nor written.
        {"ACT2013", pages::cmActAdvanced(), "", "CMLINK.ADN|UseAltCMLevel=-1",
         [](SettingsFormPage &p) { p.setChecked(QStringLiteral("cbCompanyLevel"), false); },
         {key("CMLINK.ADN", "UseAltCMLevel", "-1"), key("CMLINK.ADN", "RequireAltLink", nullptr)}},
        {"GMS", pages::cmGoldmineAdvanced(), "GMNoteUserName=x", "CMLINK.GM|ACT_TIME=ACTUAL\r\nGoldDir=/gm",
         [](SettingsFormPage &p) {
             // The second entry of the activity group is stored as its index, replacing x with 1.
             // With the specific time selected, ACT_TIME changes from ACTUAL to the typed 14:30,
             // while GoldDir stays as it was.
             p.setChecked(QStringLiteral("cbUseActivity"), true);
             p.setValue(QStringLiteral("rzrgpActivityID"), 1);
             p.setValue(QStringLiteral("rgActivityTime"), 1);
             p.setText(QStringLiteral("edSpecificTime"), QStringLiteral("14:30"));
         },
         {key("Options", "GMNoteUserName", "1"), key("Options", "NewInqContAction", "-1"), key("CMLINK.GM", "ACT_TIME", "14:30"),
          key("CMLINK.GM", "GoldDir", "/gm")}},
        {"STD", pages::cmSAAdvanced(), "AllowRelinking=-1", "",
         [](SettingsFormPage &p) { p.setChecked(QStringLiteral("cbRelinking"), false); },
         {key("Options", "AllowRelinking", "0"), key("Options", "NewInqContAction", nullptr)}},
        {"OLK", pages::cmOutlookAdvanced(), "", "",
         [](SettingsFormPage &p) { p.setChecked(QStringLiteral("cbRelinking"), true); }, {key("Options", "AllowRelinking", "-1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=") + QString::fromLatin1(c.code));
        f->setGroup(QStringLiteral("Options"), QString::fromLatin1(c.options));
        // The groups are emptied between cases; a key saved by the previous one would otherwise be
        // found where this one expects none. The case's own group is filled in afterwards.
        for (const char *g : {"CMLINK.ADN", "CMLINK.BCM", "CMLINK.GM"})
            f->setGroup(QString::fromLatin1(g), QString());
        // Split at the first bar: CMLINK.ADN|CMDB_Path=x.pad gives the group CMLINK.ADN and the
        // text CMDB_Path=x.pad. Everything after that bar is kept, and an empty string means no
        // group to prepare.
        const QString link = QString::fromLatin1(c.link);
        if (!link.isEmpty())
            f->setGroup(link.section(QLatin1Char('|'), 0, 0), link.section(QLatin1Char('|'), 1));
        // Done after all the groups are written and before a page is opened, so the page starts
        // from this case's values.
        for (const char *g : {"CONTACTMGR", "Options", "CMLINK.ADN", "CMLINK.BCM", "CMLINK.GM"})
            data().Settings().ReloadGroup(QString::fromLatin1(g));
        // The menu is put behind the preferences page, because Save is expected to return to it.
        host().ShowPage(pages::hub(), false);
        host().ShowPage(pages::cmLinkMenu(), true);
        host().ShowPage(c.page, true);
        // The pages are of different classes, so the test works through their common base.
        auto *page = current<SettingsFormPage>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Save"));
        c.edit(*page);
        ASSERT_TRUE(host().nextButton().enabled);
        next();
        EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu());
        // Read from the database, so a value that reached only the settings in memory would fail
        // here.
        for (const auto &[group, k, value] : c.expected)
            EXPECT_EQ(stored(group, k), value) << group.toStdString() << "." << k.toStdString();
    }
}

TEST_P(AdvancedPrefs, TheActivityBoxesFollowTheirSwitchAndABadTimeCannotBeSaved)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=GMC"));
    f->setGroup(QStringLiteral("Options"), QStringLiteral("ACT_EXT_HEADER=-1"));
    // A stored time selects the specific-time choice, and the box shows it with two digits for the
    // hour: 9:05 becomes 09:05.
    f->setGroup(QStringLiteral("CMLINK.GM"), QStringLiteral("ACT_TIME=9:05"));
    auto *page = open(pages::cmGoldmineAdvanced());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->index(QStringLiteral("rgActivityTime")), 1);
    EXPECT_EQ(page->text(QStringLiteral("edSpecificTime")), QStringLiteral("09:05"));
    // Unticked: the details are disabled but keep their state.
    EXPECT_FALSE(page->isEnabled(QStringLiteral("cbExtendedHeader")));
    EXPECT_TRUE(page->checked(QStringLiteral("cbExtendedHeader")));
    page->setChecked(QStringLiteral("cbUseActivity"), true);
    EXPECT_TRUE(page->isEnabled(QStringLiteral("cbExtendedHeader")));
    // No such time exists, so the box is flagged and Next disabled, but only while the specific
    // time is the selected choice.
    page->setText(QStringLiteral("edSpecificTime"), QStringLiteral("25:99"));
    EXPECT_FALSE(host().nextButton().enabled);
    EXPECT_TRUE(page->isFlagged(QStringLiteral("edSpecificTime")));
    // With the actual time selected the text in the box no longer counts, and Next comes back
    // although 25:99 is still there.
    page->setValue(QStringLiteral("rgActivityTime"), 0);
    EXPECT_TRUE(host().nextButton().enabled);
    next();
    EXPECT_EQ(stored(QStringLiteral("CMLINK.GM"), QStringLiteral("ACT_TIME")), QStringLiteral("ACTUAL"));
    // Disabling the detail boxes or saving the page must not lose their ticks.
    EXPECT_EQ(stored(QStringLiteral("Options"), QStringLiteral("ACT_EXT_HEADER")), QStringLiteral("-1"));
}

TEST_P(AdvancedPrefs, AStoredTimeThatIsNoTimeIsReportedAndReadsAsActual)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=GMW"));
    f->setGroup(QStringLiteral("CMLINK.GM"), QStringLiteral("ACT_TIME=noon"));
    // Cleared before the page opens, since the message about the bad value comes while the page is
    // loading.
    f->prompter().clear();
    auto *page = open(pages::cmGoldmineAdvanced());
    ASSERT_NE(page, nullptr);
    // A value that cannot be read as a time falls back to the first choice, the actual time, and
    // the message quotes it so the user knows what was dropped.
    EXPECT_EQ(page->index(QStringLiteral("rgActivityTime")), 0);
    ASSERT_EQ(f->prompter().prompts().size(), 1);
    EXPECT_TRUE(f->prompter().prompts().first().text.contains(QStringLiteral("noon")));
}

// A TEST_P suite runs only when it is instantiated, so each fixture class needs its own entry
// here; together they run every parameterised test once on each engine.
INSTANTIATE_TEST_SUITE_P(Engines, LinkChoice, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
INSTANTIATE_TEST_SUITE_P(Engines, LinkMenu, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
INSTANTIATE_TEST_SUITE_P(Engines, ActPages, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
INSTANTIATE_TEST_SUITE_P(Engines, OutlookFolders, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
INSTANTIATE_TEST_SUITE_P(Engines, AdvancedPrefs, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
