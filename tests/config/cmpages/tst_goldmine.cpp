// The GoldMine pages on both engines: the dBase folders, GM.INI of the
// Corporate Edition, the login, and the double verification through the test
// link with the database choice in between, until the Save writes CMLINK.GM.

#include "cmpagestest.h"

#include <cmpages/cmpagenames.h>
#include <cmpages/goldminepages.h>
#include <cmpages/linkpages.h>
#include <cmpages/linkverify.h>
#include <ini/inifile.h>
#include <settings/kelvarosettings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace kv::config;
using kvtest::config::CMPagesTest;

namespace {

// Checks how database lines are normalised, then walks the GoldMine pages as a user would. Each
// page test stores the settings first, opens a page, fills its controls and presses Next, which
// checks the input and either stays or moves on. Answers to prompts are queued before the action
// that asks for them. The longest test passes the verification page twice, first to list the
// databases and then to check the chosen ones, and reads the saved settings at the end.
TEST(GoldmineDatabaseLines, ThreePieceValuesAreTrimmed)
{
    // The value is split at its colons and each of the three pieces is trimmed, while the name
    // before the equals sign stays.
    EXPECT_EQ(TCMGoldmineDBSelect::normalised(QStringLiteral("Main= MSSQL : GM : DBO ")), QStringLiteral("Main=MSSQL:GM:DBO"));
    // A drive path has one colon and so only two pieces; the line comes back unchanged, outer
    // blanks included.
    EXPECT_EQ(TCMGoldmineDBSelect::normalised(QStringLiteral("Main= c:\\gm ")), QStringLiteral("Main= c:\\gm "));
    EXPECT_EQ(TCMGoldmineDBSelect::normalised(QStringLiteral("NoValue")), QStringLiteral("NoValue"));
}

class GoldminePages : public CMPagesTest {
protected:
    // Creates the folder with any parents it lacks, so nested names such as GoldMine/GMBase work.
    // The returned path ends in a slash because callers append file names directly and compare it
    // with page texts that end the same way.
    QString folder(const QString &name)
    {
        const QString path = QDir(f->serverDir()).filePath(name);
        QDir().mkpath(path);
        return path + QLatin1Char('/');
    }
};

TEST_P(GoldminePages, TheDbaseFoldersMustExist)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=GMW"));
    auto *page = open(pages::cmGoldmineDbase());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(host().nextButton().enabled);
    // Picking gmw.exe fills all three: license beside it, CAL in its GMBase folder.
    const QString main = folder(QStringLiteral("GoldMine"));
    folder(QStringLiteral("GoldMine/GMBase"));
    for (const char *file : {"GoldMine/gmw.exe", "GoldMine/License.dbf", "GoldMine/GMBase/CAL.dbf"}) {
        QFile touch(QDir(f->serverDir()).filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    // Queued before the trigger, since the button asks for the file while it is being handled.
    f->prompter().answerText(main + QStringLiteral("gmw.exe"));
    page->trigger(QStringLiteral("rzbedMainDirButton"));
    // The control holds the folder of the license file, not the file name, so it equals the main
    // folder.
    EXPECT_EQ(page->text(QStringLiteral("rzbedGMLicenseFile")), main);
    EXPECT_EQ(page->text(QStringLiteral("rzbedCALFile")), main + QStringLiteral("GMBase/"));
    EXPECT_TRUE(host().nextButton().enabled);
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmGoldmineLogin());
    // GoldDir takes the folder with the CAL file, one level below the folder that goes to SysDir.
    // Swapping the two would still give existing folders, so both are compared.
    EXPECT_EQ(data().Settings().GetSetting(QStringLiteral("CMLINK.GM"), QStringLiteral("GoldDir")), main + QStringLiteral("GMBase/"));
    EXPECT_EQ(data().Settings().GetSetting(QStringLiteral("CMLINK.GM"), QStringLiteral("SysDir")), main);
}

TEST_P(GoldminePages, AGmIniWithoutGoldDirIsRefused)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=GMC"));
    const QString dir = folder(QStringLiteral("gmini"));
    // The file exists and has its GOLDMINE section, so the only thing lacking is the GoldDir key,
    // and the refusal can be tied to that.
    ASSERT_TRUE(kv::ini::IniFile(dir + QStringLiteral("GM.INI")).writeString(QStringLiteral("GOLDMINE"), QStringLiteral("Other"), QStringLiteral("1")));
    auto *page = open(pages::cmGoldmineCorp());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(host().nextButton().enabled);
    page->setText(QStringLiteral("edGMIniFilename"), dir);
    // An existing folder is enough to enable Next; what GM.INI contains is checked only when Next
    // is pressed.
    ASSERT_TRUE(host().nextButton().enabled);
    // Drops prompts raised so far, so that the count of one below covers this Next alone.
    f->prompter().clear();
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmGoldmineCorp());
    ASSERT_EQ(f->prompter().prompts().size(), 1);
    EXPECT_EQ(f->prompter().prompts().first().text, TCMGoldmineCorp::invalidIni());
    // A refused page must leave the setting empty, or a later page would work with a folder that
    // failed the check.
    EXPECT_EQ(data().Settings().GetSetting(QStringLiteral("CMLINK.GM"), QStringLiteral("GMIniDir")), QString());
}

