// The scripts made from the workflow actions: the exact text for each kind of
// action, and hostile names, subjects and addresses that reach the script
// engine as the very text typed, never as script code.

#include <config/workflow/workflowscript.h>

#include <pascalscript/engine.h>

#include <gtest/gtest.h>

using namespace kv::config::workflow;

namespace {

// Parses the text into the caller's document and hands back its root, so a test can go on to
// create further elements in the same document. Bad XML is recorded as a failure, but the function
// still returns, since ASSERT is not possible with a return value.
QDomElement element(QDomDocument &doc, const QString &xml)
{
    EXPECT_TRUE(doc.setContent(xml)) << xml.toStdString();
    return doc.documentElement();
}

// One action and the script expected for it. mapType and mapping are the two stored mapping
// settings, which matter for sales-person actions: 1 takes the field as an address, 2 as a code to
// look up. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct ScriptCase {
    const char *name;
    const char *xml;
    const char *mapType;
    const char *mapping;
    const char *script;
};

class ActionScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ActionScripts, CompilesToTheExpectedText)
{
    const ScriptCase &c = GetParam();
    QDomDocument doc;
    const QDomElement a = element(doc, QString::fromUtf8(c.xml));
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(actionScript(a, {QString::fromLatin1(c.mapType), QString::fromUtf8(c.mapping)}).toStdString(), std::string(c.script));
}

// An ask of 0 gives the bare call, -1 wraps it in a ConfirmEmail question. The texts are exact
// down to the space after "begin", which the sales-person form lacks. Quotes inside a value are
// doubled. A line break leaves the string and comes back as character codes: a, CR, LF, b becomes
// 'a'#13''#10'b'. A template id stands in the script without quotes, so one that is not a number
// is written as 0. An unknown element gives no text.
const ScriptCase kScriptCases[] = {
    {"CustomerPlain", R"(<customer templatename="Solved" subject="Your inquiry" template="12" ask="0"/>)", "0", "",
     "EmailTemplateId(12,'Your inquiry',InqFieldAsString('CONEMAIL'));"},
    {"CustomerAsked", R"(<customer templatename="Solved" subject="Done" template="12" ask="-1"/>)", "0", "",
     "if (ConfirmEmail('Send E-Mail template \"Solved\" to Customer?')) then begin \r\n"
     "  EmailTemplateId(12,'Done',InqFieldAsString('CONEMAIL'));\r\n  end;"},
    {"UserPlain", R"(<kvuser templatename="Ack" template="3" subject="New" user="HELP" ask="0"/>)", "0", "",
     "EmailTemplateId(3,'New',LookupKVUser('HELP'));"},
    {"OwnerAsked", R"(<kvuser templatename="Ack" template="3" subject="New" user="!LOPER" ask="-1"/>)", "0", "",
     "if (ConfirmEmail('Send E-Mail template \"Ack\" to Kelvaro User/Dept?')) then begin \r\n"
     "  EmailTemplateId(3,'New',LookupKVUser('!LOPER'));\r\n  end;"},
    {"SalesByAddress", R"(<salesperson templatename="Ack" template="7" subject="Lead" ask="0"/>)", "1", "Contact1.Email",
     "EmailTemplateId(7,'Lead',CMFieldAsString('Contact1.Email',''));"},
    {"SalesByCode", R"(<salesperson templatename="Ack" template="7" subject="Lead" ask="0"/>)", "2", "Contact1.Key4",
     "EmailTemplateId(7,'Lead',lookupSalesPerson(CMFieldAsString('Contact1.Key4','')));"},
    {"SalesAsked", R"(<salesperson templatename="Ack" template="7" subject="Lead" ask="-1"/>)", "2", "C.K",
     "if (ConfirmEmail('Send E-Mail template \"Ack\" to Sales Person?')) then begin\r\n"
     "  EmailTemplateId(7,'Lead',lookupSalesPerson(CMFieldAsString('C.K','')));\r\n  end;"},
    {"QuotesDoubled", R"(<kvuser templatename="Bob's" template="3" subject="It's 'done'" user="O'NEIL" ask="-1"/>)", "0", "",
     "if (ConfirmEmail('Send E-Mail template \"Bob''s\" to Kelvaro User/Dept?')) then begin \r\n"
     "  EmailTemplateId(3,'It''s ''done''',LookupKVUser('O''NEIL'));\r\n  end;"},
    {"MappingQuoted", R"(<salesperson templatename="A" template="1" subject="S" ask="0"/>)", "1", "T.F'x",
     "EmailTemplateId(1,'S',CMFieldAsString('T.F''x',''));"},
    {"LineBreakInSubject", "<customer templatename=\"A\" subject=\"a&#13;&#10;b\" template=\"1\" ask=\"0\"/>", "0", "",
     "EmailTemplateId(1,'a'#13''#10'b',InqFieldAsString('CONEMAIL'));"},
    {"IdThatIsNoNumber", R"(<customer templatename="A" subject="S" template="1);Evil(" ask="0"/>)", "0", "",
     "EmailTemplateId(0,'S',InqFieldAsString('CONEMAIL'));"},
    {"UnknownElement", R"(<note text="x"/>)", "0", "", ""},
};

