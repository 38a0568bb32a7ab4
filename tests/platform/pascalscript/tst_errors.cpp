// Compile errors (with position), run-time errors and the run limits.
#include "scripttest.h"

#include <gtest/gtest.h>

using namespace kvtest::ps;
using kv::pascalscript::Engine;

namespace {

// A script that must be refused at compile time, with the place and the start of the message the
// engine has to report.
struct CompileCase {
    const char *name;
    // Newlines in the text decide the expected line, so reformatting a script here also means
    // recounting line and column.
    const char *source;
    // Counted from 1, like the column.
    int line;
    // Points at the start of the token the error is blamed on. In "  Result := Foo + 1;" the name
    // Foo starts at column 13.
    int column;
    // Compared as a prefix, so a row may stop early where the rest of the message does not matter,
    // as the com_getactive row does.
    const char *message;
};

// Which token gets the blame varies with the kind of error. A missing semicolon is reported at the
// token found in its place (4:3, the second P), and a missing end at the end of the text (4:1,
// after the last newline). A bad assignment points at the right-hand value (column 8), a bad
// operator at the operator itself (column 10), and a wrong argument count at the routine's name
// rather than at an argument.
const CompileCase kCompile[] = {
    {"unknown_identifier", "function F: Integer;\nbegin\n  Result := Foo + 1;\nend;", 3, 13, "Unknown identifier 'Foo'"},
    {"missing_semicolon", "procedure P;\nbegin\n  P\n  P;\nend;", 4, 3, "';' expected but 'P' found"},
    {"missing_end", "procedure P;\nbegin\n  P;\n", 4, 1, "'end' expected but end of script found"},
    {"type_mismatch_assign", "procedure P;\nvar i: Integer;\nbegin\n  i := 'abc';\nend;", 4, 8, "Incompatible types: 'Integer' and 'String'"},
    {"type_mismatch_operator", "procedure P;\nvar b: Boolean;\nbegin\n  b := 1 + True;\nend;", 4, 10, "Operator '+' cannot be applied to 'Integer' and 'Boolean'"},
    {"condition_not_boolean", "procedure P;\nbegin\n  if 1 then P;\nend;", 3, 6, "Incompatible types: 'Boolean' and 'Integer'"},
    {"unterminated_string", "procedure P;\nbegin\n  P('abc);\nend;", 3, 5, "Unterminated string"},
    {"unterminated_comment", "procedure P; { never closed\nbegin end;", 1, 14, "Unterminated comment"},
    {"too_many_args", "procedure Q(a: Integer); begin end;\nprocedure P;\nbegin\n  Q(1, 2);\nend;", 4, 3, "Too many actual parameters for 'Q'"},
    {"not_enough_args", "procedure P;\nbegin\n  Copy('a');\nend;", 3, 3, "Not enough actual parameters for 'Copy'"},
    {"var_param_needs_variable", "procedure Q(var a: Integer); begin end;\nprocedure P;\nbegin\n  Q(1 + 2);\nend;", 4, 3, "Variable required"},
    {"procedure_has_no_value", "procedure Q; begin end;\nfunction F: Integer;\nbegin\n  Result := Q;\nend;", 4, 13, "Procedure 'Q' does not return a value"},
    {"redeclared", "var A: Integer;\nvar a: String;\nbegin end.", 2, 5, "Identifier redeclared: 'a'"},
    {"break_outside_loop", "procedure P;\nbegin\n  Break;\nend;", 3, 3, "'Break' outside of a loop"},
    {"unsatisfied_forward", "procedure P; forward;\nbegin end.", 1, 11, "Unsatisfied forward declaration: 'P'"},
    {"unknown_type", "var x: TFoo;\nbegin end.", 1, 8, "Unknown type 'TFoo'"},
    {"with_unsupported", "procedure P;\nbegin\n  with X do ;\nend;", 3, 3, "'with' statements are not supported"},
    {"record_unsupported", "type R = record a: Integer; end;\nbegin end.", 1, 10, "'record' types are not supported"},
    {"nested_routine_unsupported", "procedure P;\n  procedure Q; begin end;\nbegin end;", 2, 3, "Nested routines are not supported"},
    {"com_create_ole_object", "procedure P;\nvar o: Variant;\nbegin\n  o := CreateOleObject('Word.Application');\nend;", 4, 8,
     "COM is not available here: 'CreateOleObject' cannot be used in scripts"},
    {"com_type", "var g: TGUID;\nbegin end.", 1, 8, "COM is not available here: 'TGUID'"},
    {"com_getactive", "procedure P;\nbegin\n  GetActiveOleObject('x');\nend;", 3, 3, "COM is not available here"},
    {"constant_expected", "procedure P;\nvar i: Integer;\nbegin\n  case 1 of i: ; end;\nend;", 4, 13, "Constant expression expected"},
    {"stray_text_after_end", "begin end. garbage", 1, 12, "Unexpected 'garbage'"},
    {"array_too_large", "var a: array[0..9999, 0..9999] of Integer;\nbegin end.", 1, 23, "Array too large"},
    {"array_bound_not_integer", "var a: array[0..1.0E30] of Integer;\nbegin end.", 1, 17, "Ordinal constant expected"},
    {"stringlist_unknown_member", "var L: TStringList;\nbegin L.LoadFromFile('x'); end.", 2, 9, "TStringList has no member 'LoadFromFile'"},
    {"other_classes_unsupported", "var L: TFileStream;\nbegin end.", 1, 8, "Unknown type 'TFileStream'"},
    {"constant_division_by_zero", "const X = 1 div 0;\nbegin end.", 1, 13, "Division by zero"},
};

class PsCompileErrors : public testing::TestWithParam<CompileCase> {};

// Checks the same failure through both channels, the structured compileError and the text in the
// returned result, so the two cannot drift apart.
TEST_P(PsCompileErrors, ReportPositionAndMessage)
{
    const CompileCase &c = GetParam();
    Engine e;
    kv::Result<void> r = e.compile(QString::fromUtf8(c.source));
    // An ASSERT, because the position and message checks below mean nothing if the script
    // compiled.
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(e.compileError().message.startsWith(QString::fromUtf8(c.message))) << e.compileError().message.toStdString();
    EXPECT_EQ(e.compileError().line, c.line) << r.error().toStdString();
    EXPECT_EQ(e.compileError().column, c.column) << r.error().toStdString();
    // The returned text must carry the position as well, for example (3:13) for the unknown
    // identifier.
    EXPECT_TRUE(r.error().contains(QStringLiteral("(%1:%2)").arg(c.line).arg(c.column))) << r.error().toStdString();
    // A refused script must not leave the engine claiming that it has something to run.
    EXPECT_FALSE(e.isCompiled());
}

INSTANTIATE_TEST_SUITE_P(Table, PsCompileErrors, testing::ValuesIn(kCompile),
                         [](const testing::TestParamInfo<CompileCase> &i) { return std::string(i.param.name); });

const Case kRuntime[] = {
    {"div_by_zero", "function F: Integer;\nvar z: Integer;\nbegin\n  z := 0;\n  Result := 10 div z;\nend;", "![Runtime error] (5:3): Division by zero"},
    {"mod_by_zero", "function F: Integer; var z: Integer; begin Result := 1 mod z; end;", "!Division by zero"},
    {"float_div_by_zero", "function F: Double; var z: Double; begin Result := 1 / z; end;", "!Floating point division by zero"},
    {"convert_error", "function F: Integer;\nbegin\n  Result := StrToInt('abc');\nend;", "![Runtime error] (3:3): 'abc' is not a valid integer value"},
    {"raised_by_script", "function F: Integer;\nbegin\n  raise Exception.Create('custom failure');\nend;", "![Runtime error] (3:3): custom failure"},
    {"raise_exception_routine", "procedure F; begin RaiseException(erCustomError, 'from routine'); end;", "!from routine"},
    {"raise_outside_handler", "procedure F; begin raise; end;", "!only allowed in an exception handler"},
    {"string_index_range", "function F: Char; var s: String; begin s := 'ab'; Result := s[3]; end;", "!String index 3 out of range (length 2)"},
    {"array_index_range", "function F: Integer; var a: array[1..3] of Integer; begin Result := a[4]; end;", "!Array index 4 out of range (1..3)"},
    {"dynamic_array_empty", "function F: Integer; var a: array of Integer; begin Result := a[0]; end;", "!Array index 0 out of range (empty array)"},
    {"variant_conversion", "function F: Integer; var v: Variant; begin v := 'abc'; Result := v; end;", "!Could not convert variant of type (String) into type (Integer)"},
    {"variant_null_conversion", "function F: Integer; var v: Variant; begin v := Null; Result := v; end;", "!Could not convert variant of type (Null) into type (Integer)"},
    {"error_inside_callee_has_callee_position", "procedure G;\nbegin\n  StrToInt('q');\nend;\nprocedure F;\nbegin\n  G;\nend;", "!(3:3)"},
    {"stack_overflow", "function F: Integer; begin Result := F + 1; end;", "!Stack overflow"},
    {"error_in_if_branch_has_the_if_position", "function F: Integer;\nvar z: Integer;\nbegin\n  Result := 1;\n  if z = 0 then\n    Result := 1 div z;\nend;",
     "![Runtime error] (5:3): Division by zero"},
    {"error_in_if_block_has_the_statement_position",
     "function F: Integer;\nvar z: Integer;\nbegin\n  if z = 0 then\n  begin\n    Result := 1;\n    Result := 1 div z;\n  end;\nend;",
     "![Runtime error] (7:5): Division by zero"},
    {"error_in_recursive_callee_has_callee_position",
     "function G(n: Integer): Integer;\nbegin\n  if n = 0 then\n    Result := StrToInt('q')\n  else\n    Result := G(n - 1) + 1;\nend;\nfunction F: Integer;\nbegin\n  Result := G(5);\nend;",
     "!(3:3)"},
    {"stack_overflow_through_if", "function G(n: Integer): Integer; begin if n >= 0 then Result := G(n + 1) + 1 else Result := 0; end; function F: Integer; begin Result := G(0); end;",
     "!Stack overflow"},
    {"unknown_entry_point", "procedure onCreate; begin end;", "!Unknown procedure 'onFinish'", "onFinish"},
    {"entry_wrong_arguments", "procedure F(a: Integer); begin end;", "!'F' takes 1 argument(s), 0 given"},
    {"string_doubling_is_bounded", "function F: Integer; var s: String; i: Integer; begin s := 'x'; for i := 1 to 40 do s := s + s; Result := Length(s); end;", "!String or array too long"},
    {"string_of_char_is_bounded", "function F: String; begin Result := StringOfChar('x', 2000000000); end;", "!String or array too long"},
    {"set_length_is_bounded", "function F: Integer; var a: array of Integer; begin SetLength(a, 2000000000); Result := Length(a); end;", "!String or array too long"},
    {"real_to_integer_overflow", "function F: Integer; var v: Variant; begin v := 1.0E30; Result := v; end;", "!out of the Integer range"},
    {"round_overflow", "function F: Integer; begin Result := Round(1.0E30); end;", "!Invalid floating point operation"},
    {"date_out_of_range", "function F: String; begin Result := DateToStr(1.0E12); end;", "!Invalid date and time value"},
    {"stringlist_not_created", "function F: Integer;\nvar L: TStringList;\nbegin\n  Result := L.Count;\nend;", "![Runtime error] (4:3): The string list is nil (not created)"},
    {"stringlist_index", "function F: String; var L: TStringList; begin L := TStringList.Create; Result := L[0]; end;", "!List index out of bounds (0)"},
    {"invalid_time", "function F: Double; begin Result := EncodeTime(25, 0, 0, 0); end;", "!Invalid argument to time encode"},
};

class PsRuntimeErrors : public testing::TestWithParam<Case> {};

// Each row must compile and then fail inside call. The row for onFinish fails because the script
// has no such routine, and the row with the wrong argument count because outcome passes no
// arguments.
TEST_P(PsRuntimeErrors, ReportMessage)
{
    const Case &c = GetParam();
    const QString got = outcome(QString::fromUtf8(c.source), QString::fromLatin1(c.entry));
    const QString want = QString::fromUtf8(c.expect);
    // outcome puts ! before compile errors too, so the message text is what shows that the script
    // failed at the intended stage. The substring match lets most rows leave out the prefix and
    // position.
    EXPECT_TRUE(got.startsWith(u'!') && got.contains(want.mid(1))) << got.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, PsRuntimeErrors, testing::ValuesIn(kRuntime),
                         [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// The loop body is empty, so the loop itself has to use up steps; counting only the statements in
// the body would never stop it.
TEST(PsLimits, StepLimitStopsEndlessLoop)
{
    Engine e;
    e.setStepLimit(100000);
    ASSERT_TRUE(e.compile(QStringLiteral("procedure Spin; begin while True do ; end;")).ok());
    auto r = e.call(QStringLiteral("Spin"));
    // r.error() is read next, so the test must not go on with a successful result.
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("step limit"))) << r.error().toStdString();
}

TEST(PsLimits, TimeLimitStopsEndlessLoop)
{
    Engine e;
    // Takes the step limit out of the way, so that only the time limit can end the loop. With a
    // step limit in force, either one might come first and the message would vary.
    e.setStepLimit(0);
    e.setTimeLimit(50);
    ASSERT_TRUE(e.compile(QStringLiteral("procedure Spin; var i: Integer; begin repeat i := i + 1; until False; end;")).ok());
    auto r = e.call(QStringLiteral("Spin"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("time limit"))) << r.error().toStdString();
}

// A limit that a try block could swallow would let a script run on for ever, so the except branch
// here must not be entered.
TEST(PsLimits, ScriptCannotCatchTheLimit)
{
    Engine e;
    e.setStepLimit(10000);
    // Caught is a script global that Get reads in a later call. It starts at 0, and only the
    // except branch sets it to 1.
    ASSERT_TRUE(e.compile(QStringLiteral("var Caught: Integer;\n"
                                         "procedure Spin; begin try while True do ; except Caught := 1; end; end;\n"
                                         "function Get: Integer; begin Result := Caught; end;"))
                    .ok());
    EXPECT_FALSE(e.call(QStringLiteral("Spin")).ok());
    // Also shows that the engine still answers calls after a limit has stopped a run.
    EXPECT_EQ(e.call(QStringLiteral("Get")).value().toInt(), 0);
}

TEST(PsLimits, LimitAppliesPerRunNotPerEngine)
{
    Engine e;
    // The numbers belong together: one run of 3000 passes must fit into 5000 steps, while five
    // runs make 15000 passes and would not fit if the count carried over. Charging two steps for
    // each pass would already break the test, at 6000.
    e.setStepLimit(5000);
    ASSERT_TRUE(e.compile(QStringLiteral("procedure Work; var i: Integer; begin for i := 1 to 3000 do ; end;")).ok()) << e.compileError().text().toStdString();
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(e.call(QStringLiteral("Work")).ok());
}

// Tries the limit from both sides. D calls itself once for each unit of n, so D(40) nests 41 calls
// deep and fits under 50, while D(60) would need 61.
TEST(PsLimits, RecursionDepthIsConfigurable)
{
    Engine e;
    e.setMaxCallDepth(50);
    ASSERT_TRUE(e.compile(QStringLiteral("function D(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := D(n - 1) + 1; end;")).ok());
    // Each level adds 1 on the way back, so a result of 40 shows that all the nested calls
    // returned properly.
    EXPECT_EQ(e.call(QStringLiteral("D"), {40}).value().toInt(), 40);
    auto r = e.call(QStringLiteral("D"), {60});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("Stack overflow")));
}