TEST_P(GoldminePages, TheCorporateChainVerifiesTwiceAndSavesTheChosenDatabases)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD"));
    // Two earlier choices: Old is not among the databases the link will report and must vanish,
    // Archive is and must come back ticked.
    f->setGroup(QStringLiteral("CMLINK.GM"), QStringLiteral("SelectedDB1=Old*/data/old\r\nSelectedDB2=Archive*/data/archive\r\nDBCount=2"));
    link(QStringLiteral("KvGmLink"));
    QFile marker(QDir(f->serverDir()).filePath(QStringLiteral("KVGMLINK.DAT")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const QString dir = folder(QStringLiteral("gmini"));
    kv::ini::IniFile ini(dir + QStringLiteral("GM.INI"));
    ASSERT_TRUE(ini.writeString(QStringLiteral("GOLDMINE"), QStringLiteral("GoldDir"), QStringLiteral("MSSQL:GoldMine:dbo")));

    auto *choice = open<TCMLinkSelect>(pages::cmLinkSelect());
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(choice->shownCodes().contains(QStringLiteral("GMC")));
    // The dBase and SQL links need the BDE, which this machine does not have.
    EXPECT_FALSE(choice->shownCodes().contains(QStringLiteral("GMS")));
    choice->choose(QStringLiteral("GMC"));
    next();
    ASSERT_EQ(host().currentClassName(), pages::cmGoldmineCorp());
    current()->setText(QStringLiteral("edGMIniFilename"), dir);
    current()->setText(QStringLiteral("rzedtSQLUserName"), QStringLiteral("sa"));
    next();
    ASSERT_EQ(host().currentClassName(), pages::cmGoldmineLogin()) << f->prompter().texts().join(u'|').toStdString();
    current()->setText(QStringLiteral("edGMUserId"), QStringLiteral("gmadmin"));
    current()->setText(QStringLiteral("edGmPassword"), QStringLiteral("secret"));
    // Leaving the login page raises a question. Answering No keeps the login in the running data
    // and out of the USERS row, as the last two checks show.
    f->prompter().answer(kv::prompt::Answer::No);
    next();
    ASSERT_EQ(host().currentClassName(), pages::cmLinkVerify());
    // The session value tells the verification page that this pass is only to fetch the list of
    // databases. It is empty again once the choice page shows, so the second pass is a full
    // verification.
    EXPECT_EQ(data().GetSession(QStringLiteral("CMLinkVerify_Mode")), QStringLiteral("DATABASELIST"));
    // The run does not start inside next() but from the event loop; without this call the host
    // would still show the verification page.
    QCoreApplication::processEvents();
    // The run moved on to the database choice by itself.
    auto *databases = current<TCMGoldmineDBSelect>();
    ASSERT_NE(databases, nullptr) << host().currentClassName().toStdString();
    EXPECT_EQ(data().GetSession(QStringLiteral("CMLinkVerify_Mode")), QString());
    EXPECT_EQ(databases->items(QStringLiteral("RzCheckList1")), (QStringList{"Main", "Archive"}));
    // Ticks follow the order of the items and come from the stored selection: Main was not stored,
    // Archive was, hence false and true.
    EXPECT_EQ(databases->value(QStringLiteral("RzCheckList1")).toList(), (QVariantList{false, true}));
    EXPECT_EQ(databases->defaultChoices(), QStringList{"Archive"});
    // The default box lists ticked databases only, so its index counts within that shorter list: 0
    // is Archive here, not Main.
    EXPECT_EQ(databases->index(QStringLiteral("RzComboBox1")), 0);
    databases->setValue(QStringLiteral("RzCheckList1"), QVariantList{true, true});
    EXPECT_EQ(databases->defaultChoices(), (QStringList{"Main", "Archive"}));
    // Ticking Main puts it ahead of Archive. The default stays with the database and not the
    // position, so its index moves from 0 to 1.
    EXPECT_EQ(databases->index(QStringLiteral("RzComboBox1")), 1);
    // Unticking the default leaves no default until another is chosen.
    databases->setValue(QStringLiteral("RzCheckList1"), QVariantList{true, false});
    EXPECT_EQ(databases->defaultChoices(), QStringList{"Main"});
    EXPECT_EQ(databases->index(QStringLiteral("RzComboBox1")), 0);
    databases->setValue(QStringLiteral("RzCheckList1"), QVariantList{true, true});
    // With both ticked again, index 0 is Main; this explicit choice is what DefaultDatabase is
    // compared with after the save.
    databases->setValue(QStringLiteral("RzComboBox1"), 0);
    EXPECT_EQ(host().nextButton().caption, QStringLiteral("&Verify"));
    next();
    ASSERT_EQ(host().currentClassName(), pages::cmLinkVerify());
    QCoreApplication::processEvents();
    // This time the page stays after its run, so the result and the log can be read before Next
    // leaves it.
    auto *verify = current<TCMLinkVerify>();
    ASSERT_TRUE(verify->succeeded()) << verify->logText().toStdString();
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmLinkMenu());
    // The group began with STD, so GMC shows that the save replaced the link itself and not just
    // its details.
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager")), QStringLiteral("GMC"));
    EXPECT_EQ(stored(QStringLiteral("CONTACTMGR"), QStringLiteral("Version")), QStringLiteral("CorpEdtn"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.GM"), QStringLiteral("GoldDir")), QStringLiteral("MSSQL:GoldMine:dbo"));
    // SysDir and GMIniDir both take the folder that holds GM.INI, whereas GoldDir takes the value
    // read from inside the file.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.GM"), QStringLiteral("SysDir")), dir);
    EXPECT_EQ(stored(QStringLiteral("CMLINK.GM"), QStringLiteral("GMIniDir")), dir);
    EXPECT_EQ(stored(QStringLiteral("CMLINK.GM"), QStringLiteral("GM_SQLNAME")), QStringLiteral("sa"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.GM"), QStringLiteral("DBCount")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.GM"), QStringLiteral("SelectedDB1")), QStringLiteral("Main*/data/main"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.GM"), QStringLiteral("SelectedDB2")), QStringLiteral("Archive*/data/archive"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.GM"), QStringLiteral("DefaultDatabase")), QStringLiteral("/data/main"));
    // The login was used for this run only.
    EXPECT_EQ(data().CMUser(), QStringLiteral("gmadmin"));
    EXPECT_NE(f->scalar(QStringLiteral("SELECT OP_CM_USERID FROM USERS WHERE OPERID = 'ADMIN'")).toString(), QStringLiteral("gmadmin"));
}

INSTANTIATE_TEST_SUITE_P(Engines, GoldminePages, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
