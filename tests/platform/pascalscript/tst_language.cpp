// Language constructs: each row is a script and the value its routine gives.
#include "scripttest.h"

#include <gtest/gtest.h>

using namespace kvtest::ps;

namespace {

// Runs short Pascal scripts and compares the value each one gives, written as text, with an
// expected string. The table feeds a parameterized test, so a construct is covered by adding a row
// with a unique name, a source and an expectation, and each row runs and reports as a test of its
// own. A leading '=' in the expectation asks for an exact match, a leading '!' for a failure
// containing the given text. Behaviour that needs several steps on one engine, such as running the
// main block or passing arguments from the host, is tested separately after the table.
const Case kLanguage[] = {
    // ---- lexing ----
    {"keywords_any_case", "FUNCTION f: INTEGER; BEGIN RESULT := 7; End;", "=7"},
    {"identifiers_any_case", "function F: Integer; var Count: Integer; begin COUNT := 2; count := cOuNt + 1; Result := Count; end;", "=3"},
    {"string_doubled_quote", "function F: String; begin Result := 'It''s'; end;", "=It's"},
    {"string_char_codes", "function F: String; begin Result := 'a'#65#$42'z'; end;", "=aABz"},
    {"string_crlf", "function F: Integer; begin Result := Length('x'#13#10'y'); end;", "=4"},
    {"empty_string", "function F: Integer; begin Result := Length(''); end;", "=0"},
    {"hex_literal", "function F: Integer; begin Result := $FF + $10; end;", "=271"},
    {"real_literal", "function F: Double; begin Result := 1.5e2 + 0.25; end;", "=150.25"},
    {"real_negative_exponent", "function F: Double; begin Result := 25E-1; end;", "=2.5"},
    {"comments_all_forms",
     "{ brace comment }\n(* paren\n comment *)\n// line comment\nfunction F: Integer; { x } begin (* y *) Result := 1; // z\nend;",
     "=1"},
    {"comment_markers_in_string", "function F: String; begin Result := '{not}(*a*)//b'; end;", "={not}(*a*)//b"},

    // ---- declarations ----
    {"program_header", "program Test; function F: Integer; begin Result := 4; end; begin end.", "=4"},
    {"uses_clause_ignored", "program P; uses SysUtils, DateUtils; function F: Integer; begin Result := 1; end;", "=1"},
    {"declarations_only", "procedure Nothing; begin end; function F: Integer; begin Result := 9; end;", "=9"},
    {"declarations_only_with_end_dot", "function F: Integer; begin Result := 9; end; end.", "=9"},
    {"global_var_and_const",
     "const Base = 10; Twice = Base * 2; var G: Integer; Name: String = 'x';\n"
     "procedure SetIt; begin G := Twice + 1; end;\n"
     "function F: String; begin SetIt; Result := Name + IntToStr(G); end;",
     "=x21"},
    {"typed_const", "const Rate: Double = 2; function F: Double; begin Result := Rate / 4; end;", "=0.5"},
    {"type_alias_and_enum",
     "type TCount = Integer; TColour = (Red, Green, Blue);\n"
     "function F: Integer; var c: TCount; k: TColour; begin k := Blue; c := Ord(k) + Ord(Green); Result := c; end;",
     "=3"},
    {"local_const_and_type", "function F: Integer; const K = 5; type T = Integer; var x: T; begin x := K; Result := x * 2; end;", "=10"},
    {"value_param_is_copy",
     "procedure Bump(x: Integer); begin x := x + 1; end;\n"
     "function F: Integer; var a: Integer; begin a := 1; Bump(a); Result := a; end;",
     "=1"},
    {"var_param",
     "procedure Bump(var x: Integer; by: Integer); begin x := x + by; end;\n"
     "function F: Integer; var a: Integer; begin a := 1; Bump(a, 5); Bump(a, 1); Result := a; end;",
     "=7"},
    {"var_param_string_passed_on",
     "procedure Add(var s: String); begin s := s + '!'; end;\n"
     "procedure Twice(var s: String); begin Add(s); Add(s); end;\n"
     "function F: String; var t: String; begin t := 'hi'; Twice(t); Result := t; end;",
     "=hi!!"},
    {"const_and_out_params",
     "procedure Split(const s: String; out a, b: String); begin a := Copy(s, 1, 1); b := Copy(s, 2, 99); end;\n"
     "function F: String; var x, y: String; begin Split('abc', x, y); Result := y + x; end;",
     "=bca"},
    {"assign_function_name", "function F: Integer; begin F := 12; end;", "=12"},
    {"result_default_zero", "function F: Integer; begin end;", "=0"},
    {"result_default_empty", "function F: String; begin end;", "="},
    {"exit_leaves_early", "function F: Integer; begin Result := 1; Exit; Result := 2; end;", "=1"},
    {"exit_with_value", "function F: Integer; var i: Integer; begin for i := 1 to 10 do if i = 4 then Exit(i * 10); Result := -1; end;", "=40"},
    {"recursion", "function Fact(n: Integer): Integer; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end;\n"
                  "function F: Integer; begin Result := Fact(10); end;",
     "=3628800"},
    {"recursion_through_name", "function G(n: Integer): Integer; begin if n = 0 then G := 0 else G := G(n - 1) + 2; end; function F: Integer; begin F := G(3); end;", "=6"},
    {"forward_declaration",
     "function IsEven(n: Integer): Boolean; forward;\n"
     "function IsOdd(n: Integer): Boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1); end;\n"
     "function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1); end;\n"
     "function F: Boolean; begin Result := IsEven(10) and IsOdd(7); end;",
     "=True"},
    {"nested_calls", "function Sq(x: Integer): Integer; begin Result := x * x; end;\n"
                     "function F: Integer; begin Result := Sq(Sq(2) + Sq(1)) + Length(IntToStr(Sq(100))); end;",
     "=30"},
    {"integer_operands_in_every_shape",
     "function F: String; var a, b: Integer; begin a := 7; b := 3;\n"
     "Result := IntToStr(a - b) + ',' + IntToStr(10 - a) + ',' + IntToStr(a - 2) + ',' + IntToStr(a div b) + ',' + IntToStr(20 mod a) + ','\n"
     "  + IntToStr(a * (b + 1)) + ',' + IntToStr((a + 1) - b) + ',' + BoolToStr(2 < a, True) + BoolToStr(a < 2, True) + BoolToStr(a > b, True)\n"
     "  + BoolToStr(a + 0 = 7, True) + BoolToStr(7 <> a + 0, True); end;",
     "=4,3,5,2,6,28,5,TrueFalseTrueTrueFalse"},
    {"operands_evaluate_left_to_right",
     "function Bump(var x: Integer): Integer; begin x := x + 10; Result := 1; end;\n"
     "function F: String; var b: Integer; begin b := 1; Result := IntToStr(Bump(b) + b); b := 1; Result := Result + ',' + IntToStr(b + Bump(b));\n"
     "b := 1; if b < Bump(b) then Result := Result + ',lt' else Result := Result + ',ge';\n"
     "b := 1; Result := Result + ',' + IntToStr(Bump(b) xor b); b := 1; if 1.0 * b < Bump(b) then Result := Result + ',lt' else Result := Result + ',ge'; end;",
     "=12,2,ge,10,ge"},
    {"if_branches_assign_locals_of_every_width",
     "function F: String; var i: Integer; b: Byte; c: Cardinal; q: Int64; t: Boolean; begin t := True;\n"
     "if t then i := 2147483647 + 1 else i := 0; if not t then b := 0 else b := 256 + 5; if t then c := -1; if t then q := 2147483647 + 1;\n"
     "Result := IntToStr(i) + ',' + IntToStr(b) + ',' + IntToStr(c) + ',' + IntToStr(q); end;",
     "=-2147483648,5,4294967295,2147483648"},
    {"deep_recursion_within_the_limit",
     "function Depth(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := Depth(n - 1) + 1; end;\n"
     "function F: Integer; begin Result := Depth(900); end;",
     "=900"},
    {"procedure_result_none", "procedure F; begin end;", "=(none)"},
    {"main_block_sets_globals", "var G: Integer; function F: Integer; begin Result := G; end; begin G := 5; end.", "=0"},

    // ---- statements ----
    {"if_else", "function F: String; var a: Integer; begin a := 3; if a > 2 then Result := 'big' else Result := 'small'; end;", "=big"},
    {"if_dangling_else",
     "function F: Integer; begin Result := 0; if True then if False then Result := 1 else Result := 2; end;", "=2"},
    {"compound", "function F: Integer; begin begin Result := 1; begin Result := Result + 1; end; end; end;", "=2"},
    {"case_ordinal",
     "function F: String; var i: Integer; begin for i := 0 to 12 do case i of 1: Result := Result + 'a'; 2, 3: Result := Result + 'b'; 5..7: Result := Result + 'c'; "
     "else Result := Result + '.'; end; end;",
     "=.abb.ccc....."},
    {"case_char", "function F: String; var c: Char; s: String; i: Integer; begin s := 'aZ5-'; for i := 1 to Length(s) do begin c := s[i]; case c of 'a'..'z': Result := Result + 'l'; 'A'..'Z': Result := Result + 'U'; '0'..'9': Result := Result + 'd'; else Result := Result + '?' end; end; end;",
     "=lUd?"},
    {"case_string",
     "function Kind(s: String): Integer; begin case LowerCase(s) of 'one': Result := 1; 'two', 'deux': Result := 2; else Result := -1; end; end;\n"
     "function F: String; begin Result := IntToStr(Kind('ONE')) + IntToStr(Kind('deux')) + IntToStr(Kind('x')); end;",
     "=12-1"},
    {"case_boolean", "function F: String; var b: Boolean; begin b := 2 > 1; case b of True: Result := 'yes'; False: Result := 'no'; end; end;", "=yes"},
    {"case_no_match_no_else", "function F: Integer; begin Result := 5; case 9 of 1: Result := 1; end; end;", "=5"},
    {"for_to", "function F: Integer; var i: Integer; begin for i := 1 to 100 do Result := Result + i; end;", "=5050"},
    {"for_ends_at_the_extreme_values",
     "function F: Integer; var i: Int64; begin Result := 0; for i := 9223372036854775806 to 9223372036854775807 do Result := Result + 1;\n"
     "for i := -9223372036854775807 downto -9223372036854775807 - 1 do Result := Result + 10; end;",
     "=22"},
    {"for_downto", "function F: String; var i: Integer; begin for i := 3 downto 1 do Result := Result + IntToStr(i); end;", "=321"},
    {"for_empty_range", "function F: Integer; var i: Integer; begin Result := 7; for i := 5 to 1 do Result := 0; end;", "=7"},
    {"for_char", "function F: String; var c: Char; begin for c := 'a' to 'e' do Result := Result + c; end;", "=abcde"},
    {"for_bounds_evaluated_once", "function F: Integer; var i, n: Integer; begin n := 3; for i := 1 to n do begin n := 10; Result := Result + 1; end; end;", "=3"},
    {"while_loop", "function F: Integer; var n: Integer; begin n := 1; while n < 1000 do n := n * 2; Result := n; end;", "=1024"},
    {"repeat_loop", "function F: Integer; var n: Integer; begin repeat n := n + 3; until n > 10; Result := n; end;", "=12"},
    {"break_and_continue",
     "function F: String; var i: Integer; begin for i := 1 to 10 do begin if i mod 2 = 0 then Continue; if i > 7 then Break; Result := Result + IntToStr(i); end; end;",
     "=1357"},
    {"break_in_while_and_repeat",
     "function F: Integer; var i: Integer; begin while True do begin i := i + 1; if i = 5 then Break; end; repeat i := i + 1; if i = 8 then Break; until False; Result := i; end;",
     "=8"},
    {"try_except_catches", "function F: String; begin try Result := 'a'; raise Exception.Create('boom'); Result := 'b'; except Result := Result + 'c'; end; end;", "=ac"},
    {"try_except_on_e_message",
     "function F: String; begin try StrToInt('x1'); except on E: Exception do Result := E.ClassName + ': ' + E.Message; end; end;",
     "=EConvertError: 'x1' is not a valid integer value"},
    {"try_except_specific_class",
     "function F: String; var a, b: Integer; begin b := 0; try a := 1 div b; except on E: EConvertError do Result := 'conv'; on E: EDivByZero do Result := 'div'; end; end;",
     "=div"},
    {"try_except_else",
     "function F: String; begin try raise Exception.Create('z'); except on E: EConvertError do Result := 'conv'; else Result := 'other'; end; end;",
     "=other"},
    {"try_except_unmatched_passes_on",
     "function G: String; begin try raise Exception.Create('deep'); except on E: EConvertError do Result := 'conv'; end; end;\n"
     "function F: String; begin try G; except on E: Exception do Result := 'outer ' + E.Message; end; end;",
     "=outer deep"},
    {"try_finally_runs", "var Log: String; procedure G; begin try Log := Log + 'a'; Exit; finally Log := Log + 'f'; end; end;\n"
                         "function F: String; begin G; Result := Log; end;",
     "=af"},
    {"try_finally_on_error",
     "var Log: String; procedure G; begin try raise Exception.Create('x'); finally Log := Log + 'f'; end; end;\n"
     "function F: String; begin try G; except Log := Log + 'e'; end; Result := Log; end;",
     "=fe"},
    {"reraise", "function F: String; begin try try raise Exception.Create('in'); except raise; end; except on E: Exception do Result := 'again ' + E.Message; end; end;", "=again in"},
    {"raise_createfmt", "function F: String; begin try raise Exception.CreateFmt('n=%d', [42]); except on E: Exception do Result := E.Message; end; end;", "=n=42"},
    {"get_exception_message", "function F: String; begin try raise Exception.Create('m'); except Result := GetExceptionMessage; end; end;", "=m"},
    {"break_inside_try_finally",
     "function F: String; var i: Integer; begin for i := 1 to 3 do try if i = 2 then Break; Result := Result + IntToStr(i); finally Result := Result + 'f'; end; end;",
     "=1ff"},

    // ---- types and operators ----
    {"integer_ops", "function F: String; begin Result := IntToStr(7 div 2) + ' ' + IntToStr(-7 div 2) + ' ' + IntToStr(7 mod 3) + ' ' + IntToStr(-7 mod 3); end;", "=3 -3 1 -1"},
    {"int_bit_ops", "function F: Integer; begin Result := (12 and 10) + (12 or 3) * 100 + (5 xor 1) * 10000 + (1 shl 4) + (256 shr 8); end;", "=41525"},
    {"shift_count_modulo_64", "function F: Integer; var n: Integer; begin n := -63; Result := (1 shl 65) + (256 shr n) * 10; end;", "=1282"},
    {"int64_range", "function F: Int64; var a: Int64; begin a := 3000000000; Result := a * 3; end;", "=9000000000"},
    {"precedence", "function F: Integer; begin Result := 2 + 3 * 4 - (1 + 1) * 2; end;", "=10"},
    {"unary_minus", "function F: Integer; var a: Integer; begin a := 5; Result := -a + -(-2); end;", "=-3"},
    {"real_division", "function F: Double; begin Result := 7 / 2; end;", "=3.5"},
    {"mixed_int_float", "function F: Double; var i: Integer; d: Double; begin i := 3; d := 0.5; Result := i * d + i; end;", "=4.5"},
    {"float_compare", "function F: Boolean; begin Result := (1.5 > 1) and (2 = 2.0) and not (0.1 + 0.2 = 0.3); end;", "=True"},
    {"currency_extended", "function F: Double; var c: Currency; e: Extended; begin c := 1.25; e := 2; Result := c * e; end;", "=2.5"},
    {"boolean_short_circuit",
     "var Calls: Integer; function Hit: Boolean; begin Calls := Calls + 1; Result := True; end;\n"
     "function F: Integer; begin if False and Hit then ; if True or Hit then ; Result := Calls; end;",
     "=0"},
    {"boolean_ops", "function F: String; var a, b: Boolean; begin a := True; b := False; Result := BoolToStr(a xor b, True) + BoolToStr(not a, True) + BoolToStr(a = b, True); end;", "=TrueFalseFalse"},
    {"string_compare", "function F: Boolean; begin Result := ('abc' < 'abd') and ('B' > 'A') and ('x' = 'x') and ('a' <> 'A'); end;", "=True"},
    {"char_and_string", "function F: String; var c: Char; s: String; begin c := 'x'; s := c + 'y' + c; s[2] := 'Z'; Result := s + s[1]; end;", "=xZxx"},
    {"char_code", "function F: String; var c: Char; begin c := Chr(65); Result := c + Chr(Ord(c) + 1) + IntToStr(Ord('a')); end;", "=AB97"},
    {"string_append_in_place", "function F: Integer; var s: String; i: Integer; begin for i := 1 to 1000 do s := s + 'ab'; Result := Length(s); end;", "=2000"},
    {"append_sees_value_before_call_changes_it",
     "function Twist(var s: String): String; begin s := 'changed'; Result := '!'; end;\n"
     "function F: String; var s: String; begin s := 'orig'; s := s + Twist(s); Result := s; end;",
     "=orig!"},
    {"set_in", "function F: String; var i: Integer; begin for i := 0 to 9 do if i in [1, 3, 5..7] then Result := Result + IntToStr(i); end;", "=13567"},
    {"set_in_chars", "function F: Integer; var s: String; i: Integer; begin s := 'a1b2-'; for i := 1 to Length(s) do if s[i] in ['0'..'9', '-'] then Result := Result + 1; end;", "=3"},
    {"set_not_in", "function F: Boolean; begin Result := not (4 in [1, 2]); end;", "=True"},
    {"datetime_type", "function F: TDateTime; begin Result := EncodeDate(1900, 1, 1); end;", "=2"},
    {"datetime_arith", "function F: Integer; var d: TDateTime; begin d := EncodeDate(2024, 3, 1) - 1; Result := DayOf(d); end;", "=29"},
    {"variant_holds_anything",
     "function F: String; var v: Variant; begin v := 5; v := v + 1; Result := VarToStr(v); v := 'ab'; Result := Result + v; v := 1.5; Result := Result + VarToStr(v * 2); end;",
     "=6ab3"},
    {"variant_to_typed", "function F: Integer; var v: Variant; i: Integer; begin v := '41'; i := v; Result := i + 1; end;", "=42"},
    {"variant_compare", "function F: Boolean; var v: Variant; begin v := 3; Result := (v > 2) and (v = 3.0); end;", "=True"},
    {"variant_null", "function F: String; var v: Variant; begin if VarIsEmpty(v) then Result := 'empty'; v := Null; if VarIsNull(v) then Result := Result + ' null'; end;", "=empty null"},
    {"static_array", "function F: Integer; var a: array[1..5] of Integer; i: Integer; begin for i := 1 to 5 do a[i] := i * i; for i := Low(a) to High(a) do Result := Result + a[i]; end;", "=55"},
    {"dynamic_array",
     "function F: String; var a: array of String; i: Integer; begin SetLength(a, 3); for i := 0 to High(a) do a[i] := IntToStr(i); SetLength(a, 4); a[3] := 'x'; for i := 0 to Length(a) - 1 do Result := Result + a[i]; end;",
     "=012x"},
    {"array_type_and_param",
     "type TNums = array of Integer;\n"
     "function Sum(const a: TNums): Integer; var i: Integer; begin for i := 0 to High(a) do Result := Result + a[i]; end;\n"
     "function F: Integer; var n: TNums; begin SetLength(n, 3); n[0] := 1; n[1] := 2; n[2] := 4; Result := Sum(n); end;",
     "=7"},
    {"array_two_dimensions", "function F: Integer; var m: array[0..2, 0..2] of Integer; i, j: Integer; begin for i := 0 to 2 do for j := 0 to 2 do m[i, j] := i * 3 + j; Result := m[2][1] + m[1, 2]; end;", "=12"},
    {"array_var_element", "procedure Inc2(var x: Integer); begin x := x + 2; end; function F: Integer; var a: array[0..1] of Integer; begin Inc2(a[1]); Result := a[1]; end;", "=2"},
    {"integer_wraps_at_its_width",
     "function F: String; var i: Integer; b: Byte; w: Word; c: Cardinal; s: SmallInt; begin i := 2147483647; i := i + 1; b := 255; b := b + 2; w := 65535 * 2; c := -1; s := 40000;\n"
     "Result := IntToStr(i) + ' ' + IntToStr(b) + ' ' + IntToStr(w) + ' ' + IntToStr(c) + ' ' + IntToStr(s); end;",
     "=-2147483648 1 65534 4294967295 -25536"},
    {"inc_and_dec_wrap_at_the_width",
     "function F: String; var i: Integer; b: Byte; w: Word; c: Cardinal; s: ShortInt; a: array[0..1] of Byte; begin i := 2147483647; Inc(i); b := 0; Dec(b); w := 65535; Inc(w);\n"
     "c := 0; Dec(c, 2); s := 127; Inc(s, 2); a[1] := 250; Inc(a[1], 10);\n"
     "Result := IntToStr(i) + ' ' + IntToStr(b) + ' ' + IntToStr(w) + ' ' + IntToStr(c) + ' ' + IntToStr(s) + ' ' + IntToStr(a[1]); end;",
     "=-2147483648 255 0 4294967294 -127 4"},
    {"int64_does_not_wrap_at_32_bits", "function F: Int64; var a: Int64; begin a := 2147483647; a := a + 1; Result := a; end;", "=2147483648"},
    {"integer_param_wraps", "function Id(x: Byte): Integer; begin Result := x; end; function F: Integer; begin Result := Id(300); end;", "=44"},
    {"static_array_assignment_copies",
     "function F: String; var a, b: array[0..1] of Integer; begin a[0] := 1; b := a; b[0] := 2; Result := IntToStr(a[0]) + IntToStr(b[0]); end;", "=12"},
    {"static_array_value_param_copies",
     "type T = array[0..1] of Integer; procedure Change(x: T); begin x[0] := 9; end;\n"
     "function F: Integer; var a: T; begin a[0] := 1; Change(a); Result := a[0]; end;", "=1"},
    {"dynamic_array_assignment_shares",
     "function F: Integer; var a, b: array of Integer; begin SetLength(a, 1); b := a; b[0] := 5; Result := a[0]; end;", "=5"},
    {"stringlist_basics",
     "function F: String; var L: TStringList; i: Integer; begin L := TStringList.Create; try L.Add('b'); L.Add('a'); L.Append('c'); L.Insert(0, 'z');\n"
     "L.Delete(1); for i := 0 to L.Count - 1 do Result := Result + L[i] + L.Strings[i]; Result := Result + IntToStr(L.IndexOf('C')) + IntToStr(L.IndexOf('q')); finally L.Free; end; end;",
     "=zzaacc2-1"},
    {"stringlist_sorted", "function F: String; var L: TStringList; begin L := TStringList.Create; L.Sorted := True; L.Add('pear'); L.Add('Apple'); L.Add('fig'); Result := L.CommaText; end;", "=Apple,fig,pear"},
    {"stringlist_text", "function F: String; var L: TStringList; begin L := TStringList.Create; L.Text := 'one'#13#10'two'#10'three'; Result := IntToStr(L.Count) + L[2]; L.Clear; L.Add('x'); Result := Result + L.Text; end;", "=3threex\r\n"},
    {"stringlist_comma_text", "function F: String; var L: TStringList; begin L := TStringList.Create; L.CommaText := 'a,\"b c\",\"d\"\"e\", f'; Result := IntToStr(L.Count) + '|' + L[1] + '|' + L[2] + '|' + L.CommaText; end;", "=4|b c|d\"e|a,\"b c\",\"d\"\"e\",f"},
    {"stringlist_values", "function F: String; var L: TStringList; begin L := TStringList.Create; L.Add('HIGH=1'); L.Values['low'] := '5'; L.Values['High'] := '2'; Result := L.Values['high'] + L.Values['LOW'] + L.Names[1] + IntToStr(L.Count); L.Values['low'] := ''; Result := Result + IntToStr(L.Count); end;", "=25low21"},
    {"stringlist_shared_reference", "procedure Fill(L: TStringList); begin L.Add('x'); end; function F: Integer; var L: TStringList; begin L := TStringList.Create; Fill(L); Fill(L); Result := L.Count; end;", "=2"},
    {"stringlist_nil", "function F: String; var L: TStringList; begin if not Assigned(L) then Result := 'nil'; if L = nil then Result := Result + '!'; L := TStringList.Create; if L <> nil then Result := Result + 'made'; end;", "=nil!made"},
    {"typecasts", "function F: String; begin Result := IntToStr(Integer('7')) + String('a') + IntToStr(Ord(Char(66))); end;", "=55a66"},
};

// Holds no state: everything a test needs comes from its row, so rows can be added, removed or
// reordered without affecting one another. A script that needs earlier state must set it up
// itself, as the global_var_and_const row does by calling SetIt before it reads G: Base is 10,
// Twice is 20, G becomes 21, and Name in front gives x21.
class PsLanguage : public testing::TestWithParam<Case> {};

// The body is the same for all rows, so what a row proves depends on how its script is built.
// Several collect a trace in a string so that order is visible: in break_inside_try_finally the
// first pass adds 1 and then f, the second breaks before adding 2 but still runs the finally part,
// and the result 1ff shows both that the loop ended and that the cleanup ran.
TEST_P(PsLanguage, GivesExpectedValue)
{
    // Rows about integer width rely on where the value is stored. With 2147483647 + 1 an Integer
    // wraps to -2147483648 while an Int64 keeps 2147483648; 256 + 5 stored in a Byte leaves 5, and
    // -1 stored in a Cardinal reads as 4294967295. Shift counts are taken modulo 64, so 1 shl 65
    // is 1 shl 1, or 2, and 256 shr -63 is 256 shr 1, or 128; the row adds 2 and 1280 to reach
    // 1282.
    const Case &c = GetParam();
    // No row sets entry itself, and each script defines a routine F for it. Evaluation order is
    // part of what the result pins down: where Bump raises b from 1 to 11 and returns 1, Bump(b) +
    // b gives 1 + 11 = 12, but b + Bump(b) gives 1 + 1 = 2 because the left operand was read
    // first. Changing how operands are loaded in the engine can break such rows while plain
    // arithmetic still passes. Sources are read as UTF-8, the entry name as Latin-1.
    const QString got = outcome(QString::fromUtf8(c.source), QString::fromLatin1(c.entry));
    // The prefix is kept in the string, so an empty result is written as a lone "=", as in
    // result_default_empty, and a procedure, which has no value, as "=(none)".
    const QString want = QString::fromUtf8(c.expect);
    // A failure is matched loosely so that a row can name the telling part of a message without
    // its position or full wording: "!Incompatible" would accept a result that starts with '!' and
    // has Incompatible anywhere in it. Both conditions are needed, since a script could return
    // that word as an ordinary value. A lone "!" accepts any failure, because every string
    // contains the empty one. All other expectations must match in full, and the conversion to
    // std::string lets the test output show readable text on a mismatch.
    if (want.startsWith(u'!'))
        EXPECT_TRUE(got.startsWith(u'!') && got.contains(want.mid(1))) << got.toStdString();
    else
        EXPECT_EQ(got.toStdString(), want.toStdString());
}

// The row name becomes the last part of the test name, as in
// Table/PsLanguage.GivesExpectedValue/hex_literal, so one row can be picked with a filter.
// GoogleTest accepts only letters, digits and underscores there and requires the names to be
// unique; a row name with a space, a dash or a repeat stops the test program. The Table prefix
// also keeps this suite apart from the plain PsLanguage tests below, which do not use the fixture
// class.
INSTANTIATE_TEST_SUITE_P(Table, PsLanguage, testing::ValuesIn(kLanguage),
                         [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// Shows that a main block runs only when asked and that globals live as long as the compiled
// script, not for one run. This takes repeated calls on one engine, which a table row cannot
// express.
TEST(PsLanguage, MainBlockRunsAndKeepsGlobals)
{
    kv::pascalscript::Engine e;
    // G has no initial value and starts at zero. Adding to it, instead of assigning a constant,
    // makes each run of the block leave a mark that can be counted.
    ASSERT_TRUE(e.compile(QStringLiteral("var G: Integer;\nfunction Get: Integer; begin Result := G; end;\nbegin G := G + 5; end.")).ok());
    EXPECT_TRUE(e.hasMainBlock());
    ASSERT_TRUE(e.run().ok());
    // The second run starts from the 5 left by the first. If run() reset the globals, the final
    // value would be 5 again.
    ASSERT_TRUE(e.run().ok());
    // Two runs give 0 + 5 + 5 = 10. The exact number also shows that call() enters Get directly
    // without running the main block first, since that would have made it 15. The table row
    // main_block_sets_globals rests on the same rule and expects 0.
    EXPECT_EQ(e.call(QStringLiteral("Get")).value().toInt(), 10);
}

// Covers the path from host to script, the reverse of callbacks registered by the host: QVariant
// arguments are matched by position with the routine's parameters and used there under their
// declared types.
TEST(PsLanguage, CallWithArgumentsFromHost)
{
    kv::pascalscript::Engine e;
    // The parameters have four different types and each is turned into text by the function for
    // its type, so an argument in the wrong position or with a lost value changes the joined
    // string. True as the second argument of BoolToStr asks for words instead of numbers.
    ASSERT_TRUE(e.compile(QStringLiteral("function Join(a: String; n: Integer; d: Double; b: Boolean): String;\n"
                                         "begin Result := a + IntToStr(n) + FloatToStr(d) + BoolToStr(b, True); end;"))
                    .ok());
    // The braces build the argument list in declaration order, with the C++ values wrapped as
    // string, int, double and bool variants. The lowercase name also checks that lookup from the
    // host ignores case, as the script declares Join.
    auto r = e.call(QStringLiteral("join"), {QStringLiteral("x"), 3, 0.5, true});
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    // The pieces are x, 3, 0.5 and True with nothing between them, so the 3 and the 0.5 run
    // together as 30.5; this is not a single number.
    EXPECT_EQ(r.value().toString(), QStringLiteral("x30.5True"));
}

// Covers scripts that only supply routines for the host to call later. Such a script is complete
// without a main block or a closing "end.", and the host can ask which of the two kinds it holds.
TEST(PsLanguage, DeclarationsOnlyScriptHasNoMainBlock)
{
    kv::pascalscript::Engine e;
    // Lines end in CR LF here, unlike the other scripts in these tests, so the lexer must treat
    // the carriage return as blank space. The text stops after the routine's own "end;", which
    // must not be taken for a main block.
    ASSERT_TRUE(e.compile(QStringLiteral("procedure onCreate;\r\nbegin\r\nend;\r\n")).ok());
    EXPECT_FALSE(e.hasMainBlock());
    // Running a script with nothing to run counts as success, so a caller can use run() without
    // asking hasMainBlock() first.
    EXPECT_TRUE(e.run().ok());
    // The routine stays known after run(), and the all-capitals spelling finds onCreate because
    // this lookup ignores case just as call() does.
    EXPECT_TRUE(e.hasRoutine(QStringLiteral("ONCREATE")));
}

} // namespace