TEST(PsEngine, CallBeforeCompileFails)
{
    Engine e;
    auto r = e.call(QStringLiteral("F"));
    ASSERT_FALSE(r.ok());
    // Compared in full, since there is no script and so no position to put into the message.
    EXPECT_EQ(r.error(), QStringLiteral("No script is compiled"));
}

// Keeping the old script after a failed compile would let a caller run code that no longer matches
// the source it just passed in.
TEST(PsEngine, FailedCompileDropsPreviousScript)
{
    Engine e;
    ASSERT_TRUE(e.compile(QStringLiteral("function F: Integer; begin Result := 1; end;")).ok());
    // Fails because an expression is missing after the assignment sign. The script still declares
    // F, so the call below also shows that no half-built F is left behind.
    ASSERT_FALSE(e.compile(QStringLiteral("function F: Integer; begin Result := ; end;")).ok());
    EXPECT_FALSE(e.call(QStringLiteral("F")).ok());
}

// The second call uses the same compiled script without another compile, so the error may not
// leave behind state that spoils later runs: 100 div 4 must give 25.
TEST(PsEngine, EngineIsReusableAfterRuntimeError)
{
    Engine e;
    ASSERT_TRUE(e.compile(QStringLiteral("function F(n: Integer): Integer; begin Result := 100 div n; end;")).ok());
    EXPECT_FALSE(e.call(QStringLiteral("F"), {0}).ok());
    EXPECT_EQ(e.call(QStringLiteral("F"), {4}).value().toInt(), 25);
}

