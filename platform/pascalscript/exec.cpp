// Run-time behaviour of the statement and operator nodes that is too large to
// live in the headers.
#include "ops.h"
#include "program.h"
#include "stmts.h"

namespace kv::pascalscript {

void divByZero() { throwError(QStringLiteral("EDivByZero"), QStringLiteral("Division by zero")); }

Flow Block::exec(Ctx &c) { return execBlock(*this, c); }

// Evaluates target, index and value in that order, and checks the range only afterwards. Indexes
// count from 1, so a string of length 3 accepts 1 to 3; the string is never lengthened.
Flow AssignStrChar::exec(Ctx &c)
{
    Value *s = str->ref(c);
    const qint64 k = index->evalInt(c);
    const qint64 ch = value->evalInt(c);
    if (k < 1 || k > s->s.size())
        throwError(QStringLiteral("ERangeError"), QStringLiteral("String index %1 out of range (length %2)").arg(k).arg(s->s.size()));
    s->s[k - 1] = QChar(char16_t(ch));
    return Flow::Normal;
}

Flow RepeatStmt::exec(Ctx &c)
{
    do {
        // Counted before the body, so even a loop with an empty body uses up the step limit.
        c.step();
        const Flow f = body->exec(c);
        // Break ends here and becomes Normal for the surrounding code, while Exit is passed up to
        // end the routine. Any other flow, such as Continue, goes on to the condition.
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
    } while (!cond->evalBool(c));
    return Flow::Normal;
}

Flow ForStmt::exec(Ctx &c)
{
    // Both bounds are evaluated once, before the first pass, so changes the body makes to them do
    // not alter the number of passes.
    const qint64 a = from->evalInt(c);
    const qint64 b = to->evalInt(c);
    Value *v = var->ref(c);
    // An empty range leaves the loop variable untouched: 3 to 1 returns here at once.
    if (down ? a < b : a > b)
        return Flow::Normal;
    const qint64 by = down ? -1 : 1;
    // Stops on reaching the bound rather than passing it, so a loop up to the
    // largest (or down to the smallest) value ends.
    for (qint64 i = a;; i += by) {
        // The count lives in i and is copied to the variable on each pass, so a body that assigns
        // the variable cannot lengthen or shorten the loop. After a full loop from 1 to 3 the
        // variable holds 3 unless the last pass changed it.
        v->i = i;
        c.step();
        if (body) {
            const Flow f = body->exec(c);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        }
        if (i == b)
            break;
    }
    return Flow::Normal;
}

// The selector is evaluated once and the first matching label in source order wins. A matching
// branch without a body does nothing; it does not fall back to the else part.
Flow CaseStmt::exec(Ctx &c)
{
    if (strings) {
        const QString s = selector->evalStr(c);
        // String labels are case-sensitive and ranges follow string order: 'a'..'c' takes in 'bz'
        // but not 'ca'.
        for (auto &br : branches)
            for (auto &l : br.labels)
                if (l.range ? (QString::compare(s, l.lo.s) >= 0 && QString::compare(s, l.hi.s) <= 0) : s == l.lo.s)
                    return br.body ? br.body->exec(c) : Flow::Normal;
    } else {
        const qint64 x = selector->evalInt(c);
        for (auto &br : branches)
            for (auto &l : br.labels)
                if (l.range ? (x >= l.lo.i && x <= l.hi.i) : x == l.lo.i)
                    return br.body ? br.body->exec(c) : Flow::Normal;
    }
    return otherwise ? otherwise->exec(c) : Flow::Normal;
}

Flow TryFinally::exec(Ctx &c)
{
    Flow f;
    // Catches every C++ exception, not just script errors, so the finally part also runs when a
    // run is being stopped. The original exception then continues, whatever flow the finally part
    // returned, unless that part throws one of its own.
    try {
        f = body->exec(c);
    } catch (...) {
        finally->exec(c);
        throw;
    }
    // A jump made in the finally part replaces that of the body; if it ends normally, an Exit or
    // Break from the body is still carried out.
    const Flow g = finally->exec(c);
    return g != Flow::Normal ? g : f;
}

namespace {
// Keeps the exception on the context's stack while its handler runs, which is where a bare raise
// finds it. The destructor removes it even when the handler throws, and nesting leaves the
// innermost one on top.
struct Handling {
    Ctx &c;
    Handling(Ctx &ctx, const ScriptError &e) : c(ctx) { c.handling.push_back(e); }
    ~Handling() { c.handling.pop_back(); }
};
} // namespace

Flow TryExcept::exec(Ctx &c)
{
    // The error is copied out so that handlers run after the C++ catch has ended. An exception
    // raised in a handler therefore leaves this statement and is not tried against its other
    // handlers.
    ScriptError err;
    try {
        return body->exec(c);
    } catch (ScriptError &e) {
        err = e;
    }
    // Handler names are compared as stored, so they must be in lower case. Apart from "exception",
    // which matches everything, the name must be equal: a handler for EZeroDivide does not take
    // EDivByZero.
    const QString cls = err.className.toLower();
    for (auto &h : handlers) {
        if (h.className == QLatin1String("exception") || h.className == cls) {
            // A named exception variable takes two neighbouring slots, message first and class
            // name second; a negative slot means the handler declares none.
            if (h.messageSlot >= 0) {
                c.frame[h.messageSlot] = Value::ofStr(err.message);
                c.frame[h.messageSlot + 1] = Value::ofStr(err.className);
            }
            Handling g(c, err);
            return h.body ? h.body->exec(c) : Flow::Normal;
        }
    }
    // An else part without statements still counts as handling the error, hence the separate flag.
    if (hasOtherwise) {
        Handling g(c, err);
        return otherwise ? otherwise->exec(c) : Flow::Normal;
    }
    // Nothing matched, so the error goes on with its first position intact.
    throw err;
}

Flow RaiseStmt::exec(Ctx &c)
{
    if (className.isEmpty()) {
        if (c.handling.empty())
            throwError(QStringLiteral("Exception"), QStringLiteral("'raise' without an exception is only allowed in an exception handler"));
        // Throws a copy, because unwinding removes the stack entry; the line and column remain
        // those of the first raise.
        throw c.handling.back();
    }
    throw ScriptError{className, message ? message->evalStr(c) : QString(), line, column};
}

// ---- operators ----

namespace {
bool isStrLike(const Value &v) { return v.t == VT::Str || v.t == VT::Char; }
// Counting Empty as an integer sends sums such as Empty + 2 down the integer path.
bool isIntLike(const Value &v) { return v.t == VT::Int || v.t == VT::Bool || v.t == VT::Empty; }
const Value &deref(const Value &v) { return v.t == VT::Ref ? *v.ref : v; }
} // namespace

// Applies an operator to values whose types are known only at run time. The order of the checks
// matters: references are followed first, then objects and Null are settled, and only then are
// strings or numbers considered.
Value dynBinary(Op op, const Value &xr, const Value &yr)
{
    // A nil list compares like Null (list = nil).
    static const Value nullValue = Value::null();
    const Value &x = deref(xr).t == VT::Object && !deref(xr).a ? nullValue : deref(xr);
    const Value &y = deref(yr).t == VT::Object && !deref(yr).a ? nullValue : deref(yr);
    if (x.t == VT::Object || y.t == VT::Object) {
        if (op == Op::Eq || op == Op::Ne) {
            // Objects are compared by identity, so two lists with the same strings are not equal.
            const bool same = x.t == y.t && x.a == y.a;
            return Value::ofBool(op == Op::Eq ? same : !same);
        }
        throwError(QStringLiteral("EVariantError"), QStringLiteral("Invalid variant operation"));
    }
    // Null equals only Null. The >= test relies on the order of the Op enumerators: operators from
    // Lt onward give False, while the remaining ones pass Null on as their result.
    if (x.t == VT::Null || y.t == VT::Null) {
        if (op == Op::Eq)
            return Value::ofBool(x.t == y.t);
        if (op == Op::Ne)
            return Value::ofBool(x.t != y.t);
        if (op >= Op::Lt)
            return Value::ofBool(false);
        return Value::null();
    }
    // Text rules need at least one string or char, and the other side must be text or Empty. So
    // '10' < '9' is True as text, while '10' against the number 9 is compared as numbers.
    const bool strs = (isStrLike(x) || x.t == VT::Empty) && (isStrLike(y) || y.t == VT::Empty) && (isStrLike(x) || isStrLike(y));
    switch (op) {
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        int r;
        if (strs) {
            r = QString::compare(toStr(x), toStr(y));
        } else if (x.t == VT::Bool && y.t == VT::Bool) {
            r = int(x.b) - int(y.b);
        } else {
            const double a = toFloat(x), b = toFloat(y);
            r = a < b ? -1 : (a > b ? 1 : 0);
        }
        switch (op) {
        case Op::Eq: return Value::ofBool(r == 0);
        case Op::Ne: return Value::ofBool(r != 0);
        case Op::Lt: return Value::ofBool(r < 0);
        case Op::Le: return Value::ofBool(r <= 0);
        case Op::Gt: return Value::ofBool(r > 0);
        default: return Value::ofBool(r >= 0);
        }
    }
    case Op::Add:
        if (strs)
            return Value::ofStr(toStr(x) + toStr(y));
        [[fallthrough]];
    case Op::Sub:
    case Op::Mul: {
        const bool ints = (isIntLike(x) || x.t == VT::Char) && (isIntLike(y) || y.t == VT::Char) && x.t != VT::Char;
        if (ints && x.t != VT::Str && y.t != VT::Str) {
            const qint64 a = toInt(x), b = toInt(y);
            return Value::ofInt(op == Op::Add ? wrapAdd(a, b) : op == Op::Sub ? wrapSub(a, b) : wrapMul(a, b));
        }
        // Reached when the operands were not joined as text: '2' + 3 gives the integer 5 and '6' *
        // '7' gives 42. '2.5' + 1 fails the whole-number parse and continues as floating point.
        if ((x.t == VT::Str || y.t == VT::Str)) {
            // A string that holds a whole number stays integral.
            bool okA = false, okB = false;
            const qint64 a = x.t == VT::Str ? toStr(x).toLongLong(&okA) : (isIntLike(x) ? (okA = true, toInt(x)) : 0);
            const qint64 b = y.t == VT::Str ? toStr(y).toLongLong(&okB) : (isIntLike(y) ? (okB = true, toInt(y)) : 0);
            if (okA && okB)
                return Value::ofInt(op == Op::Add ? wrapAdd(a, b) : op == Op::Sub ? wrapSub(a, b) : wrapMul(a, b));
        }
        const double a = toFloat(x), b = toFloat(y);
        return Value::ofFloat(op == Op::Add ? a + b : op == Op::Sub ? a - b : a * b);
    }
    // The result is a float even when the division is exact, so 6 / 3 gives 2.0.
    case Op::FDiv: {
        const double b = toFloat(y);
        if (b == 0)
            throwError(QStringLiteral("EZeroDivide"), QStringLiteral("Floating point division by zero"));
        return Value::ofFloat(toFloat(x) / b);
    }
    case Op::And:
    case Op::Or:
    case Op::Xor:
        // Two Booleans combine logically; any other pair falls through to the bitwise form, where
        // 6 and 3 gives 2.
        if (x.t == VT::Bool && y.t == VT::Bool) {
            const bool a = x.b, b = y.b;
            return Value::ofBool(op == Op::And ? (a && b) : op == Op::Or ? (a || b) : (a != b));
        }
        [[fallthrough]];
    default: {
        const qint64 a = toInt(x), b = toInt(y);
        switch (op) {
        case Op::IDiv: return Value::ofInt(intOp<Op::IDiv>(a, b));
        case Op::Mod: return Value::ofInt(intOp<Op::Mod>(a, b));
        case Op::And: return Value::ofInt(a & b);
        case Op::Or: return Value::ofInt(a | b);
        case Op::Xor: return Value::ofInt(a ^ b);
        case Op::Shl: return Value::ofInt(intOp<Op::Shl>(a, b));
        default: return Value::ofInt(intOp<Op::Shr>(a, b));
        }
    }
    }
}

