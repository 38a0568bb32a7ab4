#pragma once

#include "nodes.h"

#include <core/result.h>

#include <QVariant>

#include <functional>
#include <map>
#include <memory>

namespace kv::pascalscript {

using HostCallback = std::function<kv::Result<QVariant>(const QVariantList &args)>;

enum class ParamMode { ByValue, Const, Var, Out };

struct Param {
    QString name;
    TypeP type;
    ParamMode mode = ParamMode::ByValue;
    bool byRef() const { return mode == ParamMode::Var || mode == ParamMode::Out; }
};

// A routine: declared in the script or registered by the host. Frame layout:
// [Result when a function] [parameters] [locals and hidden slots].
struct Function {
    QString name;
    TypeP result = voidType();
    std::vector<Param> params;
    std::vector<TypeP> slotTypes;
    int paramBase = 0;
    std::unique_ptr<Block> body;
    bool defined = false;
    HostCallback host;
    int line = 0;
    int column = 0;
    bool isHost() const { return bool(host); }
    bool isFunction() const { return result->kind != Kind::Void; }
};

struct Program {
    std::vector<std::unique_ptr<Function>> functions;
    std::map<QString, Function *> byName; // lower-case names of script routines
    std::vector<TypeP> globalTypes;
    std::unique_ptr<Block> init; // initialised variables
    std::unique_ptr<Block> main;  // null when the script has no main block
};

// Calls f with arguments already stored in its new frame (by value or as Ref).
void invoke(Ctx &c, Function *f, Value *frame);
Value callHost(Ctx &c, Function *f, Value *args);
QVariant toVariant(const Value &v, const TypeP &t);
Value fromVariant(const QVariant &q, const TypeP &t);

struct CallExpr : Expr {
    Function *f = nullptr;
    std::vector<ExprP> args;
    // Per argument: how it is passed (VT::Ref for var parameters, else the
    // tag of the parameter's type; VT::Null for an integer narrower than 64
    // bits, which wraps; VT::Empty for anything else).
    std::vector<VT> passing;
    Value eval(Ctx &c) override;
    qint64 evalInt(Ctx &c) override;
    double evalFloat(Ctx &c) override;
    bool evalBool(Ctx &c) override;
    QString evalStr(Ctx &c) override;

private:
    template <class Read>
    auto run(Ctx &c, Read read) -> decltype(read(std::declval<Value &>()));
};

// Sets a slot to the initial value of its type without building a temporary.
inline void initSlot(Value &v, const TypeP &t)
{
    switch (t->kind) {
    case Kind::Int: v.t = VT::Int; v.i = 0; return;
    case Kind::Char: v.t = VT::Char; v.i = 0; return;
    case Kind::Float: v.t = VT::Float; v.d = 0; return;
    case Kind::Bool: v.t = VT::Bool; v.i = 0; return;
    case Kind::Str:
        v.t = VT::Str;
        if (!v.s.isNull())
            v.s = QString();
        return;
    default: v = defaultValue(t); return;
    }
}

} // namespace kv::pascalscript