TEST(PsGarbage, DeepNestingIsACompileErrorNotACrash)
{
    Engine e;
    // The parentheses are balanced, so depth is the only thing wrong with this expression.
    // Following all 100000 levels by recursion could exhaust the native stack and kill the test
    // process.
    const QString deepExpr = QStringLiteral("function F: Integer; begin Result := ") + QString(100000, u'(') + QStringLiteral("1") +
                             QString(100000, u')') + QStringLiteral("; end;");
    ASSERT_FALSE(e.compile(deepExpr).ok());
    EXPECT_TRUE(e.compileError().message.contains(QStringLiteral("nested too deeply")));
    // Statements nest separately from expressions, so they get their own check: 50000 ifs, each
    // the body of the one before it.
    QString deepStmt = QStringLiteral("procedure P; begin ");
    for (int k = 0; k < 50000; ++k)
        deepStmt += QStringLiteral("if True then ");
    deepStmt += QStringLiteral("P; end;");
    ASSERT_FALSE(e.compile(deepStmt).ok());
    EXPECT_TRUE(e.compileError().message.contains(QStringLiteral("nested too deeply")));
}

TEST(PsGarbage, RandomMutationsNeverCrash)
{
    // Fixed-seed mutations of a script that uses most of the language; each
    // must either compile and run within the limits or fail with a message.
    const QString good = QStringLiteral(
        "const K = 3; type TA = array of String;\n"
        "var G: Integer; L: TA;\n"
        "function Pick(n: Integer; var acc: String): Boolean; var i: Integer;\n"
        "begin for i := 1 to n do begin case i mod K of 0: acc := acc + 'z'; 1..2: acc := acc + IntToStr(i); else acc := ''; end;\n"
        "if Length(acc) > 20 then Break; end; Result := Pos('1', acc) > 0; end;\n"
        "procedure Run; var s: String; v: Variant; begin SetLength(L, 2); L[0] := 'a'; s := Format('%s-%d', [L[0], G]);\n"
        "try v := s; if Pick(10, s) then G := G + Length(s) else raise Exception.Create(s); except on E: Exception do G := -1; end;\n"
        "while G > 100 do G := G div 2; repeat G := G + 1 until G >= K; end;\n"
        "begin Run; end.");
    // Characters are picked one at a time, so the keywords at the end are never inserted whole;
    // their letters just come up more often. The punctuation is there to open and close strings,
    // comments, brackets and ranges in odd places.
    const QString alphabet = QStringLiteral("();:=+-*/[]'#$.,{}0123456789abcdefghijklmnopqrstuvwxyz beginendifthenelse");
    // A fixed start value makes every run try the same scripts, so a failure can be repeated.
    quint32 seed = 12345;
    auto next = [&seed]() {
        // The unsigned 32-bit product wraps around by definition, which the generator relies on; a
        // signed type would overflow with undefined behaviour.
        seed = seed * 1103515245u + 12345u;
        // Drops the low 8 bits, which repeat with short periods in a generator of this kind, and
        // leaves values from 0 to 16777215.
        return (seed >> 8) & 0xFFFFFF;
    };
    // One engine serves all the rounds, so leftovers of a failed compile or an aborted run would
    // show up in later ones.
    Engine e;
    // A mutation can easily turn a loop into an endless one, for example by damaging its exit
    // condition; the limit keeps such a round short.
    e.setStepLimit(20000);
    int compiled = 0;
    for (int round = 0; round < 3000; ++round) {
        // Every round starts from the intact script, so damage does not pile up and a fair share
        // of the mutants stays close to valid code.
        QString s = good;
        const int edits = 1 + int(next() % 4);
        for (int k = 0; k < edits; ++k) {
            // The remainder needs a non-empty string. Four edits of at most five removed
            // characters take away 20, far less than the script's length.
            const int at = int(next() % quint32(s.size()));
            switch (next() % 3) {
            // Removes 1 to 5 characters; near the end, QString::remove simply stops at the last
            // one.
            case 0: s.remove(at, 1 + int(next() % 5)); break;
            case 1: s.insert(at, alphabet.at(int(next() % quint32(alphabet.size())))); break;
            default: s[at] = alphabet.at(int(next() % quint32(alphabet.size()))); break;
            }
        }
        // The results of both calls are ignored, because a mutant that compiles may still fail at
        // run time for good reason. What counts is that control comes back.
        if (e.compile(s).ok()) {
            ++compiled;
            (void)e.run();
            (void)e.call(QStringLiteral("Run"));
        } else {
            EXPECT_FALSE(e.compileError().message.isEmpty());
            EXPECT_GT(e.compileError().line, 0);
        }
    }
    // Guards against an empty success: if no mutant compiled, the rounds would have tested the
    // compiler alone and never run anything.
    EXPECT_GT(compiled, 0);
}

