/*
 * Implements the operator, conversion and indexing nodes of the executable tree, with the integer
 * and comparison helpers they share. A parent calls the evaluator that matches its operand's
 * static kind, so plain numbers and booleans travel up the tree without being wrapped in a Value.
 * In many nodes eval() just wraps the typed evaluator; such a node must override that evaluator,
 * because the base version calls eval() and the two would recurse forever. Nodes own their
 * operands through ExprP, and binary nodes store the left result before they evaluate the right
 * one, since C++ does not fix the order of function arguments.
 */
#pragma once

#include "nodes.h"

#include <cmath>

namespace kv::pascalscript {

// FDiv is the floating-point division handled by FloatBin; IDiv and Mod are the integer pair
// handled by intOp.
enum class Op { Add, Sub, Mul, FDiv, IDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Le, Gt, Ge };

// Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic and wraps: the
// largest qint64 plus 1 gives the smallest.
inline qint64 wrapAdd(qint64 a, qint64 b) { return qint64(quint64(a) + quint64(b)); }
inline qint64 wrapSub(qint64 a, qint64 b) { return qint64(quint64(a) - quint64(b)); }
inline qint64 wrapMul(qint64 a, qint64 b) { return qint64(quint64(a) * quint64(b)); }

// Must not return: the callers go straight on to a division that is undefined for a zero divisor.
[[noreturn]] void divByZero();

// Division truncates toward zero, so -7 IDiv 2 is -3 and -7 Mod 2 is -1. A divisor of -1 is
// handled apart because the smallest qint64 divided by -1 does not fit and would be undefined;
// here the quotient wraps back to the smallest value and the remainder is 0. Shr shifts in zeros
// even for negative input, so -1 Shr 1 is the largest qint64. With the count masked, a shift by 64
// leaves the value unchanged.
template <Op O>
inline qint64 intOp(qint64 a, qint64 b)
{
    if constexpr (O == Op::Add) return wrapAdd(a, b);
    else if constexpr (O == Op::Sub) return wrapSub(a, b);
    else if constexpr (O == Op::Mul) return wrapMul(a, b);
    else if constexpr (O == Op::IDiv) { if (b == 0) divByZero(); return b == -1 ? wrapSub(0, a) : a / b; }
    else if constexpr (O == Op::Mod) { if (b == 0) divByZero(); return b == -1 ? 0 : a % b; }
    else if constexpr (O == Op::And) return a & b;
    else if constexpr (O == Op::Or) return a | b;
    else if constexpr (O == Op::Xor) return a ^ b;
    // The shift count is taken modulo 64, as the processor does.
    else if constexpr (O == Op::Shl) return qint64(quint64(a) << (b & 63));
    else if constexpr (O == Op::Shr) return qint64(quint64(a) >> (b & 63));
}

// The last branch takes whatever is not listed above it, so only comparison operators belong here.
// Callers name T explicitly, which converts both operands to one type before they are compared.
template <Op O, class T>
inline bool cmpOp(const T &a, const T &b)
{
    if constexpr (O == Op::Eq) return a == b;
    else if constexpr (O == Op::Ne) return a != b;
    else if constexpr (O == Op::Lt) return a < b;
    else if constexpr (O == Op::Le) return a <= b;
    else if constexpr (O == Op::Gt) return a > b;
    else return a >= b;
}

template <Op O>
struct IntBin : Expr {
    ExprP a, b;
    IntBin(ExprP x, ExprP y) : a(std::move(x)), b(std::move(y)) { type = intType(); }
    qint64 evalInt(Ctx &c) override
    {
        // Storing the left value first matters when the right operand has side effects, such as a
        // call that changes a variable used on the left.
        const qint64 x = a->evalInt(c); // left operand first
        return intOp<O>(x, b->evalInt(c));
    }
    Value eval(Ctx &c) override { return Value::ofInt(evalInt(c)); }
};

// Integer operands that are read without a call of their own: a local
// variable or a constant. The common shapes (n - 1, i < count, n <= 2) take a
// single node instead of three.
struct AnyIntOperand {
    // Not owned. It points at the operand held by the node's a or b, and stays valid because
    // moving a unique_ptr does not move the object it points to.
    Expr *e;
    qint64 operator()(Ctx &c) const { return e->evalInt(c); }
};
struct LocalIntOperand {
    // The slot number is kept, not an address, so each recursive call reads its own frame.
    int slot;
    qint64 operator()(Ctx &c) const { return c.frame[slot].i; }
};
struct ConstIntOperand {
    qint64 v;
    qint64 operator()(Ctx &) const { return v; }
};

template <Op O, class A, class B>
struct IntBinOf : Expr {
    // Kept even when fa and fb read a slot or a constant directly, because an AnyIntOperand still
    // points into them.
    ExprP a, b;
    A fa;
    B fb;
    IntBinOf(ExprP x, ExprP y, A p, B q) : a(std::move(x)), b(std::move(y)), fa(p), fb(q) { type = intType(); }
    qint64 evalInt(Ctx &c) override
    {
        const qint64 x = fa(c);
        return intOp<O>(x, fb(c));
    }
    Value eval(Ctx &c) override { return Value::ofInt(evalInt(c)); }
};

// Evaluates operands as IntBinOf does but yields a boolean. It reads the integer payload, so
// operands must be of a kind that stores its value there.
template <Op O, class A, class B>
struct IntCmpOf : Expr {
    ExprP a, b;
    A fa;
    B fb;
    IntCmpOf(ExprP x, ExprP y, A p, B q) : a(std::move(x)), b(std::move(y)), fa(p), fb(q) { type = boolType(); }
    bool evalBool(Ctx &c) override
    {
        const qint64 x = fa(c);
        return cmpOp<O, qint64>(x, fb(c));
    }
    Value eval(Ctx &c) override { return Value::ofBool(evalBool(c)); }
};

// The node for an integer operator or comparison, shaped by its operands.
template <template <Op, class, class> class N, Op O>
ExprP makeIntNode(ExprP a, ExprP b)
{
    // Picks the type for the right operand once the left one is settled, giving nine possible
    // combinations. For n - 1 with a local n, the left becomes LocalIntOperand and the right
    // ConstIntOperand. The lambda moves a and b out of the enclosing call, so it can run only
    // once, and y is fetched before that move.
    auto withB = [&](auto fa) -> ExprP {
        Expr *y = b.get();
        if (auto *v = dynamic_cast<VarExpr<Scope::Local> *>(y))
            return std::make_unique<N<O, decltype(fa), LocalIntOperand>>(std::move(a), std::move(b), fa, LocalIntOperand{v->slot});
        if (auto *k = dynamic_cast<ConstExpr *>(y))
            return std::make_unique<N<O, decltype(fa), ConstIntOperand>>(std::move(a), std::move(b), fa, ConstIntOperand{k->v.i});
        return std::make_unique<N<O, decltype(fa), AnyIntOperand>>(std::move(a), std::move(b), fa, AnyIntOperand{y});
    };
    Expr *x = a.get();
    // Only plain locals match. Globals and by-reference variables have other VarExpr types and
    // fall through to AnyIntOperand, whose evalInt finds their storage.
    if (auto *v = dynamic_cast<VarExpr<Scope::Local> *>(x))
        return withB(LocalIntOperand{v->slot});
    if (auto *k = dynamic_cast<ConstExpr *>(x))
        return withB(ConstIntOperand{k->v.i});
    return withB(AnyIntOperand{x});
}

template <Op O>
struct FloatBin : Expr {
    ExprP a, b;
    FloatBin(ExprP x, ExprP y) : a(std::move(x)), b(std::move(y)) { type = floatType(); }
    double evalFloat(Ctx &c) override
    {
        const double x = a->evalFloat(c);
        const double y = b->evalFloat(c);
        if constexpr (O == Op::Add) return x + y;
        else if constexpr (O == Op::Sub) return x - y;
        else if constexpr (O == Op::Mul) return x * y;
        else {
            // Negative zero also equals 0 and throws. Without the test the division would give an
            // infinity or NaN instead of a script error.
            if (y == 0)
                throwError(QStringLiteral("EZeroDivide"), QStringLiteral("Floating point division by zero"));
            return x / y;
        }
    }
    Value eval(Ctx &c) override { return Value::ofFloat(evalFloat(c)); }
};

// Bool operands compare through evalBool (Int and Char ones: IntCmpOf).
template <Op O>
struct BoolCmp : Expr {
    ExprP a, b;
    BoolCmp(ExprP x, ExprP y) : a(std::move(x)), b(std::move(y)) { type = boolType(); }
    bool evalBool(Ctx &c) override
    {
        // As integers false is 0 and true is 1, so the ordering operators work too: false < true
        // holds.
        const int x = a->evalBool(c);
        return cmpOp<O, int>(x, b->evalBool(c));
    }
    Value eval(Ctx &c) override { return Value::ofBool(evalBool(c)); }
};

template <Op O>
struct FloatCmp : Expr {
    ExprP a, b;
    FloatCmp(ExprP x, ExprP y) : a(std::move(x)), b(std::move(y)) { type = boolType(); }
    bool evalBool(Ctx &c) override
    {
        const double x = a->evalFloat(c);
        return cmpOp<O, double>(x, b->evalFloat(c));
    }
    Value eval(Ctx &c) override { return Value::ofBool(evalBool(c)); }
};

// Compares by UTF-16 code unit, not by locale, so "B" sorts before "a" (66 against 97). The
// three-way result is then compared with 0, which lets one cmpOp serve all six operators.
template <Op O>
struct StrCmp : Expr {
    ExprP a, b;
    StrCmp(ExprP x, ExprP y) : a(std::move(x)), b(std::move(y)) { type = boolType(); }
    bool evalBool(Ctx &c) override
    {
        const QString x = a->evalStr(c);
        const QString y = b->evalStr(c);
        return cmpOp<O, int>(QString::compare(x, y, Qt::CaseSensitive), 0);
    }
    Value eval(Ctx &c) override { return Value::ofBool(evalBool(c)); }
};

struct StrConcat : Expr {
    ExprP a, b;
    StrConcat(ExprP x, ExprP y) : a(std::move(x)), b(std::move(y)) { type = strType(); }
    QString evalStr(Ctx &c) override
    {
        QString x = a->evalStr(c);
        const QString y = b->evalStr(c);
        // Checked before the append, so the limit applies before the joined string is built. The
        // sum is done in 64 bits.
        checkStringLength(qint64(x.size()) + y.size());
        x += y;
        return x;
    }
    Value eval(Ctx &c) override { return Value::ofStr(evalStr(c)); }
};

// The right operand is skipped when the left is false, so a script can guard an index: (i < n) and
// (a[i] = 0) does not touch a[i] once i reaches n.
struct AndThen : Expr {
    ExprP a, b;
    AndThen(ExprP x, ExprP y) : a(std::move(x)), b(std::move(y)) { type = boolType(); }
    bool evalBool(Ctx &c) override { return a->evalBool(c) && b->evalBool(c); }
    Value eval(Ctx &c) override { return Value::ofBool(evalBool(c)); }
};
struct OrElse : Expr {
    ExprP a, b;
    OrElse(ExprP x, ExprP y) : a(std::move(x)), b(std::move(y)) { type = boolType(); }
    bool evalBool(Ctx &c) override { return a->evalBool(c) || b->evalBool(c); }
    Value eval(Ctx &c) override { return Value::ofBool(evalBool(c)); }
};
// Needs both operands whatever the left one is, so unlike AndThen and OrElse it always runs the
// right side unless the left throws.
struct BoolXor : Expr {
    ExprP a, b;
    BoolXor(ExprP x, ExprP y) : a(std::move(x)), b(std::move(y)) { type = boolType(); }
    bool evalBool(Ctx &c) override
    {
        const bool x = a->evalBool(c);
        return x != b->evalBool(c);
    }
    Value eval(Ctx &c) override { return Value::ofBool(evalBool(c)); }
};
struct BoolNot : Expr {
    ExprP a;
    explicit BoolNot(ExprP x) : a(std::move(x)) { type = boolType(); }
    bool evalBool(Ctx &c) override { return !a->evalBool(c); }
    Value eval(Ctx &c) override { return Value::ofBool(evalBool(c)); }
};
// Flips all 64 bits, so 0 becomes -1 and 5 becomes -6.
struct IntNot : Expr {
    ExprP a;
    explicit IntNot(ExprP x) : a(std::move(x)) { type = intType(); }
    qint64 evalInt(Ctx &c) override { return ~a->evalInt(c); }
    Value eval(Ctx &c) override { return Value::ofInt(evalInt(c)); }
};
struct IntNeg : Expr {
    ExprP a;
    explicit IntNeg(ExprP x) : a(std::move(x)) { type = intType(); }
    // Negating the smallest qint64 wraps to itself rather than overflowing.
    qint64 evalInt(Ctx &c) override { return wrapSub(0, a->evalInt(c)); }
    Value eval(Ctx &c) override { return Value::ofInt(evalInt(c)); }
};
struct FloatNeg : Expr {
    ExprP a;
    explicit FloatNeg(ExprP x) : a(std::move(x)) { type = floatType(); }
    double evalFloat(Ctx &c) override { return -a->evalFloat(c); }
    Value eval(Ctx &c) override { return Value::ofFloat(evalFloat(c)); }
};

// ---- implicit conversions the compiler inserts ----

struct IntToFloat : Expr {
    ExprP a;
    IntToFloat(ExprP x, TypeP t) : a(std::move(x)) { type = std::move(t); }
    double evalFloat(Ctx &c) override { return double(a->evalInt(c)); }
    Value eval(Ctx &c) override { return Value::ofFloat(evalFloat(c)); }
};
struct CharToStr : Expr {
    ExprP a;
    explicit CharToStr(ExprP x) : a(std::move(x)) { type = strType(); }
    // Only the low 16 bits of the code are kept, giving a string of one UTF-16 unit.
    QString evalStr(Ctx &c) override { return QString(QChar(char16_t(a->evalInt(c)))); }
    Value eval(Ctx &c) override { return Value::ofStr(evalStr(c)); }
};
// Variant (or any value) to a static type, checked at run time.
struct Unbox : Expr {
    ExprP a;
    Unbox(ExprP x, TypeP t) : a(std::move(x)) { type = std::move(t); }
    Value eval(Ctx &c) override { return convertTo(a->eval(c), type); }
    // A Char target goes through convertTo because toInt is not told the target type and could not
    // apply the rules for a character.
    qint64 evalInt(Ctx &c) override { return type->kind == Kind::Char ? convertTo(a->eval(c), type).i : toInt(a->eval(c)); }
    double evalFloat(Ctx &c) override { return toFloat(a->eval(c)); }
    bool evalBool(Ctx &c) override { return toBool(a->eval(c)); }
    QString evalStr(Ctx &c) override { return toStr(a->eval(c)); }
};
// Static arrays are values: assignment and value parameters copy them.
struct CloneArray : Expr {
    ExprP a;
    // The type is read from the member, since x is already empty after the move.
    explicit CloneArray(ExprP x) : a(std::move(x)) { type = a->type; }
    Value eval(Ctx &c) override;
};
Value cloneArray(const Value &v);

// A static value stored into a Variant keeps its run-time tag.
struct Box : Expr {
    ExprP a;
    explicit Box(ExprP x) : a(std::move(x)) { type = variantType(); }
    // Nothing is converted. Only the static type becomes Variant, and operators such as DynBin
    // find the actual kind in the value's tag.
    Value eval(Ctx &c) override { return a->eval(c); }
};

// Operators on Variant operands, decided at run time.
struct DynBin : Expr {
    Op op;
    ExprP a, b;
    DynBin(Op o, ExprP x, ExprP y, TypeP t) : op(o), a(std::move(x)), b(std::move(y)) { type = std::move(t); }
    Value eval(Ctx &c) override;
    // The tag of the result is known only at run time, so it goes through toBool instead of the
    // base version, which reads the boolean field directly.
    bool evalBool(Ctx &c) override { return toBool(eval(c)); }
};
Value dynBinary(Op op, const Value &x, const Value &y);

// x in [a, b..c, ...]
struct InSet : Expr {
    ExprP x;
    struct Item {
        ExprP lo, hi; // hi null: a single element
    };
    std::vector<Item> items;
    InSet() { type = boolType(); }
    bool evalBool(Ctx &c) override;
    Value eval(Ctx &c) override { return Value::ofBool(evalBool(c)); }
};

// [a, b, ...] as an argument (array of const) or array value.
struct ArrayCtor : Expr {
    std::vector<ExprP> items;
    ArrayCtor() { type = setType(); }
    Value eval(Ctx &c) override;
};

// a[i] for arrays (lvalue) and s[i] for strings (Char).
struct ArrayIndex : Expr {
    ExprP base, index;
    Value eval(Ctx &c) override { return *ref(c); }
    qint64 evalInt(Ctx &c) override { return ref(c)->i; }
    double evalFloat(Ctx &c) override { return ref(c)->d; }
    bool evalBool(Ctx &c) override { return ref(c)->b; }
    QString evalStr(Ctx &c) override { return ref(c)->s; }
    Value *ref(Ctx &c) override;
    bool isLValue() const override { return true; }
};
// Unlike ArrayIndex this is not an lvalue: ref() keeps the base version and returns null, because
// a character inside a string has no Value of its own to point to.
struct StrIndex : Expr {
    ExprP base, index;
    StrIndex() { type = charType(); }
    qint64 evalInt(Ctx &c) override;
    Value eval(Ctx &c) override { return Value::ofChar(evalInt(c)); }
};

} // namespace kv::pascalscript
