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
Value invoke(Ctx &c, Function *f, Value *frame);
Value callHost(Ctx &c, Function *f, Value *args);
QVariant toVariant(const Value &v, const TypeP &t);
Value fromVariant(const QVariant &q, const TypeP &t);

struct CallExpr : Expr {
    Function *f = nullptr;
    std::vector<ExprP> args;
    Value eval(Ctx &c) override;
};

} // namespace kv::pascalscript
