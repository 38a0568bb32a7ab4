// String and conversion routines, and the builtin lookup.
#include "builtins.h"

#include "textconv.h"

#include <QHash>

#include <algorithm>

namespace kv::pascalscript {

namespace {
// Argument values built in place: only as many as the call has.
struct ArgBuffer {
    // Raw storage, so that unused slots cost no construction. A call may have at most eight
    // arguments.
    alignas(Value) unsigned char raw[8 * sizeof(Value)];
    int count = 0;
    Value *at(int k) { return reinterpret_cast<Value *>(raw) + k; }
    // Destroys just the slots that were built; the rest hold no Value.
    ~ArgBuffer()
    {
        for (int k = 0; k < count; ++k)
            at(k)->~Value();
    }
};
} // namespace

// Evaluates the arguments from left to right into the buffer, by-reference ones as a reference to
// the variable, and then calls the routine with the first argument and the count.
Value BuiltinCall::eval(Ctx &c)
{
    ArgBuffer buf;
    const int n = int(args.size());
    for (int k = 0; k < n; ++k) {
        new (buf.at(k)) Value(byRef[size_t(k)] ? Value::ofRef(args[size_t(k)]->ref(c)) : args[size_t(k)]->eval(c));
        // Raised after each construction: if the next argument throws, the destructor clears
        // exactly those already built.
        buf.count = k + 1;
    }
    Value result = b->fn(c, buf.at(0), n);
    // A routine that made a large string (a replacement, a format) is checked
    // at once rather than at the next round of the step budget: a loop that
    // doubles a string this way would otherwise outgrow memory within a few
    // dozen steps.
    if (result.t == VT::Str && result.s.size() >= kLargeStringChars) {
        checkLength(result.s.size());
        checkMemoryNow();
    }
    return result;
}

namespace {

// The signature shared by the routines. They read a[k].s, .i, .d or .b without testing the type,
// so each argument must already have the type its entry in kTable gives. n matters only where
// arguments may be left out.
#define BI(name) Value name(Ctx &c, Value *a, int n)

[[noreturn]] void convertError(const QString &msg) { throwError(QStringLiteral("EConvertError"), msg); }

// Follows one level of reference, for parameters that may arrive either as a value or as a
// variable.
const Value &deref(const Value &v) { return v.t == VT::Ref ? *v.ref : v; }

// An array without storage has length 0 and a character has length 1. Other values that are not
// strings give the length of their text form.
BI(bLength)
{
    const Value &v = deref(a[0]);
    if (v.t == VT::Array)
        return Value::ofInt(v.a ? qint64(v.a->items.size()) : 0);
    if (v.t == VT::Char)
        return Value::ofInt(1);
    if (v.t == VT::Str)
        return Value::ofInt(v.s.size());
    return Value::ofInt(toStr(v).size());
}

// Positions count from 1, and a start below 1 is moved to 1 without shortening the count. A start
// past the end gives an empty string.
BI(bCopy)
{
    const QString &s = a[0].s;
    qint64 from = a[1].i;
    qint64 count = n > 2 ? a[2].i : s.size();
    if (from < 1)
        from = 1;
    if (from > s.size() || count <= 0)
        return Value::ofStr(QString());
    // Copy('abcdef', 5, 10) has two characters left from position 5, so the count becomes 2 and
    // the result is 'ef'.
    count = std::min<qint64>(count, s.size() - from + 1);
    return Value::ofStr(s.mid(from - 1, count));
}

// indexOf gives -1 for no match, which the + 1 turns into 0. An empty search text is caught first,
// because indexOf would find it at the front and the result would be 1.
BI(bPos) { return Value::ofInt(a[0].s.isEmpty() ? 0 : a[1].s.indexOf(a[0].s) + 1); }
BI(bPosEx)
{
    const qint64 from = n > 2 ? a[2].i : 1;
    if (a[0].s.isEmpty() || from < 1 || from > a[1].s.size())
        return Value::ofInt(0);
    // The result counts from the start of the text, not from the offset: PosEx('a', 'banana', 3)
    // gives 4.
    return Value::ofInt(a[1].s.indexOf(a[0].s, from - 1) + 1);
}
// Changes the target variable in place through its reference. Length and memory are checked before
// the text grows.
BI(bInsert)
{
    QString &t = a[1].ref->s;
    checkLength(qint64(t.size()) + a[0].s.size());
    // A QChar takes two bytes, hence the factor.
    checkMemory(2 * qint64(a[0].s.size()));
    qint64 at = a[2].i;
    // A position outside the text is moved to its nearest end: inserting into 'abc' at 0 puts the
    // text in front, at 10 it is appended.
    at = std::clamp<qint64>(at, 1, t.size() + 1);
    t.insert(at - 1, a[0].s);
    return Value();
}
BI(bDelete)
{
    QString &t = a[0].ref->s;
    const qint64 at = a[1].i, count = a[2].i;
    // Unlike in Insert, a start outside the text changes nothing. Deleting 10 characters from
    // position 5 of 'abcdef' is cut to 2 and leaves 'abcd'.
    if (at >= 1 && at <= t.size() && count > 0)
        t.remove(at - 1, std::min<qint64>(count, t.size() - at + 1));
    return Value();
}

// Control characters such as tab and line feed count as blank, but a no-break space (160) does
// not.
bool blank(QChar ch) { return ch.unicode() <= 32; }
BI(bTrim)
{
    const QString &s = a[0].s;
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    // Stops at b, so a text of blanks only ends with b equal to e and gives an empty string.
    while (e > b && blank(s[e - 1]))
        --e;
    return Value::ofStr(s.mid(b, e - b));
}
BI(bTrimLeft)
{
    const QString &s = a[0].s;
    qsizetype b = 0;
    while (b < s.size() && blank(s[b]))
        ++b;
    return Value::ofStr(s.mid(b));
}
BI(bTrimRight)
{
    const QString &s = a[0].s;
    qsizetype e = s.size();
    while (e > 0 && blank(s[e - 1]))
        --e;
    return Value::ofStr(s.left(e));
}
// Changes the letters a to z only; an accented letter stays as it is. AnsiUpperCase goes through
// toUpper and covers those as well.
BI(bUpperCase)
{
    QString s = a[0].s;
    for (QChar &ch : s)
        if (ch >= u'a' && ch <= u'z')
            ch = QChar(ch.unicode() - 32);
    return Value::ofStr(s);
}
BI(bLowerCase)
{
    QString s = a[0].s;
    for (QChar &ch : s)
        if (ch >= u'A' && ch <= u'Z')
            ch = QChar(ch.unicode() + 32);
    return Value::ofStr(s);
}
BI(bAnsiUpperCase) { return Value::ofStr(a[0].s.toUpper()); }
BI(bAnsiLowerCase) { return Value::ofStr(a[0].s.toLower()); }
BI(bIntToStr) { return Value::ofStr(QString::number(a[0].i)); }
BI(bIntToHex)
{
    checkLength(a[1].i);
    QString s = QString::number(quint64(a[0].i), 16).toUpper();
    // A negative number has sixteen digits as an unsigned 64-bit value. For widths up to 8 the
    // last eight are kept, so IntToHex(-1, 4) gives FFFFFFFF; a width of 10 keeps all sixteen.
    if (a[0].i < 0 && a[1].i <= 8)
        s = s.right(std::max<qint64>(8, a[1].i));
    return Value::ofStr(s.rightJustified(a[1].i, u'0'));
}
BI(bStrToInt)
{
    bool ok = false;
    const qint64 v = parseInteger(a[0].s, &ok);
    if (!ok)
        convertError(QStringLiteral("'%1' is not a valid integer value").arg(a[0].s));
    return Value::ofInt(v);
}
BI(bStrToIntDef)
{
    bool ok = false;
    const qint64 v = parseInteger(a[0].s, &ok);
    return Value::ofInt(ok ? v : a[1].i);
}
BI(bFloatToStr) { return Value::ofStr(formatFloatGeneral(a[0].d)); }
BI(bStrToFloat)
{
    bool ok = false;
    const double v = parseFloat(a[0].s, &ok);
    if (!ok)
        convertError(QStringLiteral("'%1' is not a valid floating point value").arg(a[0].s));
    return Value::ofFloat(v);
}
BI(bStrToFloatDef)
{
    bool ok = false;
    const double v = parseFloat(a[0].s, &ok);
    return Value::ofFloat(ok ? v : a[1].d);
}
BI(bFormatFloat) { return Value::ofStr(formatFloatPattern(a[0].s, a[1].d)); }
BI(bFormat)
{
    const Value &arr = deref(a[1]);
    // Stands in for an array without storage, since formatString needs a list to read even when
    // there are no arguments.
    static const std::vector<Value> none;
    return Value::ofStr(formatString(a[0].s, arr.a ? arr.a->items : none));
}
// Keeps the low 16 bits, the size of one QChar: Chr(65601) is the same as Chr(65), 'A'.
BI(bChr) { return Value::ofChar(a[0].i & 0xFFFF); }
BI(bUpCase)
{
    const qint64 ch = a[0].i;
    return Value::ofChar(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
}
BI(bStringOfChar)
{
    checkStringLength(a[1].i);
    return Value::ofStr(a[1].i > 0 ? QString(a[1].i, QChar(char16_t(a[0].i))) : QString());
}
BI(bDupeString)
{
    // Capping the count keeps the product from overflowing for a huge count, yet for any non-empty
    // text it stays above kMaxLength. The check comes before repeated() allocates.
    if (a[1].i > 0)
        checkStringLength(qint64(a[0].s.size()) * std::min<qint64>(a[1].i, kMaxLength + 1));
    return Value::ofStr(a[1].i > 0 ? a[0].s.repeated(a[1].i) : QString());
}
BI(bStringReplace)
{
    const Value &flags = deref(a[3]);
    bool all = false, icase = false;
    // The flags arrive as an array of ordinals: 0 replaces every match, 1 ignores case. No array
    // means neither.
    if (flags.a)
        for (const Value &f : flags.a->items) {
            all = all || toInt(f) == 0;
            icase = icase || toInt(f) == 1;
        }
    QString s = a[0].s;
    const QString &from = a[1].s;
    // An empty search text would match at every position, so the text is returned unchanged.
    if (from.isEmpty())
        return Value::ofStr(s);
    const Qt::CaseSensitivity cs = icase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The length of the result is known before it is made: refused when too
    // long, before the replacement allocates it.
    const QString &to = a[2].s;
    const qint64 growth = qint64(to.size()) - from.size();
    if (all) {
        if (growth <= 0)
            return Value::ofStr(s.replace(from, to, cs)); // in place: the text never grows
        // Replacing '-' by '--' in 'a-b-c' has a growth of 1 and a count of 2, so 5 + 2 = 7
        // characters are checked and reserved.
        const qint64 count = s.count(from, cs);
        checkStringLength(s.size() + growth * count);
        // One pass into a result of the known length: replacing in place
        // would move the rest of the text for every group of matches.
        QString out;
        out.reserve(qsizetype(s.size() + growth * count));
        qsizetype pos = 0;
        // The search goes on behind each match in the source text, so inserted text is not
        // searched again and replacing 'a' by 'aa' comes to an end.
        for (qsizetype at = s.indexOf(from, 0, cs); at >= 0; at = s.indexOf(from, pos, cs)) {
            out.append(QStringView(s).mid(pos, at - pos));
            out.append(to);
            pos = at + from.size();
        }
        out.append(QStringView(s).mid(pos));
        return Value::ofStr(std::move(out));
    }
    if (growth > 0)
        checkStringLength(s.size() + growth);
    const qsizetype at = s.indexOf(from, 0, cs);
    if (at >= 0)
        s.replace(at, from.size(), a[2].s);
    return Value::ofStr(s);
}
int sign(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }
// Upper case decides the order against the characters between 'Z' and 'a': '_' (95) sorts after
// 'a', which is compared as 'A' (65).
BI(bCompareText) { return Value::ofInt(QString::compare(a[0].s.toUpper(), a[1].s.toUpper())); }
BI(bCompareStr) { return Value::ofInt(QString::compare(a[0].s, a[1].s)); }
BI(bSameText) { return Value::ofBool(QString::compare(a[0].s, a[1].s, Qt::CaseInsensitive) == 0); }
BI(bAnsiCompareText) { return Value::ofInt(sign(a[0].s.localeAwareCompare(a[1].s) == 0 ? QString::compare(a[0].s, a[1].s, Qt::CaseInsensitive) : QString::compare(a[0].s, a[1].s, Qt::CaseInsensitive))); }
BI(bQuotedStr)
{
    QString s = a[0].s;
    // Doubles inner quotes, so that the result reads as one Pascal literal: it's becomes 'it''s'.
    s.replace(u'\'', QStringLiteral("''"));
    return Value::ofStr(QLatin1Char('\'') + s + QLatin1Char('\''));
}
BI(bBoolToStr)
{
    const bool words = n > 1 && a[1].b;
    if (words)
        return Value::ofStr(a[0].b ? QStringLiteral("True") : QStringLiteral("False"));
    return Value::ofStr(a[0].b ? QStringLiteral("-1") : QStringLiteral("0"));
}
// Takes the words in any case, then any number, where nonzero is true. Both forms BoolToStr writes
// can therefore be read back. ok turns false only when the text is neither a word nor a number.
bool strToBool(const QString &s, bool *ok)
{
    *ok = true;
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const double d = parseFloat(s, ok);
    return *ok && d != 0;
}
BI(bStrToBool)
{
    bool ok = false;
    const bool v = strToBool(a[0].s, &ok);
    if (!ok)
        convertError(QStringLiteral("'%1' is not a valid boolean value").arg(a[0].s));
    return Value::ofBool(v);
}
BI(bStrToBoolDef)
{
    bool ok = false;
    const bool v = strToBool(a[0].s, &ok);
    return Value::ofBool(ok ? v : a[1].b);
}
BI(bVarToStr)
{
    const Value &v = deref(a[0]);
    // Null gives an empty string here and is not passed to toStr.
    return Value::ofStr(v.t == VT::Null ? QString() : toStr(v));
}
BI(bVarIsNull) { return Value::ofBool(deref(a[0]).t == VT::Null); }
BI(bVarIsEmpty) { return Value::ofBool(deref(a[0]).t == VT::Empty); }
BI(bNull) { return Value::null(); }
BI(bAssigned)
{
    const Value &v = deref(a[0]);
    // Objects and arrays are assigned when they have storage, other values when they are neither
    // Null nor Empty, so the number 0 counts as assigned.
    return Value::ofBool((v.t == VT::Object || v.t == VT::Array) ? bool(v.a) : (v.t != VT::Null && v.t != VT::Empty));
}
BI(bUnassigned) { return Value(); }
// Takes the last entry of the exceptions being handled; outside a handler the text is empty.
BI(bExceptionMessage) { return Value::ofStr(c.handling.empty() ? QString() : c.handling.back().message); }
BI(bRaiseException) { throwError(QStringLiteral("Exception"), a[1].s); }
// The test is needed because QString::left returns the whole text for a negative count, and right
// does the same.
BI(bLeftStr) { return Value::ofStr(a[1].i > 0 ? a[0].s.left(a[1].i) : QString()); }
BI(bRightStr) { return Value::ofStr(a[1].i > 0 ? a[0].s.right(a[1].i) : QString()); }
BI(bMidStr)
{
    // A start below 1 is moved to 1 and the count stays as given; mid itself stops at the end of
    // the text.
    const qint64 from = std::max<qint64>(a[1].i, 1);
    if (from > a[0].s.size() || a[2].i <= 0)
        return Value::ofStr(QString());
    return Value::ofStr(a[0].s.mid(from - 1, a[2].i));
}
BI(bReverseString)
{
    QString s = a[0].s;
    std::reverse(s.begin(), s.end());
    return Value::ofStr(s);
}
BI(bContainsText) { return Value::ofBool(a[0].s.contains(a[1].s, Qt::CaseInsensitive)); }
BI(bContainsStr) { return Value::ofBool(a[0].s.contains(a[1].s)); }
// The part looked for comes first and the text second, the reverse of ContainsText. The Starts and
// Ends routines share this order.
BI(bStartsText) { return Value::ofBool(a[1].s.startsWith(a[0].s, Qt::CaseInsensitive)); }
BI(bStartsStr) { return Value::ofBool(a[1].s.startsWith(a[0].s)); }
BI(bEndsText) { return Value::ofBool(a[1].s.endsWith(a[0].s, Qt::CaseInsensitive)); }
BI(bEndsStr) { return Value::ofBool(a[1].s.endsWith(a[0].s)); }
// The first argument is a set of single characters, not a word: LastDelimiter('/.', 'a/b.c') gives
// 4, the position of the dot.
BI(bLastDelimiter)
{
    for (qsizetype k = a[1].s.size() - 1; k >= 0; --k)
        if (a[0].s.contains(a[1].s[k]))
            return Value::ofInt(k + 1);
    return Value::ofInt(0);
}

// Resizes a string in place, padding it with spaces, or gives an array variable new storage. A
// negative length counts as 0, and the limits are checked before anything is allocated.
BI(bSetLength)
{
    Value &v = *a[0].ref;
    const qint64 len = std::max<qint64>(a[1].i, 0);
    checkLength(len);
    if (v.t == VT::Str) {
        checkMemory(2 * len);
        v.s.resize(len, QChar(u' '));
        return Value();
    }
    if (v.t != VT::Array)
        throwError(QStringLiteral("Exception"), QStringLiteral("SetLength needs a string or a dynamic array"));
    checkMemory(len * qint64(sizeof(Value)));
    // A new array is built rather than the old one resized, so another value that shares the old
    // storage keeps its length and elements.
    auto next = std::make_shared<ArrayObj>();
    const qint64 keep = v.a ? std::min<qint64>(len, qint64(v.a->items.size())) : 0;
    next->items.reserve(size_t(len));
    for (qint64 k = 0; k < keep; ++k)
        next->items.push_back(v.a->items[size_t(k)]);
    // New elements take the type of the existing ones; the compiler passes
    // the element default as a third argument.
    for (qint64 k = keep; k < len; ++k)
        next->items.push_back(n > 2 ? a[2] : Value());
    // Length 0 is stored as no storage at all, which Length reads as 0 and Assigned as false.
    v.a = len ? next : nullptr;
    return Value();
}

// Each signature lists the parameters, then after '|' those that may be left out, and after ':'
// the result; without ':' the routine gives no result. R is a variable passed by reference, V a
// value of any type. A signature must match what its routine reads from a[]. Several names may
// share one routine.
const Builtin kTable[] = {
    {"Length", "V:I", bLength},
    {"Copy", "SI|I:S", bCopy},
    {"Pos", "SS:I", bPos},
    {"AnsiPos", "SS:I", bPos},
    {"PosEx", "SS|I:I", bPosEx},
    {"Insert", "SRI", bInsert},
    {"Delete", "RII", bDelete},
    {"Trim", "S:S", bTrim},
    {"TrimLeft", "S:S", bTrimLeft},
    {"TrimRight", "S:S", bTrimRight},
    {"UpperCase", "S:S", bUpperCase},
    {"LowerCase", "S:S", bLowerCase},
    {"AnsiUpperCase", "S:S", bAnsiUpperCase},
    {"AnsiLowerCase", "S:S", bAnsiLowerCase},
    {"IntToStr", "I:S", bIntToStr},
    {"IntToHex", "II:S", bIntToHex},
    {"StrToInt", "S:I", bStrToInt},
    {"StrToInt64", "S:I", bStrToInt},
    {"StrToIntDef", "SI:I", bStrToIntDef},
    {"StrToInt64Def", "SI:I", bStrToIntDef},
    {"FloatToStr", "F:S", bFloatToStr},
    {"StrToFloat", "S:F", bStrToFloat},
    {"StrToFloatDef", "SF:F", bStrToFloatDef},
    {"FormatFloat", "SF:S", bFormatFloat},
    {"Format", "SO:S", bFormat},
    {"Chr", "I:C", bChr},
    {"UpCase", "C:C", bUpCase},
    {"StringOfChar", "CI:S", bStringOfChar},
    {"DupeString", "SI:S", bDupeString},
    {"StringReplace", "SSSO:S", bStringReplace},
    {"CompareText", "SS:I", bCompareText},
    {"CompareStr", "SS:I", bCompareStr},
    {"AnsiCompareText", "SS:I", bAnsiCompareText},
    {"AnsiCompareStr", "SS:I", bCompareStr},
    {"SameText", "SS:B", bSameText},
    {"AnsiSameText", "SS:B", bSameText},
    {"QuotedStr", "S:S", bQuotedStr},
    {"BoolToStr", "B|B:S", bBoolToStr},
    {"StrToBool", "S:B", bStrToBool},
    {"StrToBoolDef", "SB:B", bStrToBoolDef},
    {"VarToStr", "V:S", bVarToStr},
    {"VarIsNull", "V:B", bVarIsNull},
    {"VarIsEmpty", "V:B", bVarIsEmpty},
    {"Null", ":V", bNull},
    {"Assigned", "V:B", bAssigned},
    {"Unassigned", ":V", bUnassigned},
    {"GetExceptionMessage", ":S", bExceptionMessage},
    {"ExceptionMessage", ":S", bExceptionMessage},
    {"RaiseException", "VS", bRaiseException},
    {"SetLength", "RI", bSetLength},
    {"LeftStr", "SI:S", bLeftStr},
    {"RightStr", "SI:S", bRightStr},
    {"MidStr", "SII:S", bMidStr},
    {"ReverseString", "S:S", bReverseString},
    {"ContainsText", "SS:B", bContainsText},
    {"AnsiContainsText", "SS:B", bContainsText},
    {"ContainsStr", "SS:B", bContainsStr},
    {"AnsiContainsStr", "SS:B", bContainsStr},
    {"StartsText", "SS:B", bStartsText},
    {"AnsiStartsText", "SS:B", bStartsText},
    {"StartsStr", "SS:B", bStartsStr},
    {"AnsiStartsStr", "SS:B", bStartsStr},
    {"EndsText", "SS:B", bEndsText},
    {"AnsiEndsText", "SS:B", bEndsText},
    {"EndsStr", "SS:B", bEndsStr},
    {"AnsiEndsStr", "SS:B", bEndsStr},
    {"LastDelimiter", "SS:I", bLastDelimiter},
    {"CurrToStr", "F:S", bFloatToStr},
};

} // namespace

// The table is static, so pointers to its entries stay valid while the program runs.
const Builtin *stringBuiltins(int &count)
{
    count = int(std::size(kTable));
    return kTable;
}

// The name must already be in lower case, as the index keys are; an unknown name gives nullptr.
const Builtin *findBuiltin(const QString &lowerName)
{
    // Built once, at the first call, and then shared by later lookups.
    static const QHash<QString, const Builtin *> index = [] {
        QHash<QString, const Builtin *> h;
        // The order counts: insert replaces an existing key, so for a name in two tables the later
        // table wins.
        for (auto table : {stringBuiltins, mathBuiltins, dateBuiltins}) {
            int n = 0;
            const Builtin *b = table(n);
            for (int k = 0; k < n; ++k)
                h.insert(QString::fromLatin1(b[k].name).toLower(), &b[k]);
        }
        return h;
    }();
    return index.value(lowerName, nullptr);
}

} // namespace kv::pascalscript
