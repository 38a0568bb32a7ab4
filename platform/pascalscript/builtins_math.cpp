// Number routines and the ordinal helpers (Inc, Dec, Succ, Ord, High, ...).
#include "builtins.h"

#include <QRandomGenerator>

#include <cmath>

namespace kv::pascalscript {

namespace {

#define BI(name) Value name(Ctx &c, Value *a, int n)

// Arguments with signature letter V may arrive as references. This follows one level and returns
// the target itself, not a copy.
const Value &deref(const Value &v) { return v.t == VT::Ref ? *v.ref : v; }

bool isFloat(const Value &v) { return deref(v).t == VT::Float; }

BI(bAbs)
{
    const Value &v = deref(a[0]);
    if (v.t == VT::Float)
        return Value::ofFloat(std::fabs(v.d));
    const qint64 i = toInt(v);
    // Negates in unsigned arithmetic because the lowest qint64 has no positive counterpart. That
    // one value comes back unchanged instead of overflowing a signed type.
    return Value::ofInt(i < 0 ? qint64(0 - quint64(i)) : i);
}
BI(bSqr)
{
    const Value &v = deref(a[0]);
    if (v.t == VT::Float)
        return Value::ofFloat(v.d * v.d);
    const qint64 i = toInt(v);
    // Unsigned multiplication wraps at 64 bits, where a signed overflow would be undefined.
    return Value::ofInt(qint64(quint64(i) * quint64(i)));
}
qint64 checkedInt(double d)
{
    // The bounds are 2^63 and -2^63. The upper one is excluded because the largest qint64 is 2^63
    // - 1, the lower one fits exactly. Casting anything outside them, or NaN, would be undefined.
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
        throwError(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
    return qint64(d);
}
// nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4.
BI(bRound) { return Value::ofInt(checkedInt(std::nearbyint(a[0].d))); }
BI(bTrunc) { return Value::ofInt(checkedInt(std::trunc(a[0].d))); }
BI(bCeil) { return Value::ofInt(checkedInt(std::ceil(a[0].d))); }
BI(bFloor) { return Value::ofInt(checkedInt(std::floor(a[0].d))); }
BI(bInt) { return Value::ofFloat(std::trunc(a[0].d)); }
// Keeps the sign, so -1.25 gives -0.25.
BI(bFrac) { return Value::ofFloat(a[0].d - std::trunc(a[0].d)); }
BI(bSqrt)
{
    // Zero is accepted here, while Ln and Log10 reject it as well because a logarithm has no
    // finite value there.
    if (a[0].d < 0)
        throwError(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
    return Value::ofFloat(std::sqrt(a[0].d));
}
BI(bExp) { return Value::ofFloat(std::exp(a[0].d)); }
BI(bLn)
{
    if (a[0].d <= 0)
        throwError(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
    return Value::ofFloat(std::log(a[0].d));
}
BI(bLog10)
{
    if (a[0].d <= 0)
        throwError(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
    return Value::ofFloat(std::log10(a[0].d));
}
BI(bSin) { return Value::ofFloat(std::sin(a[0].d)); }
BI(bCos) { return Value::ofFloat(std::cos(a[0].d)); }
BI(bArcTan) { return Value::ofFloat(std::atan(a[0].d)); }
BI(bPi) { return Value::ofFloat(M_PI); }
BI(bPower) { return Value::ofFloat(std::pow(a[0].d, a[1].d)); }
// Testing the low bit also works for negative numbers, where a remainder by 2 would be -1.
BI(bOdd) { return Value::ofBool((a[0].i & 1) != 0); }
BI(bMin)
{
    // One Double argument makes the comparison and the result Double, in line with result type N:
    // Min(2, 1.5) gives 1.5, Min(2, 3) the Integer 2.
    if (isFloat(a[0]) || isFloat(a[1]))
        return Value::ofFloat(std::min(toFloat(a[0]), toFloat(a[1])));
    return Value::ofInt(std::min(toInt(a[0]), toInt(a[1])));
}
BI(bMax)
{
    if (isFloat(a[0]) || isFloat(a[1]))
        return Value::ofFloat(std::max(toFloat(a[0]), toFloat(a[1])));
    return Value::ofInt(std::max(toInt(a[0]), toInt(a[1])));
}
BI(bRandom)
{
    if (n == 0)
        return Value::ofFloat(QRandomGenerator::global()->generateDouble());
    // Handles zero and negative limits before the cast, which would turn -1 into a huge unsigned
    // bound. A positive limit of 6 gives 0 to 5.
    if (a[0].i <= 0)
        return Value::ofInt(0);
    return Value::ofInt(qint64(QRandomGenerator::global()->bounded(quint64(a[0].i))));
}
// Does nothing, because Qt seeds the global generator itself.
BI(bRandomize) { return Value(); }

// Changes v in place and keeps its type, except that an empty or string value turns into an
// Integer.
void step(Value &v, qint64 by)
{
    switch (v.t) {
    case VT::Int: v.i = qint64(quint64(v.i) + quint64(by)); break;
    // Wraps within 16 bits, so 0xFFFF plus 1 becomes 0.
    case VT::Char: v.i = (v.i + by) & 0xFFFF; break;
    // Only the parity of the step counts: an odd step flips the value, an even one leaves it.
    case VT::Bool: v.b = ((int(v.b) + by) & 1) != 0; break;
    case VT::Float: v.d += double(by); break;
    case VT::Empty:
    case VT::Str: v = Value::ofInt(toInt(v) + by); break;
    default: throwError(QStringLiteral("Exception"), QStringLiteral("Ordinal variable required"));
    }
}
// Inc and Dec of a variable narrower than 64 bits get its width and
// signedness as two more arguments (added by the compiler) and wrap at it.
void stepVariable(Value *a, int n, qint64 by)
{
    Value &v = *a[0].ref;
    step(v, by);
    // The width arguments are present only for narrow variables. An unsigned 8-bit 255 is stepped
    // to 256 first and then narrowed to 0.
    if (n > 3 && v.t == VT::Int) {
        TypeInfo width;
        width.intBits = int(a[2].i);
        width.intUnsigned = a[3].i != 0;
        v.i = narrowInt(v.i, width);
    }
}
BI(bInc)
{
    stepVariable(a, n, n > 1 ? a[1].i : 1);
    return Value();
}
BI(bDec)
{
    // Dec is a step by the negated amount, negated as unsigned so that the lowest qint64 does not
    // overflow.
    stepVariable(a, n, n > 1 ? qint64(0 - quint64(a[1].i)) : -1);
    return Value();
}
BI(bSucc)
{
    // Steps a copy, so the variable passed in keeps its value, unlike with Inc.
    Value v = deref(a[0]);
    step(v, 1);
    return v;
}
BI(bPred)
{
    Value v = deref(a[0]);
    step(v, -1);
    return v;
}
BI(bOrd)
{
    const Value &v = deref(a[0]);
    if (v.t == VT::Bool)
        return Value::ofInt(v.b ? 1 : 0);
    // A string of one character counts as that character, so 'A' gives 65. Other strings go
    // through toInt.
    if (v.t == VT::Str && v.s.size() == 1)
        return Value::ofInt(v.s.at(0).unicode());
    return Value::ofInt(toInt(v));
}
BI(bHigh)
{
    const Value &v = deref(a[0]);
    // The last index is the lower bound plus the count minus 1: five items from 1 end at 5. An
    // array without storage gives -1, which with its Low of 0 makes a loop over it run zero times.
    if (v.t == VT::Array)
        return Value::ofInt(v.a ? v.a->low + qint64(v.a->items.size()) - 1 : -1);
    // Strings are indexed from 1, so the length is the last index, and an empty string has High 0
    // below Low 1.
    if (v.t == VT::Str)
        return Value::ofInt(v.s.size());
    throwError(QStringLiteral("Exception"), QStringLiteral("High needs an array or a string"));
}
BI(bLow)
{
    const Value &v = deref(a[0]);
    if (v.t == VT::Array)
        return Value::ofInt(v.a ? v.a->low : 0);
    if (v.t == VT::Str)
        return Value::ofInt(1);
    throwError(QStringLiteral("Exception"), QStringLiteral("Low needs an array or a string"));
}

// Inc and Dec list one optional argument although stepVariable reads up to four, as the other two
// do not come from the script text.
const Builtin kTable[] = {
    {"Abs", "V:X", bAbs},
    {"Sqr", "V:X", bSqr},
    {"Round", "F:I", bRound},
    {"Trunc", "F:I", bTrunc},
    {"Ceil", "F:I", bCeil},
    {"Floor", "F:I", bFloor},
    {"Int", "F:F", bInt},
    {"Frac", "F:F", bFrac},
    {"Sqrt", "F:F", bSqrt},
    {"Exp", "F:F", bExp},
    {"Ln", "F:F", bLn},
    {"Log10", "F:F", bLog10},
    {"Sin", "F:F", bSin},
    {"Cos", "F:F", bCos},
    {"ArcTan", "F:F", bArcTan},
    {"Pi", ":F", bPi},
    {"Power", "FF:F", bPower},
    {"Odd", "I:B", bOdd},
    {"Min", "VV:N", bMin},
    {"Max", "VV:N", bMax},
    {"Random", "|I:Q", bRandom},
    {"Randomize", "", bRandomize},
    {"Inc", "R|I", bInc},
    {"Dec", "R|I", bDec},
    {"Succ", "V:X", bSucc},
    {"Pred", "V:X", bPred},
    {"Ord", "V:I", bOrd},
    {"High", "V:I", bHigh},
    {"Low", "V:I", bLow},
};

} // namespace

const Builtin *mathBuiltins(int &count)
{
    count = int(std::size(kTable));
    return kTable;
}

} // namespace kv::pascalscript