// Both operands are evaluated, left first, so there is no short-circuit here. When the
// expression's static type is Boolean the result is converted, since an operator on Null may
// return Null.
Value DynBin::eval(Ctx &c)
{
    Value x = a->eval(c);
    Value y = b->eval(c);
    Value r = dynBinary(op, x, y);
    if (type->kind == Kind::Bool)
        return Value::ofBool(toBool(r));
    return r;
}

// The tested value is evaluated once, the items only until one matches. An item without hi is a
// single value. For 5 in [1, 3..7], 1 fails and then 3 <= 5 <= 7 succeeds; an empty set or a
// reversed range matches nothing.
bool InSet::evalBool(Ctx &c)
{
    if (x->kind() == Kind::Str) {
        const QString s = x->evalStr(c);
        for (auto &it : items) {
            if (!it.hi) {
                if (toStr(it.lo->eval(c)) == s)
                    return true;
            } else if (QString::compare(s, toStr(it.lo->eval(c))) >= 0 && QString::compare(s, toStr(it.hi->eval(c))) <= 0) {
                return true;
            }
        }
        return false;
    }
    const qint64 v = x->kind() == Kind::Variant ? toInt(x->eval(c)) : x->evalInt(c);
    for (auto &it : items) {
        const qint64 lo = it.lo->evalInt(c);
        if (!it.hi) {
            if (v == lo)
                return true;
        } else if (v >= lo && v <= it.hi->evalInt(c)) {
            return true;
        }
    }
    return false;
}

