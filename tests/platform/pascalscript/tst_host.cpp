// Host routines registered by declaration text.
#include "scripttest.h"

#include <gtest/gtest.h>

using namespace kvtest::ps;
using kv::pascalscript::Engine;

namespace {

// Registers host callbacks under Pascal declaration text and checks how values and failures cross
// between script and host. The declared types steer both directions: calls in the script are
// checked against them at compile time, arguments reach the callback already converted, and the
// callback's QVariant is converted before the script uses it. Where a script is run, the order is
// register, compile, then call, since compile needs the declarations to check calls. Each test
// builds its own Engine, so registered names do not carry over from one test to the next.
TEST(PsHost, ArgumentsArriveConvertedToDeclaredTypes)
{
    Engine e;
    QVariantList seen;
    ASSERT_TRUE(e.registerFunction(QStringLiteral("function CMFieldAsFloat(Fieldname:String;bDefault:Double):Double"),
                                   [&](const QVariantList &a) -> kv::Result<QVariant> {
                                       // Copies the list out, because the parameter is only a
                                       // reference and the checks run after the call has returned.
                                       seen = a;
                                       return QVariant(12.0);
                                   })
                    .ok());
    // The literal 3 is an integer while bDefault is declared Double, so this call cannot pass
    // without a conversion. The callback's 12.0 plus 0.5 gives the 12.5 expected below.
    ASSERT_TRUE(e.compile(QStringLiteral("function F: Double; begin Result := CMFieldAsFloat('Contact1.Key1', 3) + 0.5; end;")).ok());
    auto r = e.call(QStringLiteral("F"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_DOUBLE_EQ(r.value().toDouble(), 12.5);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].toString(), QStringLiteral("Contact1.Key1"));
    EXPECT_EQ(seen[1].metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(seen[1].toDouble(), 3.0);
}

TEST(PsHost, ResultsConvertToDeclaredTypes)
{
    Engine e;
    ASSERT_TRUE(e.registerFunction(QStringLiteral("function CMFieldAsDateTime(Fieldname:String;bDefault:TDateTime):TDateTime"),
                                   [](const QVariantList &) -> kv::Result<QVariant> {
                                       // A QDateTime is handed back, not a day number; the
                                       // declared TDateTime result makes it usable by
                                       // FormatDateTime in the script.
                                       return QVariant(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
                                   })
                    .ok());
    // The callback answers with text although the declaration says integer. The script adds 1 and
    // gets 42, so "41" must have become a number on the way in.
    ASSERT_TRUE(e.registerFunction(QStringLiteral("function CMFieldAsInteger(Fieldname:String;bDefault:Integer):integer"),
                                   [](const QVariantList &) -> kv::Result<QVariant> { return QVariant(QStringLiteral("41")); })
                    .ok());
    ASSERT_TRUE(e.registerFunction(QStringLiteral("function CMFieldAsBoolean(FieldName:String;bDefault:boolean):Boolean"),
                                   [](const QVariantList &) -> kv::Result<QVariant> { return QVariant(true); })
                    .ok());
    // One expression uses all three results, so a failed conversion shows up in its own part of
    // the string. In the format, nn stands for minutes.
    ASSERT_TRUE(e.compile(QStringLiteral(
                              "function F: String; begin\n"
                              "  Result := FormatDateTime('yyyy-mm-dd hh:nn', CMFieldAsDateTime('d', Now)) + ' ' +\n"
                              "            IntToStr(CMFieldAsInteger('i', 0) + 1) + ' ' + BoolToStr(CMFieldAsBoolean('b', False), True);\n"
                              "end;"))
                    .ok());
    auto r = e.call(QStringLiteral("F"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r.value().toString(), QStringLiteral("2024-05-06 12:00 42 True"));
}

TEST(PsHost, ErrorFromHostIsCatchableScriptException)
{
    Engine e;
    // The failure is a returned error value, not a C++ exception; the engine turns it into a
    // script exception at the call.
    ASSERT_TRUE(e.registerFunction(QStringLiteral("function InqFieldAsString(Fieldname:String):String"),
                                   [](const QVariantList &) -> kv::Result<QVariant> { return kv::makeError(QStringLiteral("invalid inquiry")); })
                    .ok());
    ASSERT_TRUE(e.compile(QStringLiteral("function Safe: String; begin try Result := InqFieldAsString('X'); except on E: Exception do Result := 'caught: ' + E.Message; end; end;\n"
                                         "function Unsafe: String;\nbegin\n  Result := InqFieldAsString('X');\nend;"))
                    .ok());
    // A handler sees the bare message; the "[Runtime error]" prefix and position appear in the
    // error that leaves the script uncaught.
    EXPECT_EQ(e.call(QStringLiteral("Safe")).value().toString(), QStringLiteral("caught: invalid inquiry"));
    auto r = e.call(QStringLiteral("Unsafe"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), QStringLiteral("[Runtime error] (4:3): invalid inquiry"));
}

TEST(PsHost, StringListsCrossAsStringLists)
{
    Engine e;
    ASSERT_TRUE(e.registerFunction(QStringLiteral("function Codes(Prefix: String): TStringList"),
                                   [](const QVariantList &a) -> kv::Result<QVariant> {
                                       // A QStringList becomes a list object in the script, which
                                       // can go on changing it.
                                       return QVariant(QStringList{a[0].toString() + QStringLiteral("1"), a[0].toString() + QStringLiteral("2")});
                                   })
                    .ok());
    // Codes('k') yields k1 and k2, then Add appends x to the same list before it goes back to the
    // host as a QStringList.
    ASSERT_TRUE(e.compile(QStringLiteral("function F: TStringList; begin Result := Codes('k'); Result.Add('x'); end;")).ok());
    auto r = e.call(QStringLiteral("F"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(r.value().toStringList(), (QStringList{QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("x")}));
}

TEST(PsHost, NamesMatchWithoutRegardToCase)
{
    Engine e;
    ASSERT_TRUE(e.registerFunction(QStringLiteral("function LookupSalesperson(const SalesCode: String): String"),
                                   [](const QVariantList &a) -> kv::Result<QVariant> { return QVariant(a[0].toString() + QStringLiteral("@x")); })
                    .ok());
    // The spelling differs from the declaration in the case of its P, and the host call below asks
    // for f where the script defines F.
    ASSERT_TRUE(e.compile(QStringLiteral("function F: String; begin Result := lookupSalesPerson('AB'); end;")).ok());
    EXPECT_EQ(e.call(QStringLiteral("f")).value().toString(), QStringLiteral("AB@x"));
}

TEST(PsHost, ArgumentTypesAreCheckedAtCompileTime)
{
    Engine e;
    ASSERT_TRUE(e.registerFunction(QStringLiteral("procedure EmailTemplateId(TemplateId: Integer; const Subject, EMailAddress: String)"),
                                   [](const QVariantList &) -> kv::Result<QVariant> { return QVariant(); })
                    .ok());
    auto r = e.compile(QStringLiteral("procedure onCreate;\nbegin\nEmailTemplateId('12','s','a');\nend;"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(e.compileError().line, 3);
    EXPECT_TRUE(e.compileError().message.contains(QStringLiteral("Incompatible types")));
    // The same engine compiles again after a failure, and compileError() then describes the latest
    // attempt. Two arguments are given where three are declared.
    r = e.compile(QStringLiteral("procedure onCreate;\nbegin\nEmailTemplateId(12,'s');\nend;"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(e.compileError().message.contains(QStringLiteral("Not enough actual parameters")));
}

TEST(PsHost, BadDeclarationsAreRefused)
{
    Engine e;
    auto cb = [](const QVariantList &) -> kv::Result<QVariant> { return QVariant(); };
    // The routine has no name.
    EXPECT_FALSE(e.registerFunction(QStringLiteral("function (x: Integer): Integer"), cb).ok());
    // A function must declare a result type.
    EXPECT_FALSE(e.registerFunction(QStringLiteral("function F(x: Integer)"), cb).ok());
    // Host routines cannot take var parameters.
    EXPECT_FALSE(e.registerFunction(QStringLiteral("procedure P(var x: Integer)"), cb).ok());
    // TFoo is not a known type.
    EXPECT_FALSE(e.registerFunction(QStringLiteral("function F(x: TFoo): Integer"), cb).ok());
    // The declaration is valid here, so the refusal comes from the null callback alone. It must
    // also leave the name P free, or the next registration would fail.
    EXPECT_FALSE(e.registerFunction(QStringLiteral("procedure P"), nullptr).ok());
    // A closing semicolon in the declaration is optional.
    EXPECT_TRUE(e.registerFunction(QStringLiteral("procedure P;"), cb).ok());
    // Duplicates are found without regard to case, so p collides with the P just registered.
    EXPECT_FALSE(e.registerFunction(QStringLiteral("procedure p"), cb).ok()) << "duplicate";
}

TEST(PsHost, ScriptCannotRedeclareHostRoutine)
{
    Engine e;
    ASSERT_TRUE(e.registerFunction(QStringLiteral("function ConfirmEmail(const Msg: String): Boolean"),
                                   [](const QVariantList &) -> kv::Result<QVariant> { return QVariant(true); })
                    .ok());
    // The signature matches the host declaration exactly, so it is the reuse of the name that is
    // rejected, not a mismatch of types.
    EXPECT_FALSE(e.compile(QStringLiteral("function ConfirmEmail(const Msg: String): Boolean; begin end;")).ok());
    EXPECT_TRUE(e.compileError().message.contains(QStringLiteral("redeclared")));
}

} // namespace
