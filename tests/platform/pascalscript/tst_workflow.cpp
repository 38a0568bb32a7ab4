// The workflow scripts the configuration utility generates, run against
// recording host routines.
#include "scripttest.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace kvtest::ps;
using kv::pascalscript::Engine;

namespace {

// Records every host call as "Name(arg|arg)" and answers from small tables.
struct RecordingHost {
    // Calls are listed in the order the script makes them, so an argument that is itself a host
    // call comes before the call that receives it.
    QStringList log;
    // The ConfirmEmail callback reads this at call time through the captured object, so it can be
    // set before or after install().
    bool confirm = true;

    // The callbacks registered here keep this object's address, so the host must stay alive and in
    // the same place for as long as a script may call them.
    void install(Engine &e)
    {
        // Each routine is wrapped so that its call is logged first and then answered by f. A
        // failed registration leaves only this lambda, because ASSERT_TRUE returns from the
        // function it stands in, and the remaining routines are still registered.
        auto reg = [&](const char *decl, std::function<QVariant(const QVariantList &)> f) {
            const QString d = QString::fromLatin1(decl);
            // Everything after the first space and before the first parenthesis is the name:
            // "function LookupKVUser(const UserId: String): String" gives "LookupKVUser". A
            // declaration must therefore have exactly one space between the keyword and the name.
            const QString name = d.section(u' ', 1).section(u'(', 0, 0);
            // The wrapper copies name and f because both are locals of reg and are gone by the
            // time a script runs.
            ASSERT_TRUE(e.registerFunction(d, [this, name, f](const QVariantList &a) -> kv::Result<QVariant> {
                             QStringList parts;
                             for (const QVariant &v : a)
                                 parts << show(v);
                             // The logged name is the declared one, not the script's spelling: a
                             // script that calls lookupSalesPerson is logged as LookupSalesperson.
                             log << name + QLatin1Char('(') + parts.join(u'|') + QLatin1Char(')');
                             return f(a);
                         })
                            .ok());
        };
        // These typed field readers give fixed answers and ignore the default that the script
        // passes.
        reg("function CMFieldAsBoolean(FieldName:String;bDefault:boolean):Boolean", [](const QVariantList &) { return QVariant(false); });
        reg("function CMFieldAsFloat(Fieldname:String;bDefault:Double):Double", [](const QVariantList &) { return QVariant(0.0); });
        reg("function CMFieldAsDateTime(Fieldname:String;bDefault:TDateTime):TDateTime", [](const QVariantList &) { return QVariant(0.0); });
        reg("function CMFieldAsInteger(Fieldname:String;bDefault:Integer):integer", [](const QVariantList &) { return QVariant(0); });
        // Only Contact1.Key4 has a value. Any other field gives an empty string, even when the
        // script passes a default.
        reg("function CMFieldAsString(Fieldname:String;bDefault:String):String", [](const QVariantList &a) {
            return QVariant(a[0].toString() == QLatin1String("Contact1.Key4") ? QStringLiteral("JS") : QString());
        });
        reg("function InqFieldAsString(Fieldname:String):String", [](const QVariantList &a) {
            return QVariant(a[0].toString() == QLatin1String("CONEMAIL") ? QStringLiteral("customer@example.com") : QString());
        });
        reg("function LookupKVUser(const UserId: String): String",
            [](const QVariantList &a) { return QVariant(a[0].toString().toLower().remove(u'!') + QStringLiteral("@desk.example")); });
        reg("function ConfirmEmail(const Msg: String): Boolean", [this](const QVariantList &) { return QVariant(confirm); });
        reg("procedure EmailTemplateId(TemplateId: Integer; const Subject, EMailAddress: String)", [](const QVariantList &) { return QVariant(); });
        // Only the code "JS", which is what CMFieldAsString answers for Contact1.Key4, leads to an
        // address. The two tables together make the path from field to code to address testable.
        reg("function LookupSalesperson(const SalesCode: String): String",
            [](const QVariantList &a) { return QVariant(a[0].toString() == QLatin1String("JS") ? QStringLiteral("js@sales.example") : QString()); });
    }
};

// One action of a workflow event, as the configuration utility stores it.
struct Action {
    // Must be exactly one of these three. generate() tests the kind once for the recipient and
    // again for the question, and the two chains have different fallbacks, so another value would
    // pair the customer's address with the user question.
    QString kind; // salesperson, kvuser, customer
    // Appears only in the question, so it has no effect unless ask is set.
    QString templateName;
    // Goes into the script without quotes, as an integer literal, so it must hold digits.
    QString templateId;
    QString subject;
    // Read only for the kvuser kind.
    QString user;
    bool ask = false;
};

// Makes a Pascal string literal, in which a quote is written twice: O'NEIL becomes 'O''NEIL'. The
// argument is taken by value because replace() changes it in place.
QString quoted(QString s) { return QLatin1Char('\'') + s.replace(u'\'', QStringLiteral("''")) + QLatin1Char('\''); }

// Builds the script text of one event the way the configuration utility does.
QString generate(const QString &procedure, const std::vector<Action> &actions, const QString &spMapType, const QString &spMapping)
{
    // Entries are joined with CRLF at the end, so an entry needs no line break of its own unless
    // it spans several script lines.
    QStringList lines;
    lines << QStringLiteral("procedure ") + procedure + QLatin1Char(';') << QStringLiteral("begin");
    for (const Action &a : actions) {
        // r becomes the script expression that yields the recipient's address when the event runs;
        // nothing is looked up while the text is built.
        QString r;
        if (a.kind == QLatin1String("salesperson")) {
            r = QStringLiteral("CMFieldAsString(") + quoted(spMapping) + QStringLiteral(",'')");
            if (spMapType == QLatin1String("2"))
                r = QStringLiteral("lookupSalesPerson(") + r + QLatin1Char(')');
        } else if (a.kind == QLatin1String("kvuser")) {
            r = QStringLiteral("LookupKVUser(") + quoted(a.user) + QLatin1Char(')');
        } else {
            r = QStringLiteral("InqFieldAsString('CONEMAIL')");
        }
        // For id 21, subject It's %INQNO% and user O'NEIL this gives EmailTemplateId(21,'It''s
        // %INQNO%',LookupKVUser('O''NEIL')); with the %INQNO% marker left as it is.
        const QString line = QStringLiteral("EmailTemplateId(") + a.templateId + QLatin1Char(',') + quoted(a.subject) + QLatin1Char(',') + r + QStringLiteral(");");
        if (!a.ask) {
            lines << line;
            continue;
        }
        // The name lands in the middle of a longer literal, so its quotes are doubled here by
        // hand; quoted() would also add outer quotes and end the literal early.
        QString t = a.templateName;
        t.replace(u'\'', QStringLiteral("''"));
        // The literal opened here is closed by the branch below that adds the recipient. The
        // salesperson text ends without the trailing space that the other two have, just as in the
        // script of StoredTextOfEveryFormRuns.
        QString head = QStringLiteral("if (ConfirmEmail('Send E-Mail template \"") + t + QLatin1Char('"');
        if (a.kind == QLatin1String("salesperson"))
            head += QStringLiteral(" to Sales Person?')) then begin");
        else if (a.kind == QLatin1String("customer"))
            head += QStringLiteral(" to Customer?')) then begin ");
        else
            head += QStringLiteral(" to Kelvaro User/Dept?')) then begin ");
        // The question, the call and its closing end form one entry with its own CRLFs, so the
        // send depends on the answer while the next action does not.
        lines << head + QStringLiteral("\r\n  ") + line + QStringLiteral("\r\n  end;");
    }
    lines << QStringLiteral("end;");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Compiles the script with a fresh engine and host, calls one procedure and returns the log. A
// compile failure returns a single message entry; a run failure keeps the calls made so far and
// adds its message at the end. error is written only on failure, so the caller must pass it in
// empty.
QStringList runEvent(const QString &script, const QString &procedure, bool confirm = true, QString *error = nullptr)
{
    Engine e;
    RecordingHost host;
    host.confirm = confirm;
    // The routines are registered before compile(), so that the script's calls to them can be
    // resolved.
    host.install(e);
    kv::Result<void> c = e.compile(script);
    if (!c.ok()) {
        if (error)
            *error = c.error();
        return {QStringLiteral("compile failed: ") + c.error()};
    }
    kv::Result<QVariant> r = e.call(procedure);
    if (!r.ok()) {
        if (error)
            *error = r.error();
        host.log << QStringLiteral("run failed: ") + r.error();
    }
    return host.log;
}

TEST(PsWorkflow, EventWithoutActions)
{
    for (const char *proc : {"onCreate", "onReopen", "onFinish", "onOneCall"}) {
        const QString script = generate(QString::fromLatin1(proc), {}, QStringLiteral("0"), QString());
        EXPECT_EQ(script, QStringLiteral("procedure %1;\r\nbegin\r\nend;\r\n").arg(QLatin1String(proc)));
        // Failures are logged too, so an empty log means that the event compiled, ran and called
        // nothing.
        EXPECT_TRUE(runEvent(script, QString::fromLatin1(proc)).isEmpty());
    }
}

TEST(PsWorkflow, StoredTextOfEveryFormRuns)
{
    // The exact text stored for one event holding one action of every form.
    const QString script = QStringLiteral(
        "procedure onFinish;\r\n"
        "begin\r\n"
        "EmailTemplateId(12,'Inquiry %INQNO% received',InqFieldAsString('CONEMAIL'));\r\n"
        "EmailTemplateId(3,'Assigned to you',LookupKVUser('!LOPER'));\r\n"
        "EmailTemplateId(4,'Created by you',LookupKVUser('!SOPER'));\r\n"
        "EmailTemplateId(5,'Dept notice',LookupKVUser('SUPPORT'));\r\n"
        "EmailTemplateId(6,'Your customer',CMFieldAsString('Contact1.Key4',''));\r\n"
        "EmailTemplateId(7,'Your customer',lookupSalesPerson(CMFieldAsString('Contact1.Key4','')));\r\n"
        "if (ConfirmEmail('Send E-Mail template \"Closing\" to Customer?')) then begin \r\n"
        "  EmailTemplateId(8,'Closed %DESCR%',InqFieldAsString('CONEMAIL'));\r\n"
        "  end;\r\n"
        "if (ConfirmEmail('Send E-Mail template \"Heads up\" to Kelvaro User/Dept?')) then begin \r\n"
        "  EmailTemplateId(9,'FYI',LookupKVUser('!SOPER'));\r\n"
        "  end;\r\n"
        "if (ConfirmEmail('Send E-Mail template \"Rep\" to Sales Person?')) then begin\r\n"
        "  EmailTemplateId(10,'Rep',lookupSalesPerson(CMFieldAsString('Contact1.Key4','')));\r\n"
        "  end;\r\n"
        "end;\r\n");
    // The default answer is yes, so the three actions that ask also send.
    const QStringList log = runEvent(script, QStringLiteral("onFinish"));
    // Recipient lookups come before the send that uses them, and each question comes before the
    // lookup of its own action, because the lookup stands inside the if block. The bar with
    // nothing after it in the CMFieldAsString entries is the empty default argument.
    const QStringList want = {
        QStringLiteral("InqFieldAsString(CONEMAIL)"),
        QStringLiteral("EmailTemplateId(12|Inquiry %INQNO% received|customer@example.com)"),
        QStringLiteral("LookupKVUser(!LOPER)"),
        QStringLiteral("EmailTemplateId(3|Assigned to you|loper@desk.example)"),
        QStringLiteral("LookupKVUser(!SOPER)"),
        QStringLiteral("EmailTemplateId(4|Created by you|soper@desk.example)"),
        QStringLiteral("LookupKVUser(SUPPORT)"),
        QStringLiteral("EmailTemplateId(5|Dept notice|support@desk.example)"),
        QStringLiteral("CMFieldAsString(Contact1.Key4|)"),
        QStringLiteral("EmailTemplateId(6|Your customer|JS)"),
        QStringLiteral("CMFieldAsString(Contact1.Key4|)"),
        QStringLiteral("LookupSalesperson(JS)"),
        QStringLiteral("EmailTemplateId(7|Your customer|js@sales.example)"),
        QStringLiteral("ConfirmEmail(Send E-Mail template \"Closing\" to Customer?)"),
        QStringLiteral("InqFieldAsString(CONEMAIL)"),
        QStringLiteral("EmailTemplateId(8|Closed %DESCR%|customer@example.com)"),
        QStringLiteral("ConfirmEmail(Send E-Mail template \"Heads up\" to Kelvaro User/Dept?)"),
        QStringLiteral("LookupKVUser(!SOPER)"),
        QStringLiteral("EmailTemplateId(9|FYI|soper@desk.example)"),
        QStringLiteral("ConfirmEmail(Send E-Mail template \"Rep\" to Sales Person?)"),
        QStringLiteral("CMFieldAsString(Contact1.Key4|)"),
        QStringLiteral("LookupSalesperson(JS)"),
        QStringLiteral("EmailTemplateId(10|Rep|js@sales.example)"),
    };
    EXPECT_EQ(log, want);
}

TEST(PsWorkflow, AnsweringNoSkipsTheAction)
{
    // The first action asks and the second does not, so one answer of no must stop the first and
    // leave the second alone.
    const QString script = generate(QStringLiteral("onCreate"),
                                    {{QStringLiteral("customer"), QStringLiteral("Welcome"), QStringLiteral("12"), QStringLiteral("Hello"), QString(), true},
                                     {QStringLiteral("kvuser"), QStringLiteral("Note"), QStringLiteral("3"), QStringLiteral("New"), QStringLiteral("!LOPER"), false}},
                                    QStringLiteral("0"), QString());
    const QStringList log = runEvent(script, QStringLiteral("onCreate"), false);
    // There is no InqFieldAsString entry: the refused action does not even look up its recipient.
    EXPECT_EQ(log, (QStringList{QStringLiteral("ConfirmEmail(Send E-Mail template \"Welcome\" to Customer?)"), QStringLiteral("LookupKVUser(!LOPER)"),
                                QStringLiteral("EmailTemplateId(3|New|loper@desk.example)")}));
}

// One row of the table: how the action is set up and which host call must come last in the log.
struct Form {
    const char *name;
    const char *kind;
    bool ask;
    // Matters only to the salesperson rows; generate() ignores it for the other kinds.
    const char *spMapType;
    const char *lastCall;
};

// Each recipient form appears once without and once with a question, and both rows expect the same
// send. The doubled quotes of the script must arrive as single ones, as in It's and o'neil.
const Form kForms[] = {
    {"customer", "customer", false, "0", "EmailTemplateId(21|It's %INQNO%|customer@example.com)"},
    {"customer_ask", "customer", true, "0", "EmailTemplateId(21|It's %INQNO%|customer@example.com)"},
    {"kvuser", "kvuser", false, "0", "EmailTemplateId(21|It's %INQNO%|o'neil@desk.example)"},
    {"kvuser_ask", "kvuser", true, "0", "EmailTemplateId(21|It's %INQNO%|o'neil@desk.example)"},
    {"salesperson_address_field", "salesperson", false, "1", "EmailTemplateId(21|It's %INQNO%|JS)"},
    {"salesperson_address_field_ask", "salesperson", true, "1", "EmailTemplateId(21|It's %INQNO%|JS)"},
    {"salesperson_code", "salesperson", false, "2", "EmailTemplateId(21|It's %INQNO%|js@sales.example)"},
    {"salesperson_code_ask", "salesperson", true, "2", "EmailTemplateId(21|It's %INQNO%|js@sales.example)"},
};

// Carries one table row into each run of the test through GetParam().
class PsGeneratedForms : public testing::TestWithParam<Form> {};

// Every form, with a single quote in the template name, subject and user id,
// compiles and sends in each of the four events.
TEST_P(PsGeneratedForms, CompileAndSendInEveryEvent)
{
    const Form &f = GetParam();
    // The values are positional and follow the field order of Action. The user id is filled in for
    // every kind but read only for kvuser.
    Action a{QString::fromLatin1(f.kind), QStringLiteral("Bob's template"), QStringLiteral("21"), QStringLiteral("It's %INQNO%"), QStringLiteral("O'NEIL"), f.ask};
    for (const char *proc : {"onCreate", "onReopen", "onFinish", "onOneCall"}) {
        const QString script = generate(QString::fromLatin1(proc), {a}, QString::fromLatin1(f.spMapType), QStringLiteral("Contact1.Key4"));
        QString error;
        const QStringList log = runEvent(script, QString::fromLatin1(proc), true, &error);
        // The script text is printed with the error, since the generated code is what one needs to
        // see when a form does not compile.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << script.toStdString();
        ASSERT_FALSE(log.isEmpty());
        // The send closes the log in both variants, because the question and the lookup come
        // before it.
        EXPECT_EQ(log.last(), QString::fromUtf8(f.lastCall)) << script.toStdString();
        if (f.ask) {
            EXPECT_TRUE(log.first().startsWith(QStringLiteral("ConfirmEmail(Send E-Mail template \"Bob's template\" to "))) << log.first().toStdString();
        }
    }
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, PsGeneratedForms, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form> &i) { return std::string(i.param.name); });

TEST(PsWorkflow, CallingAnEventTheScriptDoesNotDeclareFails)
{
    QString error;
    // The script itself compiles, so the expected error comes from the call. The returned log is
    // not needed.
    runEvent(generate(QStringLiteral("onCreate"), {}, QStringLiteral("0"), QString()), QStringLiteral("onFinish"), true, &error);
    EXPECT_EQ(error, QStringLiteral("Unknown procedure 'onFinish': the script does not declare it"));
}

TEST(PsWorkflow, DefaultScriptsOfTheNamedFunctions)
{
    // getpriority / billnewinquiry scripts as administrators write them.
    Engine e;
    RecordingHost host;
    host.install(e);
    ASSERT_TRUE(e.compile(QStringLiteral("function getpriority: String;\n"
                                         "begin\n"
                                         "  if CMFieldAsString('Contact1.Key4', '') = 'JS' then\n"
                                         "    Result := 'High'\n"
                                         "  else\n"
                                         "    Result := 'Normal';\n"
                                         "end;\n"
                                         "function billnewinquiry: Boolean;\n"
                                         "begin\n"
                                         "  Result := not CMFieldAsBoolean('Contact1.Contract', False) and (DayOfWeek(Now) in [2..6]);\n"
                                         "end;"))
                    .ok());
    // The host answers JS for Contact1.Key4, so the first branch is taken.
    EXPECT_EQ(e.call(QStringLiteral("getpriority")).value().toString(), QStringLiteral("High"));
    // Only success is checked, because the result depends on the day of the run: the host answers
    // False for the contract field, which leaves the test of DayOfWeek for 2 to 6, Monday to
    // Friday.
    ASSERT_TRUE(e.call(QStringLiteral("billnewinquiry")).ok());
}

} // namespace