TEST(PsGarbage, NeverCrashes)
{
    // Truncations and random cuts of a valid script must give errors, not crashes.
    const QString good = QStringLiteral(
        "program P; const C = 'x''y'#13; type T = array of Integer; var G: Integer;\n"
        "function F(var a: T; const s: String): Integer; var i: Integer;\n"
        "begin try for i := 0 to High(a) do case a[i] of 1..3: Inc(G); else G := G + Length(s); end;\n"
        "except on E: Exception do raise; end; if G in [1, 2] then Exit(G) else Result := Pos('y', C); end;\n"
        "begin repeat G := G + 1 until G > 3; while G > 0 do G := G - 1; end.");
    // Reused for all the cuts, so the intact script at the end is compiled after a long series of
    // broken ones.
    Engine e;
    // Each position gives two scripts, one ending just before it and one with only that character
    // missing. At 0 these are the empty text and a script that starts with rogram.
    for (int cut = 0; cut < good.size(); ++cut) {
        (void)e.compile(good.left(cut));
        (void)e.compile(good.left(cut) + good.mid(cut + 1));
    }
    // Shows that the cuts were taken from a valid script, and that the failed compiles before it
    // left nothing behind that gets in the way.
    EXPECT_TRUE(e.compile(good).ok()) << e.compileError().text().toStdString();
    // The main block counts G up to 4 and back down to 0, so it ends by itself.
    EXPECT_TRUE(e.run().ok());
}

} // namespace

