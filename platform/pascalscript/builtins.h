#pragma once

#include "nodes.h"

#include <QString>

namespace kv::pascalscript {

using BuiltinFn = Value (*)(Ctx &c, Value *args, int count);

// A standard routine. `sig` lists the parameters, then optionally '|' before
// the optional ones, then ':' and the result:
//   I Integer, F Double, D TDateTime, B Boolean, C Char, S String,
//   V any value as it is, R variable (passed by reference), O open array
//   ([...] of any values); results also N (Integer when every argument is,
//   else Double), X (the type of the first argument), Q (Integer with
//   arguments, Double without). No result: a procedure.
struct Builtin {
    const char *name;
    const char *sig;
    BuiltinFn fn;
};

const Builtin *findBuiltin(const QString &lowerName);

struct BuiltinCall : Expr {
    const Builtin *b = nullptr;
    std::vector<ExprP> args;
    std::vector<bool> byRef;
    Value eval(Ctx &c) override;
};

// Tables provided by the builtin source files.
const Builtin *stringBuiltins(int &count);
const Builtin *mathBuiltins(int &count);
const Builtin *dateBuiltins(int &count);

} // namespace kv::pascalscript
