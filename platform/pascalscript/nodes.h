#pragma once

#include "runtime.h"
#include "value.h"

#include <memory>
#include <vector>

namespace kv::pascalscript {

// Executable tree. The compiler resolves every name to a slot and gives every
// expression a static type, so evaluation never looks anything up. Typed
// evaluators (evalInt, evalStr, ...) are only called on expressions whose
// static kind matches; eval() always works.
struct Expr {
    TypeP type;
    int line = 0;
    int column = 0;
    virtual ~Expr() = default;
    virtual Value eval(Ctx &c) = 0;
    virtual qint64 evalInt(Ctx &c) { return eval(c).i; }
    virtual double evalFloat(Ctx &c) { return eval(c).d; }
    virtual bool evalBool(Ctx &c) { return eval(c).b; }
    virtual QString evalStr(Ctx &c) { return eval(c).s; }
    // Lvalues give the address of their storage.
    virtual Value *ref(Ctx &) { return nullptr; }
    virtual bool isLValue() const { return false; }
    virtual bool isConst() const { return false; }
    // Identity of a plain variable (for `s := s + x`); null otherwise.
    virtual const void *varKey() const { return nullptr; }
    Kind kind() const { return type->kind; }
};
using ExprP = std::unique_ptr<Expr>;

// Statements that blocks run in place rather than through exec() (see
// execStmt in stmts.h).
enum class Shape : unsigned char { Other, If, SetLocalInt32, SetLocalInt64 };

struct Stmt {
    int line = 0;
    int column = 0;
    Shape shape = Shape::Other;
    virtual ~Stmt() = default;
    virtual Flow exec(Ctx &c) = 0;
};
using StmtP = std::unique_ptr<Stmt>;

// ---- leaves ----

struct ConstExpr : Expr {
    Value v;
    ConstExpr(Value value, TypeP t) : v(std::move(value)) { type = std::move(t); }
    Value eval(Ctx &) override { return v; }
    qint64 evalInt(Ctx &) override { return v.i; }
    double evalFloat(Ctx &) override { return v.d; }
    bool evalBool(Ctx &) override { return v.b; }
    QString evalStr(Ctx &) override { return v.s; }
    bool isConst() const override { return true; }
};

enum class Scope { Local, Global, LocalRef };

template <Scope S>
struct VarExpr : Expr {
    int slot;
    VarExpr(int s, TypeP t) : slot(s) { type = std::move(t); }
    inline Value *at(Ctx &c) const
    {
        if constexpr (S == Scope::Local)
            return c.frame + slot;
        else if constexpr (S == Scope::Global)
            return c.globals + slot;
        else
            return c.frame[slot].ref;
    }
    Value eval(Ctx &c) override { return *at(c); }
    qint64 evalInt(Ctx &c) override { return at(c)->i; }
    double evalFloat(Ctx &c) override { return at(c)->d; }
    bool evalBool(Ctx &c) override { return at(c)->b; }
    QString evalStr(Ctx &c) override { return at(c)->s; }
    Value *ref(Ctx &c) override { return at(c); }
    bool isLValue() const override { return true; }
    const void *varKey() const override { return reinterpret_cast<const void *>(quintptr(slot) * 4 + quintptr(S) + 1); }
};

// ---- statements ----

struct Block : Stmt {
    std::vector<StmtP> body;
    Flow exec(Ctx &c) override;
};

struct ExprStmt : Stmt {
    ExprP e;
    Flow exec(Ctx &c) override
    {
        e->eval(c);
        return Flow::Normal;
    }
};

} // namespace kv::pascalscript
