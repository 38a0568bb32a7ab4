// The about box's rules and the technical support report: every secret of
// the settings and the data link is masked, whatever its name or form, and
// the report reaches the mail client only when the link tells who it is.

#include "startfixture.h"

#include <client/shell/start/techsupport.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <launcher/recordinglauncher.h>
#include <secrets/secretbox.h>
#include <tables/kelvarodm.h>

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kv::client;
namespace mask = kv::client::secretmask;

namespace kvtest {
namespace {

// Every row goes through maskSettingsText on its own, so no result can lean on a neighbouring
// line. Rows with a telling name or a telling value must be masked; the rest must come back
// unchanged.
TEST(SecretMask, SettingsLinesAreMaskedByNameOrForm)
{
    // The output is compared whole, so the name and the equals sign have to survive. The mask is
    // eight asterisks whatever the secret's length: "x" and "hunter2" look the same afterwards.
    struct Case {
        const char *line;
        const char *shown;
    };
    // The unchanged rows guard against masking too much. The braced class id, for example, must
    // not be taken for a sealed value, which also starts with a brace.
    const Case cases[] = {
        {"SMTPPassword=hunter2", "SMTPPassword=********"},
        {"POP3PASS=hunter2", "POP3PASS=********"},
        {"Pwd=x", "Pwd=********"},
        {"ApiKey=abc", "ApiKey=********"},
        {"AccessToken=abc", "AccessToken=********"},
        {"ClientSecret=abc", "ClientSecret=********"},
        {"Relay={KVSB1}AAAAbbbbCCCC", "Relay=********"},            // sealed, whatever the name
        {"Hash=$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA", "Hash=********"},
        {"Upload=AKIAIOSFODNN7EXAMPLE12345678", "Upload=********"}, // a key by its form
        {"Auth=Bearer abc.def", "Auth=********"},
        {"SENDMETHOD=POSTOFFICE", "SENDMETHOD=POSTOFFICE"},
        {"OUTBOX=\\\\server\\kelvaro\\PostOfficeBoxes\\Out\\", "OUTBOX=\\\\server\\kelvaro\\PostOfficeBoxes\\Out\\"},
        {"Class={2541C679-FF47-4E0D-B92E-E66EC40E1EDA}", "Class={2541C679-FF47-4E0D-B92E-E66EC40E1EDA}"},
        {"Greeting=Thank you for contacting support", "Greeting=Thank you for contacting support"},
        {"Password=", "Password="}, // nothing to hide
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(mask::maskSettingsText(QString::fromUtf8(c.line)), QString::fromUtf8(c.shown));
    }
    // Line ends come out uniform: the bare \n after SmtpPassword=x returns as \r\n. The mixed-case
    // name is still recognised, and the lines on either side keep their values.
    EXPECT_EQ(mask::maskSettingsText(QStringLiteral("A=1\r\nSmtpPassword=x\nB=2")), QStringLiteral("A=1\r\nSmtpPassword=********\r\nB=2"));
}

TEST(SecretMask, JsonSettingsAreMaskedInsideAndStayJson)
{
    // The two raw literals join into one JSON text without a line break. The first account has its
    // secret at the top level, the second has it one object deeper, so the masking has to descend
    // through the array and the nested object.
    const QString text = QStringLiteral(
        R"({"accounts":[{"host":"smtp.example.org","user":"desk","password":"hunter2","port":587},)"
        R"({"host":"relay","oauth":{"refresh_token":"r1","scope":"mail"}}]})");
    const QString masked = mask::maskSettingsText(text);
    EXPECT_FALSE(masked.contains(QStringLiteral("hunter2")));
    // The quotes tie the search to the whole value, so a chance "r1" inside another word would not
    // count.
    EXPECT_FALSE(masked.contains(QStringLiteral("\"r1\"")));
    EXPECT_TRUE(masked.contains(QStringLiteral("smtp.example.org")));
    EXPECT_TRUE(masked.contains(QStringLiteral("\"scope\":\"********\""))); // under an auth object: all of it
    // The port must remain an unquoted number, so masking may not turn harmless values into
    // strings.
    EXPECT_TRUE(masked.contains(QStringLiteral("\"port\":587")));
}

TEST(SecretMask, TheDataLinkLosesItsPassword)
{
    kv::db::DataLink link;
    link.providerName = QStringLiteral("PostgreSQL");
    link.provider = kv::db::Provider::PostgreSQL;
    link.host = QStringLiteral("db.example.org");
    link.database = QStringLiteral("kelvaro");
    link.user = QStringLiteral("desk");
    // The semicolon is also the usual separator in connection strings. The check below looks for
    // the part before it, so it does not depend on how the value would be quoted.
    link.password = QStringLiteral("s3cret;pass");
    // A second secret sits among the free properties, where clearing link.password alone would
    // leave it in the string.
    link.properties.insert(QStringLiteral("Jet OLEDB:Database Password"), QStringLiteral("other"));
    const QString shown = mask::connectionStringWithoutSecrets(link);
    EXPECT_FALSE(shown.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(shown.contains(QStringLiteral("other")));
    // Host and user have to stay readable; an empty result would pass the two checks above but
    // fail here.
    EXPECT_TRUE(shown.contains(QStringLiteral("db.example.org")));
    EXPECT_TRUE(shown.contains(QStringLiteral("desk")));
}

class ReportTest : public StartTest {
protected:
    void SetUp() override
    {
        StartTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the lines below would go on with a fixture that was never completed.
        if (IsSkipped() || HasFatalFailure())
            return;
        const int id = addOperator(Operator{QStringLiteral("AGNES"), QStringLiteral("pw"), {}, true});
        user = kv::data::Supports<kv::data::IUSERS>(kv::data::TUSERSDM::Create(db)->Load(id));
        auto sealed = kv::secrets::protectSecret(folder.path(), QStringLiteral("relay-pass"));
        // The result may hold an error instead of a value, so this has to come before *sealed is
        // read.
        ASSERT_TRUE(sealed.ok()) << sealed.error().toStdString();
        // One group holds a plain line, a secret known by its name and a sealed value. The report
        // test expects the first untouched and the other two masked.
        putSettingsGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE\r\nSMTPPassword=hunter2\r\nRelayAuth=") + *sealed);
        putSettingsGroup(QStringLiteral("VENDOR"), QStringLiteral("SupportEmail=help@vendor.example"));
    }
    // The context holds plain pointers to the links, launcher and prompter, so these must outlive
    // the controller; the tests therefore declare links first. The callbacks read user and problem
    // when they are called, so a test can change them after building the controller.
    AboutContext context(ICMLinks *links)
    {
        AboutContext c;
        c.connection = mainData->Connection();
        c.settings = &mainData->Settings();
        c.cmLinks = links;
        c.launcher = &launcher;
        c.prompter = &prompter;
        c.currentUser = [this] { return user; };
        c.programVersion = QStringLiteral("5.0.0.17");
        c.askProblem = [this] { return problem; };
        // Fixed values make the report the same on every machine. The physical memory is 8 x 2^30
        // bytes, more than 32 bits can hold: cut to 32 bits it would be 0, and the report test
        // would notice.
        c.workstation = [] {
            WorkstationInfo w;
            w.operatingSystem = QStringLiteral("Test OS");
            w.physicalRam = 8589934592ULL;
            w.logicalRam = 10737418240ULL;
            w.computerName = QStringLiteral("DESK-7");
            w.computerUser = QStringLiteral("agnes");
            w.biosName = QStringLiteral("1.2");
            w.biosCopyright = QStringLiteral("Board Maker");
            w.biosDate = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
            return w;
        };
        c.clock = [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 30)); };
        return c;
    }
    kv::launch::RecordingLauncher launcher;
    std::shared_ptr<kv::data::IUSERS> user;
    // The answer to askProblem: a value is the text entered, an empty optional means the question
    // was cancelled.
    std::optional<QString> problem = QStringLiteral("The queue does not refresh.");
};

// A link object without module information.
class SilentLink : public TStandAloneCMLinks {
public:
    // The rest is inherited from the stand-alone link, so this one answer accounts for the "N/A"
    // label and the refusal to submit.
    std::optional<ModuleInfo> LinkModuleInfo() const override { return std::nullopt; }
};

TEST_P(ReportTest, TheReportCarriesTheConfigurationButNoSecret)
{
    TStandAloneCMLinks links;
    AboutController about(context(&links));
    EXPECT_EQ(about.versionLabel(), QStringLiteral("Version 5.0.0.17"));
    EXPECT_EQ(about.linkLabel(), QStringLiteral("Connecting To:  Kelvaro Stand Alone Contact Manager  Version 5.0"));
    // The problem text is passed in directly, so askProblem and the fixture's problem play no part
    // here.
    const QStringList lines = about.report(QStringLiteral("It broke."));
    const QString text = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("Problem Description"), QStringLiteral("======================"),
                                            QStringLiteral("It broke.")}));
    // On a string list, contains compares whole entries, so the padding after the colon counts
    // too.
    EXPECT_TRUE(lines.contains(QStringLiteral("Current User:     AGNES")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Kelvaro Version: Version 5.0.0.17")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Contact Manager Link: KvStandAloneLink")));
    EXPECT_TRUE(lines.contains(QStringLiteral("BIOS Date:        05-Jan-24 00:00:00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total phyRAM:     8589934592")));
    // The group keeps its own \r\n breaks inside the report, while the join above puts \n between
    // entries.
    EXPECT_TRUE(text.contains(QStringLiteral("*  POSTOFFICE - SENDMETHOD=POSTOFFICE\r\nSMTPPassword=********\r\nRelayAuth=********")));
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(text.contains(kv::secrets::SecretBox::marker()));
    EXPECT_TRUE(lines.constLast().startsWith(QStringLiteral("Report Created ")));
}