Value ArrayCtor::eval(Ctx &c)
{
    Value r;
    r.t = VT::Array;
    r.a = std::make_shared<ArrayObj>();
    r.a->items.reserve(items.size());
    for (auto &e : items)
        r.a->items.push_back(e->eval(c));
    return r;
}

// Copying a Value shares its array storage, so independent arrays need this element-by-element
// copy. It recurses into nested arrays and keeps the lower bound; other values, list objects
// included, are returned as they are and stay shared.
Value cloneArray(const Value &v)
{
    if (v.t != VT::Array || !v.a)
        return v;
    Value r;
    r.t = VT::Array;
    r.a = std::make_shared<ArrayObj>();
    r.a->low = v.a->low;
    r.a->items.reserve(v.a->items.size());
    for (const Value &e : v.a->items)
        r.a->items.push_back(cloneArray(e));
    return r;
}

Value CloneArray::eval(Ctx &c) { return cloneArray(a->eval(c)); }

// Returns a pointer into the array's own storage, so it can be assigned through, but only until
// the items are resized.
Value *ArrayIndex::ref(Ctx &c)
{
    Value *arr = base->ref(c);
    // A by-reference parameter holds a reference to the array, which has to be followed first.
    if (arr->t == VT::Ref)
        arr = arr->ref;
    const qint64 k = index->evalInt(c);
    if (arr->t != VT::Array || !arr->a)
        throwError(QStringLiteral("ERangeError"), QStringLiteral("Array index %1 out of range (empty array)").arg(k));
    // Turns the script's index into a zero-based position: with low bound 1 and three items, index
    // 3 is position 2, and index 4 gives 3 and raises the error with the range 1..3.
    const qint64 pos = k - arr->a->low;
    if (pos < 0 || pos >= qint64(arr->a->items.size()))
        throwError(QStringLiteral("ERangeError"),
                   QStringLiteral("Array index %1 out of range (%2..%3)").arg(k).arg(arr->a->low).arg(arr->a->low + qint64(arr->a->items.size()) - 1));
    return &arr->a->items[size_t(pos)];
}

// Yields one UTF-16 code unit as a number, so a character outside the basic plane takes two
// indexes. Indexes count from 1, and an empty string rejects them all.
qint64 StrIndex::evalInt(Ctx &c)
{
    const QString s = base->evalStr(c);
    const qint64 k = index->evalInt(c);
    if (k < 1 || k > s.size())
        throwError(QStringLiteral("ERangeError"), QStringLiteral("String index %1 out of range (length %2)").arg(k).arg(s.size()));
    return s.at(k - 1).unicode();
}

} // namespace kv::pascalscript
