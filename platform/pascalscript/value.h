#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace kv::pascalscript {

// Static type kinds the compiler tracks. Every integer type of the language is
// held as a 64-bit integer, every real type (TDateTime included) as a double.
enum class Kind : unsigned char { Void, Int, Float, Bool, Char, Str, Variant, Array, Set, Object };

struct TypeInfo;
using TypeP = std::shared_ptr<const TypeInfo>;

struct TypeInfo {
    Kind kind = Kind::Void;
    QString name;           // as written in declarations, for messages
    TypeP elem;             // arrays: element type
    bool dynamic = true;    // arrays: "array of T" (true) or "array[lo..hi] of T"
    qint64 low = 0;         // static arrays: bounds
    qint64 high = -1;
    bool isDateTime = false;
    int intBits = 64;       // integer types: stored width; narrower values wrap
    bool intUnsigned = false;
};

// Wraps v to the width of integer type t (Byte, Word, Integer, Cardinal, ...).
inline qint64 narrowInt(qint64 v, const TypeInfo &t)
{
    switch (t.intBits) {
    case 8: return t.intUnsigned ? qint64(quint8(v)) : qint64(qint8(v));
    case 16: return t.intUnsigned ? qint64(quint16(v)) : qint64(qint16(v));
    case 32: return t.intUnsigned ? qint64(quint32(v)) : qint64(qint32(v));
    default: return v;
    }
}

// The shared basic types.
const TypeP &voidType();
const TypeP &intType();
const TypeP &floatType();
const TypeP &dateTimeType();
const TypeP &boolType();
const TypeP &charType();
const TypeP &strType();
const TypeP &variantType();
const TypeP &setType();
const TypeP &stringListType();
QString typeName(const TypeP &t);

// Run-time tag of a value; a Variant slot may hold any of them.
// Object: a string list (TStringList), held in `a`; nil when `a` is null.
enum class VT : unsigned char { Empty, Null, Int, Float, Bool, Char, Str, Array, Ref, Object };

struct Value;
// Storage of arrays, and of string lists (items are strings).
struct ArrayObj {
    qint64 low = 0;
    std::vector<Value> items;
    bool sorted = false; // string lists only
};

struct Value {
    VT t = VT::Empty;
    union {
        qint64 i;
        double d;
        bool b;
        Value *ref;
    };
    QString s;
    std::shared_ptr<ArrayObj> a;

    Value() : i(0) {}
    static Value ofInt(qint64 v) { Value r; r.t = VT::Int; r.i = v; return r; }
    static Value ofFloat(double v) { Value r; r.t = VT::Float; r.d = v; return r; }
    static Value ofBool(bool v) { Value r; r.t = VT::Bool; r.i = 0; r.b = v; return r; }
    static Value ofChar(qint64 c) { Value r; r.t = VT::Char; r.i = c; return r; }
    static Value ofStr(QString v) { Value r; r.t = VT::Str; r.s = std::move(v); return r; }
    static Value ofRef(Value *p) { Value r; r.t = VT::Ref; r.ref = p; return r; }
    static Value null() { Value r; r.t = VT::Null; return r; }
};

// The initial value of a variable of type t (static arrays get fresh storage).
Value defaultValue(const TypeP &t);

// Run-time conversions used for Variant values, host marshalling and
// implicit conversions; they throw ScriptError (EVariantError/EConvertError).
qint64 toInt(const Value &v);
double toFloat(const Value &v);
bool toBool(const Value &v);
QString toStr(const Value &v);
Value convertTo(const Value &v, const TypeP &t);
QString vtName(VT t);
// A real rounded to an integer; EOverflow when it does not fit.
qint64 roundToInt(double d);

// Bound on string and array sizes, so that a script cannot exhaust memory
// in a few steps (s := s + s).
constexpr qint64 kMaxLength = qint64(64) * 1024 * 1024;
void checkLength(qint64 n); // throws EOutOfMemory beyond kMaxLength

// Bound on the memory of a whole run (see Engine::setMemoryLimit): before a
// value of `bytes` is made, throws StopError when the run's memory with it
// would pass the limit. Cheap: the heap is measured only after a large
// request or after several megabytes of small ones.
void checkMemory(qint64 bytes);
// Measures the run's memory now, with nothing more to come (after a large
// value was made without a check beforehand).
void checkMemoryNow();
// Strings at least this long are checked as soon as a routine returns one.
constexpr qint64 kLargeStringChars = 256 * 1024;
// checkLength(n) and checkMemory() for a new string of n characters.
inline void checkStringLength(qint64 n)
{
    checkLength(n);
    checkMemory(2 * n);
}

} // namespace kv::pascalscript