TEST_P(ReportTest, SubmittingHandsTheReportToTheMailClient)
{
    TStandAloneCMLinks links;
    AboutController about(context(&links));
    ASSERT_TRUE(about.submitTechnicalSupport()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    // Stops the test before at(0) could reach into an empty list.
    ASSERT_EQ(launcher.records().size(), 1);
    const QUrl url(launcher.records().at(0).target);
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("help@vendor.example"));
    const QUrlQuery query(url);
    // Full decoding turns the escaped line breaks back into \r\n, which the next check needs.
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.startsWith(QStringLiteral("Problem Description\r\n")));
    EXPECT_TRUE(body.contains(QStringLiteral("The queue does not refresh.")));
    EXPECT_FALSE(body.contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded).contains(QStringLiteral("5.0.0.17")));

    // Cancelled: nothing is sent.
    problem.reset();
    // The same controller asks again and now gets no text. The count stays at 1, the record of the
    // first submission.
    EXPECT_FALSE(about.submitTechnicalSupport());
    EXPECT_EQ(launcher.records().size(), 1);
}

TEST_P(ReportTest, ALinkWithoutModuleInformationSendsNothing)
{
    SilentLink links;
    AboutController about(context(&links));
    EXPECT_EQ(about.linkLabel(), QStringLiteral("Connecting To:  N/A"));
    EXPECT_FALSE(about.submitTechnicalSupport());
    EXPECT_TRUE(launcher.records().isEmpty());
    // Comparing the whole list also proves that this is the only message shown.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("CMLinkInfo does not support IOrvModuleInfo")});
}

TEST_P(ReportTest, VendorMailsAreComposedForTheMailClient)
{
    TStandAloneCMLinks links;
    AboutController about(context(&links));
    // The order of these calls decides the records read below: support is at 0, sales at 1.
    ASSERT_TRUE(about.mailSupport());
    ASSERT_TRUE(about.mailSales());
    const QUrlQuery support(QUrl(launcher.records().at(0).target));
    EXPECT_EQ(support.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Support Inquiry"));
    EXPECT_EQ(support.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), QStringLiteral("Contact Name: \r\n\r\nSupport Issue:"));
    const QUrl sales(launcher.records().at(1).target);
    // The VENDOR group written in SetUp names only a support address, so the sales address does
    // not come from there.
    EXPECT_EQ(sales.path(), QStringLiteral("sales@orvanel.example"));
    EXPECT_EQ(QUrlQuery(sales).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Sales Inquiry"));
}

// Supplies the parameters for the TEST_P cases, whose bodies would not run without it. The
// SecretMask tests are plain TESTs and do not depend on it.
KV_DB_INSTANTIATE(ReportTest);

} // namespace
} // namespace kvtest
