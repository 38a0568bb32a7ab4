// Standard routines: each row evaluates one expression.
#include "scripttest.h"

#include <gtest/gtest.h>

using namespace kvtest::ps;

namespace {

// One expression and its expected outcome. scriptFor turns the row into a function named F, and
// the test compares what calling F gives with the expected text.
struct Expr {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // ASCII letters, digits and underscores, or GoogleTest rejects it.
    const char *name;
    // Pascal result type of the generated function. The value is assigned to a result of this type
    // before it is shown, so it has to accept what the expression gives. The three placeholder
    // rows ignore it, because their scripts spell out their own header.
    const char *type;
    // Pascal source text, or one of the placeholders X, Y and Z that scriptFor swaps for a whole
    // script.
    const char *expr;
    // A leading = asks for the exact text, and = alone means an empty string. A leading ! asks for
    // an error containing the rest.
    const char *expect;
};

// Two escaping layers meet here: C++ halves each double backslash before Pascal sees the string,
// so the LastDelimiter row searches c:\dir\file.name.txt, whose last dot is character 17. Date
// serials count days from 1899-12-30, which makes that date 0 and the EncodeDate sum 36526. In a
// negative serial the fraction still runs forward in the day: -1.25 is the day before the base
// date at 06:00. The DayOfWeek row gives 54 because Thursday is 5 counted from Sunday and 4
// counted from Monday.
const Expr kBuiltins[] = {
    // strings
    {"Length", "Integer", "Length('hello')", "=5"},
    {"Copy", "String", "Copy('abcdef', 2, 3)", "=bcd"},
    {"Copy_past_end", "String", "Copy('abc', 2, 99)", "=bc"},
    {"Copy_start_beyond", "String", "Copy('abc', 5, 1)", "="},
    {"Copy_start_zero", "String", "Copy('abc', 0, 2)", "=ab"},
    {"Copy_two_args", "String", "Copy('abcdef', 4)", "=def"},
    {"Pos_found", "Integer", "Pos('cd', 'abcdcd')", "=3"},
    {"Pos_missing", "Integer", "Pos('x', 'abc')", "=0"},
    {"PosEx", "Integer", "PosEx('cd', 'abcdcd', 4)", "=5"},
    {"Pos_empty_needle", "Integer", "Pos('', 'abc') + PosEx('', 'abc', 1)", "=0"},
    {"LeftStr_RightStr_MidStr", "String", "LeftStr('abcdef', 2) + RightStr('abcdef', 2) + MidStr('abcdef', 3, 2) + LeftStr('ab', 9)", "=abefcdab"},
    {"ReverseString", "String", "ReverseString('abc')", "=cba"},
    {"ContainsText_StartsText_EndsText", "String", "BoolToStr(ContainsText('Hello World', 'WORLD'), True) + BoolToStr(StartsText('he', 'Hello'), True) + BoolToStr(EndsStr('LO', 'Hello'), True)", "=TrueTrueFalse"},
    {"LastDelimiter", "Integer", "LastDelimiter('.\\', 'c:\\dir\\file.name.txt')", "=17"},
    {"Trim", "String", "'[' + Trim('  a b '#9) + ']'", "=[a b]"},
    {"TrimLeft", "String", "'[' + TrimLeft('  a ') + ']'", "=[a ]"},
    {"TrimRight", "String", "'[' + TrimRight('  a ') + ']'", "=[  a]"},
    {"UpperCase", "String", "UpperCase('abC1')", "=ABC1"},
    {"LowerCase", "String", "LowerCase('ABc1')", "=abc1"},
    {"AnsiUpperCase", "String", "AnsiUpperCase('\xC3\xA9t\xC3\xA9')", "=\xC3\x89T\xC3\x89"},
    {"IntToStr_negative", "String", "IntToStr(-42)", "=-42"},
    {"StrToInt", "Integer", "StrToInt(' 123')", "=123"},
    {"StrToInt_hex", "Integer", "StrToInt('$1F')", "=31"},
    {"StrToInt_bad", "Integer", "StrToInt('12a')", "!'12a' is not a valid integer value"},
    {"StrToIntDef", "Integer", "StrToIntDef('zz', -1) + StrToIntDef('5', 0)", "=4"},
    {"IntToHex", "String", "IntToHex(255, 4)", "=00FF"},
    {"FloatToStr", "String", "FloatToStr(2.5) + ' ' + FloatToStr(10) + ' ' + FloatToStr(1/3)", "=2.5 10 0.333333333333333"},
    {"FloatToStr_exponent", "String", "FloatToStr(1.5E-7) + ' ' + FloatToStr(1E20)", "=1.5E-7 1E20"},
    {"StrToFloat", "Double", "StrToFloat('3.25') * 2", "=6.5"},
    {"StrToFloat_bad", "Double", "StrToFloat('3,25')", "!'3,25' is not a valid floating point value"},
    {"StrToFloatDef", "Double", "StrToFloatDef('x', 1.5)", "=1.5"},
    {"Format_mixed", "String", "Format('%s has %d items (%.2f%%)', ['Box', 3, 12.345])", "=Box has 3 items (12.35%)"},
    {"Format_width", "String", "Format('[%5d][%-4s][%3s]', [42, 'ab', 'abcd'])", "=[   42][ab  ][abcd]"},
    {"Format_zero_pad_hex", "String", "Format('%.4d %x %.3x', [7, 255, 10])", "=0007 FF 00A"},
    {"Format_index", "String", "Format('%1:s %0:s', ['a', 'b'])", "=b a"},
    {"Format_n_and_e", "String", "Format('%n|%e|%g', [1234567.891, 1234.5, 0.5])", "=1,234,567.89|1.23450000000000E+003|0.5"},
    {"Format_bad_arg", "String", "Format('%d', ['x'])", "!Format '%d' invalid or incompatible with argument"},
    {"Format_truncated_spec", "String", "Format('%5.', [1])", "!invalid or incompatible"},
    {"Format_missing_arg", "String", "Format('%s %s', ['x'])", "!invalid or incompatible"},
    {"FormatFloat", "String", "FormatFloat('#,##0.00', 1234.5) + ' ' + FormatFloat('0.###', 2.5) + ' ' + FormatFloat('000', 7)", "=1,234.50 2.5 007"},
    {"FormatFloat_negative_section", "String", "FormatFloat('0.0;(0.0)', -3.25)", "=(3.3)"},
    {"Chr_Ord", "Integer", "Ord(Chr(200))", "=200"},
    {"UpCase", "String", "UpCase('q')", "=Q"},
    {"StringOfChar", "String", "StringOfChar('-', 4)", "=----"},
    {"StringReplace_all", "String", "StringReplace('a.b.c', '.', '--', [rfReplaceAll])", "=a--b--c"},
    {"StringReplace_first_ignorecase", "String", "StringReplace('XaXa', 'x', 'y', [rfIgnoreCase])", "=yaXa"},
    {"StringReplace_all_ignorecase_growing", "String", "StringReplace('AbxaBAB', 'ab', '<ab>', [rfReplaceAll, rfIgnoreCase])", "=<ab>x<ab><ab>"},
    {"StringReplace_all_matches_do_not_overlap", "String", "StringReplace('aaaa', 'aa', 'aaa', [rfReplaceAll])", "=aaaaaa"},
    {"StringReplace_all_no_match", "String", "StringReplace('abc', 'x', 'yy', [rfReplaceAll])", "=abc"},
    {"CompareText", "Integer", "CompareText('abc', 'ABC')", "=0"},
    {"SameText", "Boolean", "SameText('Hello', 'hELLO')", "=True"},
    {"CompareStr_sign", "Boolean", "CompareStr('a', 'b') < 0", "=True"},
    {"QuotedStr", "String", "QuotedStr('O''Brien')", "='O''Brien'"},
    {"BoolToStr", "String", "BoolToStr(True) + BoolToStr(False) + BoolToStr(True, True)", "=-10True"},
    {"StrToBool", "Boolean", "StrToBool('true') and StrToBool('1') and not StrToBool('0')", "=True"},
    {"Insert_Delete", "String", "X", "=aXYbc"},
    // numbers
    {"Abs_int", "Integer", "Abs(-5)", "=5"},
    {"Abs_float", "Double", "Abs(-2.5)", "=2.5"},
    {"Round_half_even", "String", "IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Round(-1.5)) + IntToStr(Round(2.6))", "=24-23"},
    {"Trunc", "Integer", "Trunc(-3.9) + Trunc(3.9)", "=0"},
    {"Int_Frac", "Double", "Int(3.75) + Frac(3.75)", "=3.75"},
    {"Sqrt_Sqr", "Double", "Sqrt(16) + Sqr(3)", "=13"},
    {"Power", "Double", "Power(2, 10)", "=1024"},
    {"Min_Max", "Integer", "Min(3, 7) * 10 + Max(3, 7)", "=37"},
    {"Min_float", "Double", "Min(3, 2.5)", "=2.5"},
    {"Odd", "Boolean", "Odd(3) and not Odd(4)", "=True"},
    {"Inc_Dec", "Integer", "Y", "=13"},
    {"Succ_Pred", "Integer", "Succ(5) * 10 + Pred(5)", "=64"},
    {"Random_range", "Boolean", "(Random(10) >= 0) and (Random(10) < 10) and (Random < 1)", "=True"},
    {"Ceil_Floor", "Integer", "Ceil(1.2) * 10 + Floor(-1.2)", "=18"},
    // dates (clock fixed at 2024-02-29 13:45:30.250, a Thursday)
    {"Now", "String", "FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Now)", "=2024-02-29 13:45:30.250"},
    {"Date", "String", "FormatDateTime('c', Date)", "=2024-02-29"},
    {"Time", "String", "TimeToStr(Time)", "=13:45:30"},
    {"Date_is_whole", "Boolean", "Frac(Date) = 0", "=True"},
    {"EncodeDate_serial", "Double", "EncodeDate(1899, 12, 30) + EncodeDate(2000, 1, 1)", "=36526"},
    {"EncodeDate_invalid", "Double", "EncodeDate(2023, 2, 29)", "!Invalid argument to date encode"},
    {"EncodeTime", "Double", "EncodeTime(12, 0, 0, 0)", "=0.5"},
    {"DecodeDate", "String", "Z", "=2024/2/29"},
    {"DayOfWeek", "Integer", "DayOfWeek(Now) * 10 + DayOfTheWeek(Now)", "=54"},
    {"DayOfWeek_sunday", "Integer", "DayOfWeek(EncodeDate(2024, 3, 3))", "=1"},
    {"IncDay", "String", "DateToStr(IncDay(EncodeDate(2024, 2, 28), 2))", "=2024-03-01"},
    {"IncDay_negative", "String", "DateToStr(IncDay(EncodeDate(2024, 1, 1), -1))", "=2023-12-31"},
    {"IncMonth_clamps", "String", "DateToStr(IncMonth(EncodeDate(2024, 1, 31)))", "=2024-02-29"},
    {"IncYear", "String", "DateToStr(IncYear(EncodeDate(2024, 2, 29), 1))", "=2025-02-28"},
    {"IncHour_minute", "String", "FormatDateTime('hh:nn', IncMinute(IncHour(Date, 25), 5))", "=01:05"},
    {"DaysBetween", "Integer", "DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31))", "=365"},
    {"YearOf_MonthOf", "Integer", "YearOf(Now) * 100 + MonthOf(Now)", "=202402"},
    {"HourOf_MinuteOf", "Integer", "HourOf(Now) * 100 + MinuteOf(Now)", "=1345"},
    {"IsLeapYear", "Boolean", "IsLeapYear(2024) and not IsLeapYear(1900)", "=True"},
    {"DaysInAMonth", "Integer", "DaysInAMonth(2023, 2)", "=28"},
    {"FormatDateTime_names", "String", "FormatDateTime('dddd d mmmm yy, ddd mmm', Now)", "=Thursday 29 February 24, Thu Feb"},
    {"FormatDateTime_ampm", "String", "FormatDateTime('h:nn am/pm', Now)", "=1:45 pm"},
    {"FormatDateTime_quoted", "String", "FormatDateTime('\"day\" d', Now)", "=day 29"},
    {"DateTimeToStr", "String", "DateTimeToStr(EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0))", "=2024-05-06 07:08:09"},
    {"StrToDate", "Integer", "DayOf(StrToDate('2024-05-06'))", "=6"},
    {"StrToDateTime", "String", "FormatDateTime('yyyymmddhhnn', StrToDateTime('2024-05-06 07:08'))", "=202405060708"},
    {"StrToDateTime_bad", "Double", "StrToDateTime('soon')", "!'soon' is not a valid date and time"},
    {"Negative_datetime", "String", "FormatDateTime('yyyy-mm-dd hh:nn', -1.25)", "=1899-12-29 06:00"},
};

// Most rows fit the one-line template at the end. Insert, Delete, Inc, Dec and DecodeDate change
// variables passed to them, so their rows need declarations and several statements and get a fixed
// script instead.
QString scriptFor(const Expr &e)
{
    // Decoded as UTF-8 because the AnsiUpperCase row holds accented letters as raw bytes. The type
    // names are plain ASCII, so Latin-1 is enough for them.
    const QString expr = QString::fromUtf8(e.expr);
    // The whole expression must equal the placeholder, so longer expressions containing an X are
    // unaffected. The script goes from abcd to abc, then to aXYbc, and the last Delete with a
    // count of 0 must change nothing.
    if (expr == QLatin1String("X"))
        return QStringLiteral("function F: String; var s: String; begin s := 'abcd'; Delete(s, 4, 1); Insert('XY', s, 2); Delete(s, 1, 0); Result := s; end;");
    // Covers the forms with and without a step: 10 + 1 + 5 - 1 - 2 = 13.
    if (expr == QLatin1String("Y"))
        return QStringLiteral("function F: Integer; var i: Integer; begin i := 10; Inc(i); Inc(i, 5); Dec(i); Dec(i, 2); Result := i; end;");
    // DecodeDate returns its parts through three variables. Under the fixed clock they are joined
    // without padding, giving 2024/2/29.
    if (expr == QLatin1String("Z"))
        return QStringLiteral("function F: String; var y, m, d: Word; begin DecodeDate(Now, y, m, d); Result := IntToStr(y) + '/' + IntToStr(m) + '/' + IntToStr(d); end;");
    // Both values go in through a single arg call, which replaces the markers in one pass. A %1
    // inside the expression, as in the Format_index row, therefore stays as it is and is not taken
    // for a template marker.
    return QStringLiteral("function F: %1; begin Result := %2; end;").arg(QLatin1String(e.type), expr);
}

// Needs no state of its own, since every row gets a new engine inside outcome.
class PsBuiltins : public testing::TestWithParam<Expr> {};

// Runs once for each row, so a wrong result in one routine does not hide the results of the
// others.
TEST_P(PsBuiltins, GivesExpectedValue)
{
    const Expr &e = GetParam();
    // Uses the overload that fixes the clock at 2024-02-29 13:45:30.250. The date rows depend on
    // that, for example Now formatted down to the milliseconds.
    const QString got = outcome(scriptFor(e));
    const QString want = QString::fromUtf8(e.expect);
    // Errors are matched by substring because the engine puts a prefix and position before the
    // message, which the rows leave out. The ! is checked on its own and mid(1) drops it from the
    // wanted text, so a successful result that merely contains the words does not pass.
    if (want.startsWith(u'!'))
        EXPECT_TRUE(got.startsWith(u'!') && got.contains(want.mid(1))) << got.toStdString();
    else
        EXPECT_EQ(got.toStdString(), want.toStdString());
}

// Names each test after its row, so a single routine can be picked with a filter such as
// Table/PsBuiltins.GivesExpectedValue/Trim.
INSTANTIATE_TEST_SUITE_P(Table, PsBuiltins, testing::ValuesIn(kBuiltins),
                         [](const testing::TestParamInfo<Expr> &i) { return std::string(i.param.name); });

} // namespace
