// Stored scripts run by the script module: every event and host routine on a
// real inquiry, the forms the configuration utility generates, defaults of
// new inquiries, failures that change nothing, and runaway scripts stopped.

#include "workflowfixture.h"

#include <foundation/exceptionclasses.h>

#include <gtest/gtest.h>

using kv::prompt::Answer;

namespace kvtest {
namespace {

class Scripts : public WorkflowTest {
protected:
    // Each call writes both functions into the one KVScripts setting. An argument left empty
    // stores an empty script for that function, so a test passes only the one it is about.
    void storeFunctions(const QString &priorityCode, const QString &billCode)
    {
        // Makes script text fit for an XML attribute. It takes the string by value, so the
        // replacements do not reach the caller's text.
        auto attr = [](QString s) {
            // The ampersand has to go first: done later it would hit the entities just written and
            // turn &quot; into &amp;quot;. Line breaks become character references because an XML
            // parser reads raw ones in an attribute as spaces, and the script would lose its
            // lines.
            return s.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
                .replace(QLatin1Char('"'), QStringLiteral("&quot;"))
                .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
                .replace(QLatin1Char('\r'), QStringLiteral("&#13;"))
                .replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
        };
        setGroup(QStringLiteral("KVScripts"),
                 QStringLiteral("<?xml version=\"1.0\"?>\r\n<KVScripts><Script functionName=\"getpriority\" language=\"JScript\" code=\"")
                     + attr(priorityCode) + QStringLiteral("\"/><Script functionName=\"billnewinquiry\" language=\"JScript\" code=\"")
                     + attr(billCode) + QStringLiteral("\"/></KVScripts>"));
    }
    // All columns of the test's inquiry as text, by column name. Two such maps, taken before and
    // after a run, show whether a script changed anything in the row.
    QMap<QString, QString> inquiryRow()
    {
        auto rs = db->query(QStringLiteral("SELECT * FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), inquiryId}});
        QMap<QString, QString> row;
        for (int i = 0; i < (*rs)->fieldCount(); ++i)
            row.insert((*rs)->fieldName(i), (*rs)->value(i).toString());
        return row;
    }
    // Scripts and settings name a priority by its text, while the rules answer with its id; this
    // gives the text for an id.
    QString priorityName(int id)
    {
        return db->scalar(QStringLiteral("SELECT ESCDESC FROM PRIORITY WHERE PRIORITY_ID = :id"), {{QStringLiteral(":id"), id}})
            .value()
            .toString();
    }
};

// The configuration utility's output for each kind of action, compiled and
// run on the real inquiry.
TEST_P(Scripts, GeneratedWorkflowFormsRun)
{
    // -1 switches workflow on, as 1 and "yes" do in other tests. Mapping type 2 goes with the form
    // below that looks the salesperson up by the code in the contact's TITLE.
    setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=-1\r\nSPMAPPING=TITLE\r\nSPMAPTYPE=2"));
    // Two escapes are at work: the doubled quote in Pascal gives one, and the percent names are
    // expanded when the mail is sent, so 'It''s %STATUS%' arrives as "It's Open". Templates 12 and
    // 5 go out unasked; 3 and 4 each wait for a confirmation.
    setGroup(QStringLiteral("WF.CREATE"),
             QStringLiteral("procedure onCreate;\r\nbegin\r\n"
                            "EmailTemplateId(12,'Inquiry %INQNO% received',InqFieldAsString('CONEMAIL'));\r\n"
                            "if (ConfirmEmail('Send E-Mail template \"Owner''s note\" to Kelvaro User/Dept?')) then begin \r\n"
                            "  EmailTemplateId(3,'For the owner',LookupKVUser('!loper'));\r\n  end;\r\n"
                            "if (ConfirmEmail('Send E-Mail template \"Sales\" to Sales Person?')) then begin\r\n"
                            "  EmailTemplateId(4,'It''s %STATUS%',lookupSalesPerson(CMFieldAsString('TITLE','')));\r\n  end;\r\n"
                            "EmailTemplateId(5,'Team',LookupKVUser('HELP'));\r\n"
                            "end;\r\n"));
    // Answers are used in the order of the questions: No to the owner's note, Yes to the sales
    // mail. That is why template 3 is missing from the list of sent mail and 4 is in it.
    prompter.answer(Answer::No).answer(Answer::Yes);
    const auto before = inquiryRow();
    logic()->RunCreateScript();
    EXPECT_EQ(sender.sent, QStringList({"12|dee@customer.test|Inquiry 1-0012 received", "4|sally@sales.test|It's Open",
                                        "5|help@desk.test|Team"}));
    EXPECT_EQ(prompter.texts(), QStringList({"Send E-Mail template \"Owner's note\" to Kelvaro User/Dept?",
                                             "Send E-Mail template \"Sales\" to Sales Person?"}));
    // Running the script sends mail but leaves the inquiry's row as it was.
    EXPECT_EQ(inquiryRow(), before);
}

// The other generated forms: a salesperson read straight from the contact
// field (mapping mode 1), and an event without actions (three lines).
TEST_P(Scripts, GeneratedFormsWithoutLookupOrActions)
{
    setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=-1\r\nSPMAPPING=EMAIL\r\nSPMAPTYPE=1"));
    // The contact id is kept as text and bound as a number here, to match the column.
    exec(QStringLiteral("UPDATE CONTACTS SET EMAIL = 'rep@sales.test' WHERE CONTACTS_ID = :id"), {{QStringLiteral(":id"), contactId.toInt()}});
    setGroup(QStringLiteral("WF.REOPEN"), QStringLiteral("procedure onReopen;\r\nbegin\r\n"
                                                         "if (ConfirmEmail('Send E-Mail template \"Back\" to Sales Person?')) then begin\r\n"
                                                         "  EmailTemplateId(8,'Reopened %INQNO%',CMFieldAsString('EMAIL',''));\r\n  end;\r\n"
                                                         "end;\r\n"));
    // A procedure with an empty body has to compile and run without a sound: the lists below hold
    // only what the reopen script sent and asked.
    setGroup(QStringLiteral("WF.ONECALL"), QStringLiteral("procedure onOneCall;\r\nbegin\r\nend;\r\n"));
    prompter.answer(Answer::Yes);
    auto l = logic();
    l->RunReopenScript();
    l->RunOneCallScript();
    EXPECT_EQ(sender.sent, QStringList({"8|rep@sales.test|Reopened 1-0012"}));
    EXPECT_EQ(prompter.texts(), QStringList({"Send E-Mail template \"Back\" to Sales Person?"}));
}

TEST_P(Scripts, EveryEventRunsItsProcedure)
{
    setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=1"));
    // Each event has a settings group for its script and a fixed procedure name that it calls. A
    // script that declares another name fails, as the test of failures shows.
    const std::pair<const char *, const char *> events[] = {
        {"WF.CREATE", "onCreate"}, {"WF.REOPEN", "onReopen"}, {"WF.FINISH", "onFinish"}, {"WF.ONECALL", "onOneCall"}};
    // arg puts the routine's name in both places of %1, the procedure heading and the mail
    // subject. The subject therefore tells which procedure ran, and the order of the sent mail
    // tells when.
    for (const auto &[group, routine] : events)
        setGroup(QLatin1String(group), QStringLiteral("procedure %1;\r\nbegin\r\n  EmailTemplateId(1,'%1 '+CMFieldAsString('CITY','')"
                                                      "+' '+InqFieldAsString('INQNO'),'a@b.test');\r\nend;\r\n")
                                           .arg(QLatin1String(routine)));
    auto l = logic();
    l->RunCreateScript();
    l->RunReopenScript();
    l->RunFinishScript();
    l->RunOneCallScript();
    EXPECT_EQ(sender.sent, QStringList({"1|a@b.test|onCreate Leeds 1-0012", "1|a@b.test|onReopen Leeds 1-0012",
                                        "1|a@b.test|onFinish Leeds 1-0012", "1|a@b.test|onOneCall Leeds 1-0012"}));
    // Script errors are shown through the prompter, so an empty list means that all four ran to
    // their end.
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// Every host routine reached from a script, with the values it gave.
TEST_P(Scripts, HostRoutinesFromAScript)
{
    setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=yes"));
    // The script strings its results together in one subject. SN holds "1.5", no whole number, and
    // gives 0; EXT gives 12 twice. 'expedite' is false although true is passed as the second
    // argument, hence "/slow". 'serial' is no date and gives the test clock's day, 2026-12-17, not
    // the 0 that was passed.
    setGroup(QStringLiteral("WF.FINISH"),
             QStringLiteral("procedure onFinish;\r\nvar s: String;\r\nbegin\r\n"
                            "  s := FloatToStr(CMFieldAsFloat('SN', 0)) + '/' + FloatToStr(CMFieldAsFloat('EXT', 0));\r\n"
                            "  s := s + '/' + IntToStr(CMFieldAsInteger('EXT', 0));\r\n"
                            "  if CMFieldAsBoolean('vip', false) then s := s + '/vip';\r\n"
                            "  if not CMFieldAsBoolean('expedite', true) then s := s + '/slow';\r\n"
                            "  s := s + '/' + FormatDateTime('yyyy-mm-dd hh:nn', CMFieldAsDateTime('ConStartDate', 0));\r\n"
                            "  s := s + '/' + FormatDateTime('yyyy-mm-dd', CMFieldAsDateTime('serial', 0));\r\n"
                            "  s := s + '/' + LookupKVUser('!SOPER') + '/' + LookupSalesperson('S02');\r\n"
                            "  if ConfirmEmail('Really?') then s := s + '/yes';\r\n"
                            "  EmailTemplateId(9, s, InqFieldAsString('CONEMAIL'));\r\n"
                            "end;\r\n"));
    // Without this Yes the subject would lack its last part, "/yes".
    prompter.answer(Answer::Yes);
    logic()->RunFinishScript();
    // A script that failed has sent nothing, and first() would then be called on an empty list.
    // The test stops here and prints the error the operator was shown.
    ASSERT_EQ(sender.sent.size(), 1) << prompter.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(sender.sent.first(),
              QStringLiteral("9|dee@customer.test|0/12/12/vip/slow/2026-04-01 08:30/2026-12-17/sam@desk.test/sid@sales.test/yes"));
}

TEST_P(Scripts, WorkflowSwitchAndEmptyScripts)
{
    // A working script is stored first, so that nothing being sent below is due to the switch
    // alone.
    setGroup(QStringLiteral("WF.CREATE"), QStringLiteral("procedure onCreate; begin EmailTemplateId(1,'x','a@b.test'); end;"));
    // Both an empty value and 0 mean off; deleting the whole group further down has to mean the
    // same.
    for (const char *use : {"", "0"}) {
        setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=") + QLatin1String(use));
        logic()->RunCreateScript();
    }
    mainData->Settings().DeleteSettingGroup(QStringLiteral("WORKFLOW"));
    logic()->RunCreateScript();
    EXPECT_TRUE(sender.sent.isEmpty());
    EXPECT_EQ(cache.compiles(), 0) << "nothing read or compiled";

    setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=1"));
    // A script of nothing but spaces and line breaks counts as no script: it is neither compiled
    // nor reported as an error.
    setGroup(QStringLiteral("WF.REOPEN"), QStringLiteral("  \r\n\r\n  "));
    logic()->RunReopenScript();
    logic()->RunFinishScript(); // no WF.FINISH group at all
    EXPECT_EQ(cache.compiles(), 0);
    EXPECT_TRUE(prompter.texts().isEmpty());
    // Each call to logic() gives a new object, but they share the fixture's cache. Two runs
    // therefore send two mails from one compiled script.
    logic()->RunCreateScript();
    logic()->RunCreateScript();
    EXPECT_EQ(sender.sent.size(), 2);
    EXPECT_EQ(cache.compiles(), 1) << "a stored script is compiled once";
}

// Broken and runaway scripts: a clear message, the inquiry unchanged.
TEST_P(Scripts, FailuresAreShownAndChangeNothing)
{
    setGroup(QStringLiteral("WORKFLOW"), QStringLiteral("USEWORKFLOW=1"));
    // Each case gives a script, the caption of the error box, how its text starts and a part that
    // tells the cause. "(3:" is the place of the compile error: "x := ;" stands on the third line
    // of its script.
    struct Case {
        const char *name;
        const char *script;
        const char *caption;
        const char *textStart;
        const char *textContains;
    } cases[] = {
        {"does not compile", "procedure onFinish;\r\nbegin\r\n  x := ;\r\nend;", "Error Compiling Script",
         "An error occured compiling the script.\r\n", "(3:"},
        {"loops for ever", "procedure onFinish;\r\nbegin\r\n  while true do begin end;\r\nend;", "Error Executing Script",
         "An error occured executing the script.\r\n", "limit"},
        {"recurses too deep", "function f(n: Integer): Integer;\r\nbegin\r\n  Result := f(n + 1);\r\nend;\r\n"
                              "procedure onFinish;\r\nbegin\r\n  f(0);\r\nend;",
         "Error Executing Script", "An error occured executing the script.\r\n", "nested calls"},
        {"raises", "procedure onFinish;\r\nbegin\r\n  raise Exception.Create('stop here');\r\nend;", "Error Executing Script",
         "An error occured executing the script.\r\n", "stop here"},
        {"declares another procedure", "procedure onCreate;\r\nbegin\r\nend;", "Error Executing Script",
         "Quenlix Kelvaro has encountered an error while attempting to run the Workflow OnFinish script.", "Unknown procedure 'onFinish'"},
        {"a host routine fails", "procedure onFinish;\r\nbegin\r\n  EmailTemplateId(1, 'x', InqFieldAsString('CONEMAIL'));\r\nend;",
         "Error Executing Script", "An error occured executing the script.\r\n", "cannot be sent"},
    };
    const auto before = inquiryRow();
    // All cases store their script in the same group and share one cache, so each one also needs
    // the changed text to be compiled and not the script of the case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setGroup(QStringLiteral("WF.FINISH"), QLatin1String(c.script));
        prompter.clear();
        auto s = services();
        // This script is sound; its failure comes from the host side, where EmailTemplateId has no
        // sender to hand the mail to.
        if (QLatin1String(c.name) == QLatin1String("a host routine fails"))
            s.sender = nullptr;
        // Built by hand and not through logic(), because this case may have changed the services;
        // the inquiry then has to be set here as well.
        kv::inquiry::TdmLogic l(s, &cache);
        l.SetInquiry(inquiry);
        l.RunFinishScript();
        // One failure shows exactly one box. The check also guards the first() calls that follow.
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().first().caption, QLatin1String(c.caption));
        EXPECT_EQ(prompter.prompts().first().kind, kv::prompt::Kind::Error);
        EXPECT_TRUE(prompter.texts().first().startsWith(QLatin1String(c.textStart))) << prompter.texts().first().toStdString();
        EXPECT_TRUE(prompter.texts().first().contains(QLatin1String(c.textContains))) << prompter.texts().first().toStdString();
    }
    // Checked once after the loop, for all cases together: none of them sent a mail or touched the
    // inquiry.
    EXPECT_TRUE(sender.sent.isEmpty());
    EXPECT_EQ(inquiryRow(), before);
}

TEST_P(Scripts, DefaultPriority)
{
    // The id is taken from the table, so the test does not depend on the numbers the engine gave
    // out.
    const int normal = db->scalar(QStringLiteral("SELECT MIN(PRIORITY_ID) FROM PRIORITY")).value().toInt();
    const QString name = priorityName(normal);
    // Without a script: the named default.
    setGroup(QStringLiteral("Priority"), QStringLiteral("EvalPrDefaultDefault=0\r\nPriorityDefault=") + name);
    // The setting holds the priority's name; the answer is its id.
    EXPECT_EQ(logic()->GetDefaultPriority(), normal);
    setGroup(QStringLiteral("Priority"), QStringLiteral("EvalPrDefaultDefault=0\r\nPriorityDefault="));
    // With the script switched off, a default without a name is a configuration error and throws.
    // A failing script, further down, gives no value instead.
    EXPECT_THROW(logic()->GetDefaultPriority(), kv::Exception);

    // From the script, which may read the contact.
    setGroup(QStringLiteral("Priority"), QStringLiteral("EvalPrDefaultDefault=1"));
    // The script answers with a name, which is then looked up like the named default. For the
    // fixture's contact, in Leeds, it is the stored priority; for anyone else it is "nope", which
    // does not exist.
    storeFunctions(QStringLiteral("function getpriority: String;\r\nbegin\r\n  if CMFieldAsString('CITY','') = 'Leeds' then\r\n"
                                  "    Result := '%1'\r\n  else\r\n    Result := 'nope';\r\nend;")
                       .arg(name),
                   QString());
    EXPECT_EQ(logic()->GetDefaultPriority(), normal);
    auto stranger = logic();
    // No contact has this id, so CITY reads as empty and the script takes its else branch.
    stranger->SetContactId(QStringLiteral("999999"));
    // Written out as try and catch because the message is checked too; FAIL covers the case that
    // nothing is thrown.
    try {
        stranger->GetDefaultPriority();
        FAIL();
    } catch (const kv::EKelvaroConfiguration &e) {
        EXPECT_TRUE(e.message().endsWith(QLatin1String("Unable to locate priority \"nope\""))) << e.message().toStdString();
    }

    // A script that fails keeps the priority: nothing is given, the error is shown.
    for (const char *broken : {"function getpriority: String; begin Result := ; end;",
                               "function getpriority: String; begin while true do ; end;", "function other: String; begin end;"}) {
        // The three scripts fail in different ways: one does not compile, one never ends, and one
        // declares a function of another name. All have to give the same outcome.
        SCOPED_TRACE(broken);
        storeFunctions(QLatin1String(broken), QString());
        prompter.clear();
        // No value is something other than an id of 0: the caller can tell that there is nothing
        // to set.
        EXPECT_EQ(logic()->GetDefaultPriority(), std::nullopt);
        EXPECT_EQ(prompter.prompts().size(), 1);
    }
}

// A new inquiry made by the rules with the script module for its defaults.
TEST_P(Scripts, NewInquiryKeepsItsPriorityWhenTheScriptFails)
{
    setGroup(QStringLiteral("Priority"), QStringLiteral("EvalPrDefaultDefault=1"));
    // Only the priority function is broken. The billing function is valid, so the test also shows
    // that one failed default does not keep the other from being set.
    storeFunctions(QStringLiteral("function getpriority: String; begin Result := ; end;"),
                   QStringLiteral("function billnewinquiry: Boolean; begin Result := CMFieldAsBoolean('vip', false); end;"));
    // Both switches are needed for the billing script to run; without time tracking the answer is
    // false before any script is looked at.
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=1\r\nBillUseEval=1"));
    kv::inquiry::FrameworkEventsServices s;
    s.mainData = mainData.get();
    s.links = links.get();
    s.prompter = &prompter;
    // The rules ask for a script module when they need defaults and own the one they get. It uses
    // the fixture's cache like the others.
    s.defaultsLogic = [this] { return std::make_unique<kv::inquiry::TdmLogic>(services(), &cache); };
    kv::inquiry::TdmFrameworkEvents rules(s);
    auto made = rules.NewInquiry(contactId, QString());
    ASSERT_TRUE(made);
    // The field stays unassigned after the failed script; it must not be filled with a number that
    // no priority has.
    EXPECT_TRUE(made->PRIORITY_ID().IsUnassigned()) << "no priority id 0";
    // The fixture's contact has 'vip' set, so the billing script answers true.
    EXPECT_TRUE(made->BILLABLE().AsBoolean());
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().first().caption, QStringLiteral("Error Compiling Script"));
}

TEST_P(Scripts, DefaultBillable)
{
    storeFunctions(QString(), QStringLiteral("function billnewinquiry: Boolean;\r\nbegin\r\n  Result := CMFieldAsBoolean('vip', false);\r\nend;"));
    // Time tracking off outweighs the other two settings, although each of them alone would lead
    // to true.
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=0\r\nBillUseEval=1\r\nBillNewInq=1"));
    EXPECT_FALSE(logic()->GetDefaultBillable()) << "time tracking off: never billable, no script run";
    EXPECT_EQ(cache.compiles(), 0);
    // With BillUseEval at 0 the stored BillNewInq decides, and the script is left aside.
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=1\r\nBillUseEval=0\r\nBillNewInq=1"));
    EXPECT_TRUE(logic()->GetDefaultBillable());
    // The settings are now the other way round: BillNewInq says no, the script says yes for this
    // contact, and the script wins.
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=1\r\nBillUseEval=1\r\nBillNewInq=0"));
    EXPECT_TRUE(logic()->GetDefaultBillable());
    auto other = logic();
    // For an unknown contact 'vip' cannot be read and counts as false, so the inquiry is not
    // billable.
    other->SetContactId(QStringLiteral("999999"));
    EXPECT_FALSE(other->GetDefaultBillable());
    // A script that raises leaves the inquiry not billable and shows the error. The single prompt
    // counted for the whole test shows that none of the earlier calls reported one.
    storeFunctions(QString(), QStringLiteral("function billnewinquiry: Boolean; begin raise Exception.Create('no'); end;"));
    EXPECT_FALSE(logic()->GetDefaultBillable());
    EXPECT_EQ(prompter.prompts().size(), 1);
}

KV_DB_INSTANTIATE(Scripts);

} // namespace
} // namespace kvtest