namespace {

// Doubles a string and keeps every copy; once a single string reaches its own
// cap the script catches that and keeps making new large strings, so only a
// limit on the whole run can end it.
const char kHoarder[] = "var Caught: Integer;\n"
                        "procedure Grow;\n"
                        "var s: String; L: TStringList;\n"
                        "begin\n"
                        "  L := TStringList.Create;\n"
                        "  s := 'x';\n"
                        "  while True do\n"
                        "  begin\n"
                        "    try\n"
                        "      s := s + s;\n"
                        "    except\n"
                        "      s := Copy(s, 2, Length(s) - 1) + 'y';\n"
                        "    end;\n"
                        "    L.Add(s);\n"
                        "  end;\n"
                        "end;\n"
                        "procedure GrowCaught; begin try Grow; except Caught := 1; end; end;\n"
                        "function Get: Integer; begin Result := Caught; end;\n";

} // namespace

// A run that keeps doubling strings ends with the memory-limit error, which
// the script cannot catch, instead of taking the machine's memory.
TEST(PsLimits, MemoryLimitEndsStringDoubling)
{
    Engine e;
    // The error text checked below names this limit as 256 MB, so the two have to change together.
    e.setMemoryLimit(qint64(256) * 1024 * 1024);
    ASSERT_TRUE(e.compile(QString::fromLatin1(kHoarder)).ok()) << e.compileError().text().toStdString();
    // Grow has a try block inside its loop, and GrowCaught puts another around the whole call. The
    // limit has to get through both.
    for (const char *routine : {"Grow", "GrowCaught"}) {
        SCOPED_TRACE(routine);
        auto r = e.call(QString::fromLatin1(routine));
        // Leaves the whole test, not just this pass, so GrowCaught is not tried if Grow comes back
        // without an error.
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().contains(QStringLiteral("memory limit reached"))) << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(QStringLiteral("256 MB"))) << r.error().toStdString();
    }
    // Caught would be 1 if the handler in GrowCaught had run.
    EXPECT_EQ(e.call(QStringLiteral("Get")).value().toInt(), 0);
    // The memory of a stopped run is given back: the next run starts afresh.
    ASSERT_TRUE(e.compile(QStringLiteral("function Small: Integer; var s: String; begin s := StringOfChar('a', 1000000); Result := Length(s); end;")).ok());
    EXPECT_EQ(e.call(QStringLiteral("Small")).value().toInt(), 1000000);
}

