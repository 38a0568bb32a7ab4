/*
 * Turns the script's run-time values from one kind into another and supplies the shared basic
 * types and initial values that go with them. convertTo picks a conversion by the target type and
 * hands scalar work to toInt, toFloat, toBool and toStr, which switch on the value's tag.
 * References are followed to the value they point at. A value with no sensible conversion ends in
 * cannot, which raises a script error, so a caller gets either a usable result or an exception.
 */
#include "value.h"

#include "runtime.h"
#include "textconv.h"

#include <cmath>

namespace kv::pascalscript {

namespace {
// Fields not set here keep the TypeInfo defaults, among them a 64-bit signed width, which
// narrowInt leaves unwrapped.
TypeP basic(Kind k, const char *name, bool dt = false)
{
    auto t = std::make_shared<TypeInfo>();
    t->kind = k;
    t->name = QString::fromLatin1(name);
    t->isDateTime = dt;
    return t;
}
} // namespace

// Each of these types is built on the first call and lives until the program ends, so later calls
// return the same shared object.
const TypeP &voidType() { static const TypeP t = basic(Kind::Void, "(none)"); return t; }
const TypeP &intType() { static const TypeP t = basic(Kind::Int, "Integer"); return t; }
const TypeP &floatType() { static const TypeP t = basic(Kind::Float, "Double"); return t; }
// The kind is Float, so conversions treat a date as a plain double; only the name and the
// isDateTime flag tell the two apart.
const TypeP &dateTimeType() { static const TypeP t = basic(Kind::Float, "TDateTime", true); return t; }
const TypeP &boolType() { static const TypeP t = basic(Kind::Bool, "Boolean"); return t; }
const TypeP &charType() { static const TypeP t = basic(Kind::Char, "Char"); return t; }
const TypeP &strType() { static const TypeP t = basic(Kind::Str, "String"); return t; }
const TypeP &variantType() { static const TypeP t = basic(Kind::Variant, "Variant"); return t; }
const TypeP &setType() { static const TypeP t = basic(Kind::Set, "set"); return t; }
const TypeP &stringListType() { static const TypeP t = basic(Kind::Object, "TStringList"); return t; }

QString typeName(const TypeP &t)
{
    if (!t)
        return QStringLiteral("(none)");
    if (!t->name.isEmpty())
        return t->name;
    // Unnamed arrays are spelled out recursively: an array of an unnamed array of Integer reads
    // "array of array of Integer". Bounds are left out.
    if (t->kind == Kind::Array)
        return QStringLiteral("array of ") + typeName(t->elem);
    return QStringLiteral("?");
}

// The type must not be null. Void, Variant and Set have no case of their own and start as an Empty
// value.
Value defaultValue(const TypeP &t)
{
    switch (t->kind) {
    case Kind::Int: return Value::ofInt(0);
    case Kind::Float: return Value::ofFloat(0);
    case Kind::Bool: return Value::ofBool(false);
    case Kind::Char: return Value::ofChar(0);
    case Kind::Str: return Value::ofStr(QString());
    case Kind::Array: {
        Value v;
        v.t = VT::Array;
        // A dynamic array starts with no storage at all, its `a` being null. A static one gets
        // every element at once: bounds 1..3 give 3 items, and a high bound below the low one
        // gives none.
        if (!t->dynamic) {
            v.a = std::make_shared<ArrayObj>();
            v.a->low = t->low;
            const qint64 n = t->high - t->low + 1;
            v.a->items.reserve(size_t(std::max<qint64>(n, 0)));
            // Each element comes from its own call, because copying one Value would copy the
            // shared pointer and make all rows of a nested static array the same storage.
            for (qint64 k = 0; k < n; ++k)
                v.a->items.push_back(defaultValue(t->elem));
        }
        return v;
    }
    // No storage is attached, which is how a nil string list is represented.
    case Kind::Object: {
        Value v;
        v.t = VT::Object;
        return v;
    }
    default: return Value();
    }
}

QString vtName(VT t)
{
    switch (t) {
    case VT::Empty: return QStringLiteral("Empty");
    case VT::Null: return QStringLiteral("Null");
    case VT::Int: return QStringLiteral("Integer");
    case VT::Float: return QStringLiteral("Double");
    case VT::Bool: return QStringLiteral("Boolean");
    case VT::Char: return QStringLiteral("Char");
    case VT::Str: return QStringLiteral("String");
    case VT::Array: return QStringLiteral("Array");
    case VT::Ref: return QStringLiteral("Reference");
    case VT::Object: return QStringLiteral("Object");
    }
    return QString();
}

namespace {
// The noreturn attribute lets callers end a case with this call, with no return or break after it.
[[noreturn]] void cannot(const Value &v, const char *target)
{
    throwError(QStringLiteral("EVariantError"),
               QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(vtName(v.t), QLatin1String(target)));
}
} // namespace

qint64 roundToInt(double d)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5
    // becomes 4.
    const double r = std::nearbyint(d);
    // The test is negated so that NaN, which fails every comparison, is refused too. The upper
    // bound is exclusive because 2^63 itself does not fit, and casting an out-of-range double is
    // undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throwError(QStringLiteral("EOverflow"), QStringLiteral("Floating point value %1 is out of the Integer range").arg(d));
    return qint64(r);
}

