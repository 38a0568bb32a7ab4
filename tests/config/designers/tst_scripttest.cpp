/*
 * Checks how a script is tried out from the designer: TestScript compiles the code, runs the one
 * function named and returns an outcome with a kind, a title and a text to show. A compile error
 * ends the trial before anything runs and also carries a line and column. While the script runs,
 * each field it reads is asked for through a callback that gets a title, a prompt and a proposed
 * value. The caret and function status texts are separate helpers that need no compiled script.
 */
#include <designers/scripttest.h>

#include <gtest/gtest.h>

using kv::config::ScriptTestOutcome;
using kv::config::TestScript;

TEST(ScriptTest, CaretStatusCountsLinesAndColumnsFromOne)
{
    const QString text = QStringLiteral("begin\n  x := 1;\nend");
    EXPECT_EQ(kv::config::ScriptCaretStatus(text, 0), QStringLiteral("Line: 1 - Pos: 1"));
    EXPECT_EQ(kv::config::ScriptCaretStatus(text, 5), QStringLiteral("Line: 1 - Pos: 6"));
    EXPECT_EQ(kv::config::ScriptCaretStatus(text, 6), QStringLiteral("Line: 2 - Pos: 1"));
    EXPECT_EQ(kv::config::ScriptCaretStatus(text, 8), QStringLiteral("Line: 2 - Pos: 3"));
    EXPECT_EQ(kv::config::ScriptCaretStatus(text, 999), QStringLiteral("Line: 3 - Pos: 4"));
    EXPECT_EQ(kv::config::ScriptFunctionStatus(QStringLiteral("getpriority")), QStringLiteral("this function name must be \"getpriority\""));
}

TEST(ScriptTest, SyntaxErrorIsRefusedWithLineAndColumn)
{
    const QString code = QStringLiteral("function getpriority: Integer;\nbegin\n  Result := 3 +;\nend;\n");
    // The empty callback is enough, as a script that does not compile never gets to ask for a
    // value.
    const ScriptTestOutcome outcome = TestScript(code, QStringLiteral("getpriority"), {});
    ASSERT_EQ(outcome.kind, ScriptTestOutcome::Kind::CompileFailed);
    EXPECT_EQ(outcome.title, QStringLiteral("Error Compiling Script"));
    EXPECT_TRUE(outcome.text.startsWith(QStringLiteral("An error occured compiling the script.\r\n")));
    // The ";" where the right operand of "+" should be: line 3, column 16.
    EXPECT_EQ(outcome.line, 3);
    EXPECT_EQ(outcome.column, 16);
    EXPECT_TRUE(outcome.text.contains(QStringLiteral("(3:16)"))) << outcome.text.toStdString();
}

TEST(ScriptTest, AllSixTestFunctionsCompileAndAskTheTester)
{
    const QString code = QStringLiteral(
        "function getpriority: Integer;\n"
        "var s: String;\n"
        "begin\n"
        "  s := CMFieldAsString('CONTACT1.KEY1', 'none') + InqFieldAsString('CATEGORY');\n"
        "  if CMFieldAsBoolean('VIP', False) then\n"
        "    Result := CMFieldAsInteger('LEVEL', 4) + Trunc(CMFieldAsFloat('RATE', 1.5))\n"
        "  else\n"
        "    Result := 0;\n"
        "  if CMFieldAsDateTime('SINCE', 0) > 0 then Result := Result + 100;\n"
        "end;\n");
    QStringList prompts;
    // Plays the tester. It picks the answer by the type named in the prompt and records each
    // prompt; prompts is captured by reference, so it has to outlive the call to TestScript.
    const auto ask = [&prompts](const QString &title, const QString &prompt, const QString &proposal) {
        EXPECT_EQ(title, QStringLiteral("Kelvaro Script Test"));
        prompts << prompt;
        if (prompt.contains(QLatin1String("boolean")))
            return QStringLiteral("True");
        if (prompt.contains(QLatin1String("date/time")))
            return QStringLiteral("2026-12-18T10:00:00");
        if (prompt.contains(QLatin1String("float")))
            return QStringLiteral("2");
        return proposal; // cancelled: the proposal stands
    };
    const ScriptTestOutcome outcome = TestScript(code, QStringLiteral("getpriority"), ask);
    ASSERT_EQ(outcome.kind, ScriptTestOutcome::Kind::Succeeded) << outcome.text.toStdString();
    // VIP is answered True, so the first branch runs: LEVEL keeps its proposal 4 and RATE is
    // answered 2, which makes 6, and the date after 0 adds 100. The script's own default of 1.5
    // for RATE would give 105, so 106 also proves that the answer was used.
    EXPECT_EQ(outcome.text, QStringLiteral("Result is: 106"));
    EXPECT_TRUE(prompts.contains(QStringLiteral("Enter a test value for the string field CONTACT1.KEY1")));
    EXPECT_TRUE(prompts.contains(QStringLiteral("Enter a test value for the integer field LEVEL")));
    // One prompt for each field call: two strings and one each of boolean, integer, float and
    // date/time.
    EXPECT_EQ(prompts.size(), 6);
}

TEST(ScriptTest, RunErrorAndMissingFunctionAreReported)
{
    // The script compiles and fails only when run, so the outcome has its own kind and title, and
    // the text keeps the message of the exception.
    const ScriptTestOutcome raised = TestScript(
        QStringLiteral("function billnewinquiry: String;\nbegin\n  raise Exception.Create('no rate');\nend;"),
        QStringLiteral("billnewinquiry"), {});
    ASSERT_EQ(raised.kind, ScriptTestOutcome::Kind::RunFailed);
    EXPECT_EQ(raised.title, QStringLiteral("Error Executing Script"));
    EXPECT_TRUE(raised.text.startsWith(QStringLiteral("An error occured executing the script.\r\n")));
    EXPECT_TRUE(raised.text.contains(QLatin1String("no rate")));

    // No main begin..end is needed; a script lacking the function fails at run.
    const ScriptTestOutcome missing = TestScript(QStringLiteral("function other: Integer; begin Result := 1; end;"),
                                                 QStringLiteral("getpriority"), {});
    EXPECT_EQ(missing.kind, ScriptTestOutcome::Kind::RunFailed);
}