// One request larger than the limit is refused before anything is allocated,
// also under the default limit every engine starts with.
TEST(PsLimits, DefaultMemoryLimitRefusesAHugeArray)
{
    EXPECT_GT(Engine::kDefaultMemoryLimit, 0);
    Engine e;
    // The count has to be large enough to go over the default memory limit, yet small enough not
    // to hit the separate length cap, which answers SetLength(a, 2000000000) with "String or array
    // too long".
    ASSERT_TRUE(e.compile(QStringLiteral("procedure Big; var a: array of String; begin SetLength(a, 60000000); end;")).ok())
        << e.compileError().text().toStdString();
    auto r = e.call(QStringLiteral("Big"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("memory limit reached"))) << r.error().toStdString();
    // After a limit of 0 a small array must still be granted, so zero cannot mean an allowance of
    // no bytes at all.
    e.setMemoryLimit(0);
    ASSERT_TRUE(e.compile(QStringLiteral("function Some: Integer; var a: array of Integer; begin SetLength(a, 1000); Result := Length(a); end;")).ok());
    EXPECT_EQ(e.call(QStringLiteral("Some")).value().toInt(), 1000);
}

// Doubling through a routine (every character replaced by two) is stopped as
// it happens, by the length of one string or by the memory limit, long before
// the step budget comes round; so is a script that keeps every result.
TEST(PsLimits, DoublingThroughReplacementIsStopped)
{
    Engine e;
    // Small enough for Keep to fill quickly: at one million characters a copy, 68 copies exceed
    // the 67108864 bytes even at one byte a character.
    e.setMemoryLimit(qint64(64) * 1024 * 1024);
    ASSERT_TRUE(e.compile(QStringLiteral(
                    "procedure Double;\n"
                    "var s: String;\n"
                    "begin\n"
                    "  s := 'x';\n"
                    "  while True do s := StringReplace(s, 'x', 'xx', [rfReplaceAll]);\n"
                    "end;\n"
                    "procedure Keep;\n"
                    "var s: String; L: TStringList;\n"
                    "begin\n"
                    "  L := TStringList.Create;\n"
                    "  s := StringOfChar('x', 1000000);\n"
                    "  while True do begin s := StringReplace(s, 'x', 'y', [rfReplaceAll]); s := StringReplace(s, 'y', 'x', [rfReplaceAll]); L.Add(s); end;\n"
                    "end;\n"))
                    .ok())
        << e.compileError().text().toStdString();
    // The length doubles with every pass and reaches 1048576 after 20, so very few steps are used
    // before a size limit has to act.
    auto r = e.call(QStringLiteral("Double"));
    ASSERT_FALSE(r.ok());
    // Either message is right, since it depends on the two limits which one a single growing
    // string meets first.
    EXPECT_TRUE(r.error().contains(QStringLiteral("too long")) || r.error().contains(QStringLiteral("memory limit reached")))
        << r.error().toStdString();
    // Here each string keeps its length of one million, so the length cap never applies and only
    // the total held by the list can end the run.
    r = e.call(QStringLiteral("Keep"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("memory limit reached"))) << r.error().toStdString();
}