// Names the tests after the table's name column instead of a running index.
INSTANTIATE_TEST_SUITE_P(Kinds, ActionScripts, ::testing::ValuesIn(kScriptCases),
                         [](const ::testing::TestParamInfo<ScriptCase> &i) { return std::string(i.param.name); });

TEST(EventScripts, AnEventWithoutActionsIsThreeLines)
{
    QDomDocument doc;
    const QDomElement e = element(doc, QStringLiteral("<onfinish/>"));
    EXPECT_EQ(eventScript(e, QStringLiteral("onFinish"), {}), QStringLiteral("procedure onFinish;\r\nbegin\r\nend;\r\n"));
    // A null element, as for an event the document lacks, gives the same empty procedure as an
    // element without children.
    EXPECT_EQ(eventScript(QDomElement(), QStringLiteral("onCreate"), {}), QStringLiteral("procedure onCreate;\r\nbegin\r\nend;\r\n"));
}

TEST(EventScripts, ActionsInDocumentOrder)
{
    QDomDocument doc;
    const QDomElement e = element(doc, QStringLiteral(R"(<oncreate><customer templatename="A" subject="S" template="12" ask="0"/>)"
                                                      R"(<kvuser templatename="B" template="3" subject="T" user="!SOPER" ask="0"/></oncreate>)"));
    // The customer's line precedes the user's because its element does; the kind of action has no
    // say in the order.
    EXPECT_EQ(eventScript(e, QStringLiteral("onCreate"), {}),
              QStringLiteral("procedure onCreate;\r\nbegin\r\nEmailTemplateId(12,'S',InqFieldAsString('CONEMAIL'));\r\n"
                             "EmailTemplateId(3,'T',LookupKVUser('!SOPER'));\r\nend;\r\n"));
}

struct TextCase {
    const char *xml;
    const char *text;
};

TEST(EntryTexts, EachKindAndTheQuestion)
{
    // The special users are matched without case, as "!soper" shows, and another id falls through
    // to the "named" text. The subject and template id are left out of these elements because the
    // text does not use them.
    const TextCase cases[] = {
        {R"(<salesperson templatename="Ack" ask="0"/>)", "Send E-Mail Template \"Ack\" to the associated Sales Person."},
        {R"(<kvuser templatename="Ack" user="!soper" ask="0"/>)", "Send E-Mail Template \"Ack\" to inquiry creator."},
        {R"(<kvuser templatename="Ack" user="!LOPER" ask="0"/>)", "Send E-Mail Template \"Ack\" to inquiry owner."},
        {R"(<kvuser templatename="Ack" user="HELP" ask="0"/>)", "Send E-Mail Template \"Ack\" to user/dept named \"HELP\"."},
        {R"(<customer templatename="Ack" ask="-1"/>)", "Ask for confirmation, then Send E-Mail Template \"Ack\" to the Customer."},
    };
    for (const TextCase &c : cases) {
        QDomDocument doc;
        EXPECT_EQ(entryText(element(doc, QString::fromUtf8(c.xml))).toStdString(), std::string(c.text)) << c.xml;
    }
}

TEST(Documents, EventsFoundIgnoringCaseAndALaterDuplicateWins)
{
    QDomDocument doc;
    // The create event occurs twice in different spellings, and the reopen and one-call events are
    // absent.
    ASSERT_TRUE(doc.setContent(QStringLiteral("<workflow-configuration><OnCreate id=\"1\"/><onfinish/><ONCREATE id=\"2\"/>"
                                              "</workflow-configuration>")));
    const auto found = eventElements(doc);
    // The result has a fixed place for each of the four events: create, reopen, finish, one call.
    // A missing event is a null element at its place and does not shift the others.
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[0].attribute(QStringLiteral("id")), QStringLiteral("2"));
    EXPECT_TRUE(found[1].isNull());
    EXPECT_FALSE(found[2].isNull());
    EXPECT_TRUE(found[3].isNull());
}

