/*
 * Builds the status texts of the script editor and carries out a test run of one script.
 * TestScript creates a local engine, registers six test functions whose handlers get their values
 * through the supplied callback, then compiles the code and calls the named function. Handlers are
 * paired with the texts of ScriptTestDeclarations by position. A compile error, a run error and a
 * result all come back as a title and a text for a message box.
 */
#include "scripttest.h"

#include <pascalscript/engine.h>

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kv::config {

namespace {

const QString kAskTitle = QStringLiteral("Kelvaro Script Test");

QString prompt(const QString &typeWord, const QString &field)
{
    return QStringLiteral("Enter a test value for the %1 field %2").arg(typeWord, field);
}

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Numbers are typed in the user's regional format; the invariant form is
// accepted as well.
bool readNumber(const QString &text, double *value)
{
    // The regional reading comes first, so where a dot groups thousands, 1.234 is read as 1234.
    // When both readings fail, *value stays untouched and false is returned.
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        *value = v;
    return ok;
}

QString resultText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return boolText(v.toBool());
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    if (v.typeId() == QMetaType::Double)
        return QLocale().toString(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

QString ScriptCaretStatus(const QString &text, int caretOffset)
{
    const int caret = std::clamp(caretOffset, 0, int(text.size()));
    // (lastIndexOf with -1 would search from the end.)
    const int lineStart = caret == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), caret - 1)) + 1;
    const int line = int(text.left(caret).count(QLatin1Char('\n'))) + 1;
    return QStringLiteral("Line: %1 - Pos: %2").arg(line).arg(caret - lineStart + 1);
}

QString ScriptFunctionStatus(const QString &functionName)
{
    return QStringLiteral("this function name must be \"%1\"").arg(functionName);
}

QStringList ScriptTestDeclarations()
{
    // TestScript picks these by index, so a change of order here needs the same change there.
    return {
        QStringLiteral("function CMFieldAsBoolean(FieldName:String;bDefault:boolean):Boolean"),
        QStringLiteral("function CMFieldAsFloat(Fieldname:String;bDefault:Double):Double"),
        QStringLiteral("function CMFieldAsDateTime(Fieldname:String;bDefault:TDateTime):TDateTime"),
        QStringLiteral("function CMFieldAsInteger(Fieldname:String;bDefault:Integer):integer"),
        QStringLiteral("function CMFieldAsString(Fieldname:String;bDefault:String):String"),
        QStringLiteral("function InqFieldAsString(Fieldname:String):String"),
    };
}

ScriptTestOutcome TestScript(const QString &code, const QString &functionName, const ScriptValueAsker &ask)
{
    kv::pascalscript::Engine engine;
    const QStringList declarations = ScriptTestDeclarations();
    // The callback is captured by reference; that holds because the engine with its handlers ends
    // with this call. Without a callback the proposal itself is the answer, so a script can run
    // unattended.
    const auto askFor = [&ask](const QString &typeWord, const QString &field, const QString &proposal) {
        return ask ? ask(kAskTitle, prompt(typeWord, field), proposal) : proposal;
    };
    (void)engine.registerFunction(declarations.at(0), [askFor](const QVariantList &a) -> kv::Result<QVariant> {
        const QString entry = askFor(QStringLiteral("boolean"), a.value(0).toString(), boolText(a.value(1).toBool())).trimmed();
        // "true" in any case or a nonzero whole number means True; other entries, such as "yes" or
        // an empty one, mean False.
        const bool yes = entry.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || (entry.toLongLong() != 0 && entry != QLatin1String("0"));
        return QVariant(yes);
    });
    (void)engine.registerFunction(declarations.at(1), [askFor](const QVariantList &a) -> kv::Result<QVariant> {
        double v = 0;
        // The proposal is written in the regional format that readNumber tries first. An
        // unreadable entry gives 0, not the script's default.
        if (!readNumber(askFor(QStringLiteral("float"), a.value(0).toString(), QLocale().toString(a.value(1).toDouble(), 'g', 15)), &v))
            v = 0;
        return QVariant(v);
    });
    (void)engine.registerFunction(declarations.at(2), [askFor](const QVariantList &a) -> kv::Result<QVariant> {
        // TDateTime arrives as days since 1899-12-30.
        const double days = a.value(1).toDouble();
        // The day fraction becomes milliseconds: 1.5 gives 129600000, which is noon on the day
        // after the base date.
        const QDateTime fallback = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(std::llround(days * 86400000.0)));
        const QString entry = askFor(QStringLiteral("date/time"), a.value(0).toString(), QLocale().toString(fallback, QLocale::ShortFormat)).trimmed();
        // The entry is tried in the format of the proposal, then as ISO text; if neither fits, the
        // script's default is returned.
        QDateTime read = QLocale().toDateTime(entry, QLocale::ShortFormat);
        if (!read.isValid())
            read = QDateTime::fromString(entry, Qt::ISODate);
        return QVariant(read.isValid() ? read : fallback);
    });
    (void)engine.registerFunction(declarations.at(3), [askFor](const QVariantList &a) -> kv::Result<QVariant> {
        double v = 0;
        if (!readNumber(askFor(QStringLiteral("integer"), a.value(0).toString(), QString::number(a.value(1).toLongLong())), &v))
            v = 0;
        // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
        return QVariant(qlonglong(std::trunc(v)));
    });
    (void)engine.registerFunction(declarations.at(4), [askFor](const QVariantList &a) -> kv::Result<QVariant> {
        return QVariant(askFor(QStringLiteral("string"), a.value(0).toString(), a.value(1).toString()));
    });
    (void)engine.registerFunction(declarations.at(5), [askFor](const QVariantList &a) -> kv::Result<QVariant> {
        return QVariant(askFor(QStringLiteral("string"), a.value(0).toString(), QString()));
    });

    // The kind starts as Succeeded, so just the two failing exits set it.
    ScriptTestOutcome outcome;
    const auto compiled = engine.compile(code);
    if (!compiled) {
        const auto &error = engine.compileError();
        outcome.kind = ScriptTestOutcome::Kind::CompileFailed;
        outcome.title = QStringLiteral("Error Compiling Script");
        outcome.text = QStringLiteral("An error occured compiling the script.\r\n") + error.text();
        outcome.line = error.line;
        outcome.column = error.column;
        return outcome;
    }
    const auto result = engine.call(functionName);
    if (!result) {
        outcome.kind = ScriptTestOutcome::Kind::RunFailed;
        outcome.title = QStringLiteral("Error Executing Script");
        outcome.text = QStringLiteral("An error occured executing the script.\r\n") + result.error();
        // Line and column stay 0 here, as they are filled for compile errors alone.
        return outcome;
    }
    outcome.title = QStringLiteral("Script Test");
    outcome.text = QStringLiteral("Result is: %1").arg(resultText(*result));
    return outcome;
}

} // namespace kv::config