void checkLength(qint64 n)
{
    if (n > kMaxLength)
        throwError(QStringLiteral("EOutOfMemory"), QStringLiteral("String or array too long (%1 elements; the limit is %2)").arg(n).arg(kMaxLength));
}

qint64 toInt(const Value &v)
{
    switch (v.t) {
    case VT::Empty: return 0;
    case VT::Int:
    case VT::Char: return v.i;
    // True counts as -1, not 1, here and in toFloat; toBool accepts any nonzero number as true.
    case VT::Bool: return v.b ? -1 : 0;
    case VT::Float: return roundToInt(v.d);
    case VT::Str: {
        bool ok = false;
        // Integer text is tried first because a detour through double would lose digits beyond
        // 2^53. Text read only as a real is rounded, so 2.5 gives 2.
        qint64 r = parseInteger(v.s, &ok);
        if (!ok) {
            double d = parseFloat(v.s, &ok);
            if (!ok)
                cannot(v, "Integer");
            r = roundToInt(d);
        }
        return r;
    }
    case VT::Ref: return toInt(*v.ref);
    default: cannot(v, "Integer");
    }
}

double toFloat(const Value &v)
{
    switch (v.t) {
    case VT::Empty: return 0;
    case VT::Int:
    case VT::Char: return double(v.i);
    case VT::Bool: return v.b ? -1 : 0;
    case VT::Float: return v.d;
    case VT::Str: {
        bool ok = false;
        double d = parseFloat(v.s, &ok);
        if (!ok)
            cannot(v, "Double");
        return d;
    }
    case VT::Ref: return toFloat(*v.ref);
    default: cannot(v, "Double");
    }
}

bool toBool(const Value &v)
{
    switch (v.t) {
    case VT::Empty: return false;
    case VT::Int:
    case VT::Char: return v.i != 0;
    case VT::Bool: return v.b;
    case VT::Float: return v.d != 0;
    case VT::Str: {
        // The two words are matched in any letter case before the text is tried as a number.
        if (v.s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        double d = parseFloat(v.s, &ok);
        if (!ok)
            cannot(v, "Boolean");
        return d != 0;
    }
    case VT::Ref: return toBool(*v.ref);
    default: cannot(v, "Boolean");
    }
}

QString toStr(const Value &v)
{
    switch (v.t) {
    case VT::Empty: return QString();
    case VT::Int: return QString::number(v.i);
    case VT::Char: return QString(QChar(char16_t(v.i)));
    case VT::Bool: return v.b ? QStringLiteral("True") : QStringLiteral("False");
    case VT::Float: return formatFloatGeneral(v.d);
    case VT::Str: return v.s;
    case VT::Ref: return toStr(*v.ref);
    // Null, arrays and objects have no text form and raise the error, whereas Empty gives an empty
    // string.
    default: cannot(v, "String");
    }
}

// Integer results keep their full 64 bits; wrapping to the width held in the type is left to
// narrowInt.
Value convertTo(const Value &v, const TypeP &t)
{
    // Resolved first, since the tag tests below look at v.t directly and the pass-through default
    // would otherwise hand the reference itself back.
    if (v.t == VT::Ref)
        return convertTo(*v.ref, t);
    switch (t->kind) {
    case Kind::Int: return Value::ofInt(toInt(v));
    case Kind::Float: return Value::ofFloat(toFloat(v));
    case Kind::Bool: return Value::ofBool(toBool(v));
    case Kind::Char: {
        if (v.t == VT::Char)
            return v;
        if (v.t == VT::Str && v.s.size() == 1)
            return Value::ofChar(v.s.at(0).unicode());
        // Only the low 16 bits are kept: 65601 becomes 65, the letter A.
        if (v.t == VT::Int)
            return Value::ofChar(v.i & 0xFFFF);
        cannot(v, "Char");
    }
    case Kind::Str: return v.t == VT::Str ? v : Value::ofStr(toStr(v));
    case Kind::Object:
        // The copy shares the list storage, so changes made through one value show in the other.
        if (v.t == VT::Object)
            return v;
        if (v.t == VT::Null || v.t == VT::Empty) {
            Value r;
            r.t = VT::Object;
            return r;
        }
        cannot(v, "TStringList");
    case Kind::Array:
        // An array is likewise shared, not duplicated. Empty turns into an array without storage,
        // the same state defaultValue gives a dynamic array.
        if (v.t == VT::Array || v.t == VT::Empty) {
            Value r = v;
            r.t = VT::Array;
            return r;
        }
        cannot(v, "Array");
    default: return v;
    }
}

} // namespace kv::pascalscript