// Names and texts full of quotes, line breaks and script words compile, and
// the routines receive exactly the text that was typed.
TEST(GeneratedScripts, HostileTextArrivesAsTyped)
{
    // Tries to end the string and the call, then goes on with a comment sign, a line break and
    // braces, which are comment marks in Pascal.
    const QString subject = QStringLiteral("end; '); Halt; // it's \"done\"\r\n{ next }");
    // If the quotes were not doubled, this would close the lookup and add a second e-mail call
    // with its own address.
    const QString user = QStringLiteral("O'Neil'); EmailTemplateId(9,'x','evil@x");
    const QString mapping = QStringLiteral("T.F'); Evil('");
    const QString name = QStringLiteral("Bob's \"best\"\ttemplate");
    QDomDocument doc;
    QDomElement event = element(doc, QStringLiteral("<onfinish/>"));
    // Builds the element the way an edited action is written, with writeAction(), so the
    // attributes are covered as well as the script made from them.
    const auto addAction = [&](ActionKind kind, const QString &userValue, bool ask) {
        QDomElement a = doc.createElement(elementName(kind));
        writeAction(a, Action{kind, name, QStringLiteral("5"), subject, userValue, ask});
        event.appendChild(a);
    };
    addAction(ActionKind::KvUser, user, true);
    addAction(ActionKind::SalesPerson, {}, false);
    addAction(ActionKind::Customer, {}, false);
    // Type 2 sends the mapping through both the contact field and the code lookup, the longest
    // chain of nested calls.
    const QString script = eventScript(event, QStringLiteral("onFinish"), {QStringLiteral("2"), mapping});

    kv::pascalscript::Engine engine;
    QStringList calls;
    const auto record = [&calls](const QString &prefix) {
        return [&calls, prefix](const QVariantList &args) -> kv::Result<QVariant> {
            QStringList parts;
            for (const QVariant &v : args)
                parts << v.toString();
            calls << prefix + QLatin1Char('(') + parts.join(QLatin1Char('|')) + QLatin1Char(')');
            return QVariant(prefix == QLatin1String("ConfirmEmail") ? QVariant(true) : QVariant(QStringLiteral("@") + parts.value(0)));
        };
    };
    // Registered apart from the others because it is a procedure and returns no value.
    ASSERT_TRUE(engine.registerFunction(QStringLiteral("procedure EmailTemplateId(TemplateId: Integer; Subject, EMailAddress: String)"),
                                        [&calls](const QVariantList &args) -> kv::Result<QVariant> {
                                            calls << QStringLiteral("Email(%1|%2|%3)").arg(args.value(0).toString(), args.value(1).toString(),
                                                                                            args.value(2).toString());
                                            return QVariant();
                                        }));
    ASSERT_TRUE(engine.registerFunction(QStringLiteral("function CMFieldAsString(Fieldname, bDefault: String): String"), record(QStringLiteral("CM"))));
    ASSERT_TRUE(engine.registerFunction(QStringLiteral("function InqFieldAsString(Fieldname: String): String"), record(QStringLiteral("Inq"))));
    ASSERT_TRUE(engine.registerFunction(QStringLiteral("function LookupKVUser(UserId: String): String"), record(QStringLiteral("User"))));
    // The scripts write lookupSalesPerson; Pascal names ignore case, so this spelling serves them.
    ASSERT_TRUE(engine.registerFunction(QStringLiteral("function LookupSalesperson(SalesCode: String): String"), record(QStringLiteral("Sales"))));
    ASSERT_TRUE(engine.registerFunction(QStringLiteral("function ConfirmEmail(Msg: String): Boolean"), record(QStringLiteral("ConfirmEmail"))));
    auto compiled = engine.compile(script);
    ASSERT_TRUE(compiled) << compiled.error().toStdString() << "\n" << script.toStdString();
    // Compiling defines the procedure, and this call runs it, so the log fills here.
    auto ran = engine.call(QStringLiteral("onFinish"));
    ASSERT_TRUE(ran) << ran.error().toStdString();
    // Arguments are worked out before the call that takes them, so each lookup stands ahead of its
    // e-mail. Just the first action asks, which gives one question and eight entries in all. An
    // extra entry would mean that some text had run as code.
    const QStringList expected = {
        QStringLiteral("ConfirmEmail(Send E-Mail template \"") + name + QStringLiteral("\" to Kelvaro User/Dept?)"),
        QStringLiteral("User(") + user + QLatin1Char(')'),
        QStringLiteral("Email(5|") + subject + QStringLiteral("|@") + user + QLatin1Char(')'),
        QStringLiteral("CM(") + mapping + QStringLiteral("|)"),
        QStringLiteral("Sales(@") + mapping + QLatin1Char(')'),
        QStringLiteral("Email(5|") + subject + QStringLiteral("|@@") + mapping + QLatin1Char(')'),
        QStringLiteral("Inq(CONEMAIL)"),
        QStringLiteral("Email(5|") + subject + QStringLiteral("|@CONEMAIL)"),
    };
    EXPECT_EQ(calls, expected);
}

} // namespace
