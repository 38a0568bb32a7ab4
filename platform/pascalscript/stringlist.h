#pragma once

#include "nodes.h"

namespace kv::pascalscript {

// The string list class of the standard classes import (TStringList /
// TStrings): created with TStringList.Create, freed with Free (a no-op here:
// lists live while referenced). Case-insensitive like the original.
enum class ListOp { Create, Count, Text, CommaText, Sorted, Strings, Names, Values, Add, Delete, Clear, IndexOf, Insert, Free, Sort };

struct ListMember {
    const char *name;
    ListOp op;
    const char *args; // argument kinds: I or S
    Kind result;      // Void for procedures
    bool settable;    // property that can be assigned
};
const ListMember *findListMember(const QString &lowerName);

struct ListExpr : Expr {
    ListOp op;
    ExprP obj;
    std::vector<ExprP> args;
    Value eval(Ctx &c) override;
};

// list.Text := ..., list[i] := ..., list.Values['k'] := ...
struct ListSet : Stmt {
    ListOp op;
    ExprP obj, index, value;
    Flow exec(Ctx &c) override;
};

QStringList listItems(const Value &v);
Value makeList(const QStringList &items);

} // namespace kv::pascalscript
