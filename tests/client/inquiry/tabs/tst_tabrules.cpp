// The rules of the inquiry window's own tab pages that need no database: the
// launch items' markers, the custom tab's layout and checks, the field
// views' checks and the task flag rules, each as a table of cases.

#include <tabs/customtab.h>
#include <tabs/systemview.h>
#include <tabs/taskdetails.h>
#include <window/launchparams.h>

#include <core/exception.h>
#include <core/formatsettings.h>
#include <launcher/recordinglauncher.h>

#include <QDomDocument>

#include <gtest/gtest.h>

using namespace kv::inquiry;

namespace {

// Checks the rules of the tab pages by passing text in and comparing the values or messages that
// come back. The launch tests share the lookups built here: the inquiry column lookup ignores case
// and throws for a name it does not know, while the contact lookup matches case and answers an
// empty string. Where an item would be started, a RecordingLauncher keeps a record of the request
// for the test to read. The later tests parse tab XML, run the validators with US formats and a
// given time, and check the task flag bits.
LaunchValues demoValues()
{
    LaunchValues values;
    values.inquiryColumn = [](const QString &column) -> QString {
        if (column.compare(QLatin1String("INQNO"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("1-0042");
        if (column.compare(QLatin1String("DESCR"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Printer \\h jam"); // a value holding a marker
        // The throw does not escape the expansion: the test with \hNOSUCH finds this text in the
        // error of a failed result.
        throw kv::Exception(QStringLiteral("Unsupported field %1").arg(column));
    };
    values.contactField = [](const QString &field) -> QString {
        if (field == QLatin1String("COMPANY"))
            return QStringLiteral("Acme Ltd");
        if (field == QLatin1String("PHONE"))
            return QStringLiteral("555-0100");
        // An unknown contact field is no error, unlike an unknown inquiry column: "\cmUNKNOWN end"
        // expands to " end".
        return QString();
    };
    return values;
}

TEST(LaunchParams, MarkersExpandAsTheStoredTextSaysAndValuesAreNotScannedAgain)
{
    // In the stored text \h leads to the inquiry lookup and \cm to the contact lookup; the doubled
    // backslashes are C++ escapes. A marker needs no blank before it, so "x\hINQNO" gives
    // "x1-0042". The \hDESCR row guards against a second pass over the result: its value holds "\h
    // jam", which has to come out as it went in.
    const struct {
        const char *params;
        const char *expanded;
    } cases[] = {
        {"\\hINQNO \\cmCOMPANY", "1-0042 Acme Ltd"},
        {"\\hINQNO \\cmPHONE", "1-0042 555-0100"},
        {"/n \\hINQNO", "/n 1-0042"},
        {"x\\hINQNO", "x1-0042"},
        {"no markers at all", "no markers at all"},
        {"", ""},
        {"\\hINQNO \\hINQNO", "1-0042 1-0042"},
        {"\\hDESCR \\hINQNO", "Printer \\h jam 1-0042"},
        {"\\cmUNKNOWN end", " end"},
    };
    for (const auto &c : cases) {
        auto expanded = ExpandLaunchParams(QString::fromUtf8(c.params), demoValues());
        ASSERT_TRUE(expanded.ok()) << c.params << ": " << expanded.error().toStdString();
        EXPECT_EQ(expanded->toStdString(), c.expanded) << c.params;
    }
}

TEST(LaunchParams, AnUnknownColumnIsAnErrorAndNothingIsStarted)
{
    kv::launch::RecordingLauncher launcher;
    auto expanded = ExpandLaunchParams(QStringLiteral("\\hNOSUCH"), demoValues());
    ASSERT_FALSE(expanded.ok());
    EXPECT_TRUE(expanded.error().contains(QLatin1String("Unsupported field NOSUCH")));
    // The parameters are expanded before the launcher is called, so a marker that fails leaves no
    // record behind. The lookup's own message follows the fixed first line of the error.
    auto started = StartLaunchItem(launcher, QStringLiteral("/bin/echo"), QStringLiteral("\\hNOSUCH"), demoValues());
    ASSERT_FALSE(started.ok());
    EXPECT_TRUE(started.error().startsWith(QLatin1String("Unable to parse the launchpad parameters.\r\n")));
    EXPECT_TRUE(launcher.records().isEmpty());
}

TEST(LaunchParams, ValuesStayOneArgumentEachAndNoShellIsInvolved)
{
    LaunchValues values = demoValues();
    // Whatever field is asked for, the answer holds blanks, a semicolon and both kinds of quotes.
    // Splitting the text after the values were put in would tear it into several arguments.
    values.contactField = [](const QString &) { return QStringLiteral("O'Brien; rm -rf / \"x\""); };
    // Three pieces in the stored text give three arguments after --ticket is counted with them as
    // the fourth: the double quotes group "--who=\cmNAME" and are dropped, while the quotes inside
    // the contact's value stay. So the stored text decides where arguments end, not the values.
    auto arguments = ExpandLaunchArguments(QStringLiteral("--ticket \\hINQNO \"--who=\\cmNAME\" \\cmNAME"), values);
    ASSERT_TRUE(arguments.ok()) << arguments.error().toStdString();
    EXPECT_EQ(*arguments, (QStringList{QStringLiteral("--ticket"), QStringLiteral("1-0042"),
                                       QStringLiteral("--who=O'Brien; rm -rf / \"x\""), QStringLiteral("O'Brien; rm -rf / \"x\"")}));
    kv::launch::RecordingLauncher launcher;
    ASSERT_TRUE(StartLaunchItem(launcher, QStringLiteral("/bin/echo"), QStringLiteral("\\hINQNO \\cmNAME"), values).ok());
    // The size is asserted first because the lines below index into the records.
    ASSERT_EQ(launcher.records().size(), 1);
    EXPECT_EQ(launcher.records()[0].kind, kv::launch::LaunchRecord::Kind::Program);
    EXPECT_EQ(launcher.records()[0].arguments.size(), 2);
    EXPECT_EQ(launcher.records()[0].arguments[1], QStringLiteral("O'Brien; rm -rf / \"x\""));
    // A web address opens in the browser; another file with the desktop's handler.
    ASSERT_TRUE(StartLaunchItem(launcher, QStringLiteral("https://support.example/\\hINQNO"), QString(), values).ok());
    EXPECT_EQ(launcher.records().last().kind, kv::launch::LaunchRecord::Kind::Url);
    // The file does not exist, yet the request is recorded as a document: the kind is settled
    // without the file having to be there.
    ASSERT_TRUE(StartLaunchItem(launcher, QStringLiteral("/nonexistent/manual.pdf"), QString(), values).ok());
    EXPECT_EQ(launcher.records().last().kind, kv::launch::LaunchRecord::Kind::Document);
    // Makes the next start fail with the given reason, which StartLaunchItem returns after its own
    // first line and a line break.
    launcher.failNext(QStringLiteral("no such program"));
    auto failed = StartLaunchItem(launcher, QStringLiteral("/bin/echo"), QString(), values);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("Unable to execute the launchpad item\r\nno such program"));
}

// Parses the XML and returns its root. The static document is shared by the calls, and setContent
// replaces what it held, so use an element before asking for the next one. The check is an EXPECT
// because gtest's ASSERT macros need a function that returns void.
QDomElement tabElement(const QString &xml)
{
    static QDomDocument doc; // the elements live as long as the test
    EXPECT_TRUE(bool(doc.setContent(xml))) << xml.toStdString();
    return doc.documentElement();
}

TEST(CustomTabLayout, ControlsInDocumentOrderWithTheirPlaceAndSource)
{
    // Seven child elements go in and six controls come out, as the unknown tag is skipped without
    // an error. The mixed case in the attributes is deliberate input for the checks below.
    const QDomElement tab = tabElement(QStringLiteral(
        "<tab name='custom_260101120000' type='custom' caption='Site'>"
        "<label caption='Serial' top='12' left='8' height='20' width='80'/>"
        "<edit fieldname='inquiry.USERFLD_TEXT01' canedit='-1' validator='Integer' top='12' left='100' height='21' width='120'/>"
        "<memo fieldname='UserInqFields.UserMemo' canedit='0' top='40' left='8' height='x' width='200'/>"
        "<picklist fieldname='CONTACTS.STATE' listname='INQUIRY.STATUS' top='1' left='2' height='3' width='4'/>"
        "<button caption='Notes' type='AddNote' notepad='userinqfields.UserMemo' top='5' left='6'/>"
        "<button caption='Map' type='launch' filename='/usr/bin/xdg-open' params='\\cmCITY' top='1' left='1' height='1' width='1'/>"
        "<unknown caption='skipped'/>"
        "</tab>"));
    const auto controls = ParseCustomTab(tab);
    ASSERT_EQ(controls.size(), 6u);
    EXPECT_EQ(controls[0].kind, CustomKind::Label);
    EXPECT_EQ(controls[0].caption, QStringLiteral("Serial"));
    // QRect takes left, top, width, height while the XML names top first: top 12 and left 8 become
    // QRect(8, 12, 80, 20).
    EXPECT_EQ(controls[0].geometry, QRect(8, 12, 80, 20));
    EXPECT_FALSE(controls[0].positionError);
    EXPECT_EQ(controls[1].kind, CustomKind::Edit);
    // A known prefix is split off at the dot and lowered in case, so "UserInqFields.UserMemo" has
    // the source "userinqfields"; the field name keeps its spelling. CONTACTS is not such a
    // prefix, and there the whole name stays in the field.
    EXPECT_EQ(controls[1].source, QStringLiteral("inquiry"));
    EXPECT_EQ(controls[1].field, QStringLiteral("USERFLD_TEXT01"));
    EXPECT_EQ(controls[1].validator, QStringLiteral("integer"));
    // A canedit of -1 means yes and 0 means no; the next test shows that a missing attribute also
    // means no.
    EXPECT_TRUE(controls[1].canEdit);
    EXPECT_EQ(controls[2].kind, CustomKind::Memo);
    EXPECT_EQ(controls[2].source, QStringLiteral("userinqfields"));
    EXPECT_FALSE(controls[2].canEdit);
    EXPECT_EQ(controls[2].geometry, QRect(8, 40, 200, 21)); // a height that is no number keeps its default
    EXPECT_EQ(controls[3].kind, CustomKind::PickList);
    EXPECT_EQ(controls[3].source, QString()); // a contact-manager field
    EXPECT_EQ(controls[3].field, QStringLiteral("CONTACTS.STATE"));
    EXPECT_EQ(controls[3].listName, QStringLiteral("INQUIRY.STATUS"));
    EXPECT_EQ(controls[4].buttonType, QStringLiteral("addnote"));
    EXPECT_TRUE(controls[4].positionError); // height and width missing: placing stops
    // The given left 6 and top 5 are kept, and the missing width and height fall back to 100 and
    // 21.
    EXPECT_EQ(controls[4].geometry, QRect(6, 5, 100, 21));
    EXPECT_EQ(controls[5].buttonType, QStringLiteral("launch"));
    EXPECT_EQ(controls[5].params, QStringLiteral("\\cmCITY"));
}

TEST(CustomTabLayout, HostileLayoutsBuildNothingDangerous)
{
    // Attributes missing altogether, nested elements and text nodes.
    const auto controls = ParseCustomTab(tabElement(QStringLiteral("<tab type='custom'>text<edit/><memo><edit/></memo>"
                                                                   "<button/><picklist fieldname='.'/></tab>")));
    // The edit nested in the memo is not counted: the four controls are the direct children, and
    // the loose text is passed over.
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_TRUE(controls[0].positionError);
    EXPECT_FALSE(controls[0].canEdit);
    EXPECT_EQ(controls[2].buttonType, QString()); // no type: a launch button without a file
    EXPECT_EQ(controls[3].field, QStringLiteral("."));
}

TEST(CustomTabChecks, EachValidatorAsTheTableSays)
{
    const kv::FormatSettings fs = kv::FormatSettings::us();
    // The current time is passed in, so the results do not depend on the day the test runs.
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 0));
    // An empty message means the text is accepted. Blank text passes for date, time and yesno but
    // fails for integer, float and boolean. 12/30/1899 and 0:00 are both the value 0 in
    // TDateTime's count, and both are refused although they are well formed. 24/24/2026 fails
    // because US order puts the month first.
    const struct {
        const char *validator, *text, *message;
    } cases[] = {
        {"", "anything", ""},
        {"string", "", ""},
        {"date", "", ""},
        {"date", "  ", ""},
        {"date", "12/24/2026", ""},
        {"date", "24/24/2026", "Invalid Date"},
        {"date", "12/30/1899", "Invalid Date"},
        {"datetime", "12/24/2026 10:30", ""},
        {"datetime", "soon", "Invalid Date/Time"},
        {"time", "10:30", ""},
        {"time", "0:00", "Invalid Time"},
        {"time", "", ""},
        {"integer", "42", ""},
        {"integer", "-7", ""},
        {"integer", "", "Invalid Integer Value"},
        {"integer", "4.2", "Invalid Integer Value"},
        {"float", "4.25", ""},
        {"float", "", "Invalid Floating Point Value"},
        {"float", "four", "Invalid Floating Point Value"},
        {"yesno", "Yes", ""},
        {"yesno", "no", ""},
        {"yesno", "", ""},
        {"yesno", "maybe", "Invalid Yes/No Field"},
        {"boolean", "True", ""},
        {"boolean", "-1", ""},
        {"boolean", "", "Invalid True/False Field"},
        {"boolean", "perhaps", "Invalid True/False Field"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CustomValidationMessage(QLatin1String(c.validator), QString::fromUtf8(c.text), fs, now).toStdString(), c.message)
            << c.validator << " '" << c.text << "'";
}

TEST(CustomTabChecks, LoadedValuesShowAsTheirValidatorSays)
{
    // Loading is more lenient than checking: "maybe" shows as No and "x" as False, where the
    // checks above refuse such words. Text under string or no validator comes back unchanged,
    // outer blanks included.
    const struct {
        const char *validator, *text, *shown;
    } cases[] = {{"yesno", "1", "Yes"},  {"yesno", "Y", "Yes"},     {"yesno", "true", "Yes"},   {"yesno", "yes", "Yes"},
                 {"yesno", "0", "No"},   {"yesno", "", "No"},       {"yesno", "maybe", "No"},   {"boolean", "-1", "True"},
                 {"boolean", "0", "False"}, {"boolean", "x", "False"}, {"string", "as is", "as is"}, {"", " kept ", " kept "}};
    for (const auto &c : cases)
        EXPECT_EQ(CustomDisplayText(QLatin1String(c.validator), QString::fromUtf8(c.text)).toStdString(), c.shown)
            << c.validator << " '" << c.text << "'";
}

TEST(SystemViewChecks, EachValidatorNamesTheFieldByItsCaption)
{
    const kv::FormatSettings fs = kv::FormatSettings::us();
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 0));
    // These validators differ from the custom tab's: their names are in capitals, a blank INTEGER
    // or BOOLEAN passes, and the message carries the caption. DECIMALS takes a point but no comma,
    // so "1,5" is refused.
    const struct {
        const char *validator, *text, *message;
    } cases[] = {
        {"DATE", "", ""},
        {"DATE", "12/24/2026", ""},
        {"DATE", "someday", "The field \"Serial\" is not a valid date."},
        {"DATETIME", "12/24/2026 9:00", ""},
        {"DATETIME", "x", "The field \"Serial\" is not a valid date and time."},
        {"INTEGER", "", ""},
        {"INTEGER", "1-2", ""}, // the characters only, not their order
        {"INTEGER", "12a", "The field \"Serial\" is not a valid integer."},
        {"DECIMALS", "-1.5", ""},
        {"DECIMALS", "1,5", "The field \"Serial\" is not a valid decimal number."},
        {"STRING", "anything", ""},
        {"YESNO", "", ""},
        {"YESNO", "no", ""},
        {"YESNO", "yes please", "The field \"Serial\" does not contain \"Yes\" or \"No\" and is not blank."},
        {"BOOLEAN", "", ""},
        {"BOOLEAN", "FALSE", ""},
        {"BOOLEAN", "yes", "The field \"Serial\" does not contain \"True\" or \"False\" and is not blank."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SystemViewValidationMessage(QLatin1String(c.validator), QStringLiteral("Serial"), QString::fromUtf8(c.text), fs, now)
                      .toStdString(),
                  c.message)
            << c.validator << " '" << c.text << "'";
}

TEST(TaskRules, BitFifteenTellsWhetherTheOwnerIsTheUserWhoLastActed)
{
    // Bit fifteen (0x8000) is set when owner and user differ and cleared when they match, with
    // case ignored. Other bits pass through: 0x2000 with owner SUPPORT becomes 0xA000, and 0xA000
    // with owner tbaker goes back to 0x2000. An empty owner counts as a different one.
    const struct {
        int sysflag;
        const char *owner, *user;
        int result;
    } cases[] = {
        {0, "LCHEN", "TBAKER", 0x8000},      {0x8000, "TBAKER", "TBAKER", 0},   {0x8000 | 0x2000, "tbaker", "TBAKER", 0x2000},
        {0x2000, "SUPPORT", "TBAKER", 0xA000}, {0x8000, "LCHEN", "TBAKER", 0x8000}, {0, "", "TBAKER", 0x8000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TaskOwnerFlag(c.sysflag, QLatin1String(c.owner), QLatin1String(c.user)), c.result) << c.owner << " " << c.user;
}

TEST(TaskRules, TheEightFlags)
{
    // The size is asserted before indexing. "No Flag" comes first here, whereas the inquiry
    // window's flag menu has its clearing entry last.
    ASSERT_EQ(TaskFlags().size(), 8);
    EXPECT_EQ(TaskFlags()[0].caption, QStringLiteral("No Flag"));
    EXPECT_EQ(TaskFlags()[1].caption, QStringLiteral("Red"));
    EXPECT_EQ(TaskFlags()[7].caption, QStringLiteral("White"));
}

} // namespace
