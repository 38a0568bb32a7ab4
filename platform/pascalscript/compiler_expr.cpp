// Expressions: operators with static typing, calls, designators.
#include "compiler.h"

namespace kv::pascalscript {

namespace {

// [a, b..c] before it is known whether it is a set (for "in") or an array.
struct SetLiteral : ArrayCtor {
    std::vector<ExprP> highs; // null for single elements
};

bool isNumeric(Kind k) { return k == Kind::Int || k == Kind::Float; }
bool isStrLike(Kind k) { return k == Kind::Str || k == Kind::Char; }

template <template <Op> class N>
ExprP cmpNode(Op op, ExprP a, ExprP b)
{
    switch (op) {
    case Op::Eq: return std::make_unique<N<Op::Eq>>(std::move(a), std::move(b));
    case Op::Ne: return std::make_unique<N<Op::Ne>>(std::move(a), std::move(b));
    case Op::Lt: return std::make_unique<N<Op::Lt>>(std::move(a), std::move(b));
    case Op::Le: return std::make_unique<N<Op::Le>>(std::move(a), std::move(b));
    case Op::Gt: return std::make_unique<N<Op::Gt>>(std::move(a), std::move(b));
    default: return std::make_unique<N<Op::Ge>>(std::move(a), std::move(b));
    }
}

ExprP intNode(Op op, ExprP a, ExprP b)
{
    switch (op) {
    case Op::Add: return makeIntNode<IntBinOf, Op::Add>(std::move(a), std::move(b));
    case Op::Sub: return makeIntNode<IntBinOf, Op::Sub>(std::move(a), std::move(b));
    case Op::Mul: return makeIntNode<IntBinOf, Op::Mul>(std::move(a), std::move(b));
    case Op::IDiv: return makeIntNode<IntBinOf, Op::IDiv>(std::move(a), std::move(b));
    case Op::Mod: return makeIntNode<IntBinOf, Op::Mod>(std::move(a), std::move(b));
    case Op::And: return std::make_unique<IntBin<Op::And>>(std::move(a), std::move(b));
    case Op::Or: return std::make_unique<IntBin<Op::Or>>(std::move(a), std::move(b));
    case Op::Xor: return std::make_unique<IntBin<Op::Xor>>(std::move(a), std::move(b));
    case Op::Shl: return std::make_unique<IntBin<Op::Shl>>(std::move(a), std::move(b));
    default: return std::make_unique<IntBin<Op::Shr>>(std::move(a), std::move(b));
    }
}

ExprP intCmpNode(Op op, ExprP a, ExprP b)
{
    switch (op) {
    case Op::Eq: return makeIntNode<IntCmpOf, Op::Eq>(std::move(a), std::move(b));
    case Op::Ne: return makeIntNode<IntCmpOf, Op::Ne>(std::move(a), std::move(b));
    case Op::Lt: return makeIntNode<IntCmpOf, Op::Lt>(std::move(a), std::move(b));
    case Op::Le: return makeIntNode<IntCmpOf, Op::Le>(std::move(a), std::move(b));
    case Op::Gt: return makeIntNode<IntCmpOf, Op::Gt>(std::move(a), std::move(b));
    default: return makeIntNode<IntCmpOf, Op::Ge>(std::move(a), std::move(b));
    }
}

ExprP floatNode(Op op, ExprP a, ExprP b)
{
    switch (op) {
    case Op::Add: return std::make_unique<FloatBin<Op::Add>>(std::move(a), std::move(b));
    case Op::Sub: return std::make_unique<FloatBin<Op::Sub>>(std::move(a), std::move(b));
    case Op::Mul: return std::make_unique<FloatBin<Op::Mul>>(std::move(a), std::move(b));
    default: return std::make_unique<FloatBin<Op::FDiv>>(std::move(a), std::move(b));
    }
}

const char *opText(Op op)
{
    static const char *const names[] = {"+", "-", "*", "/", "div", "mod", "and", "or", "xor", "shl", "shr", "=", "<>", "<", "<=", ">", ">="};
    return names[int(op)];
}

} // namespace

Value Compiler::constValue(ExprP e, const Token &at)
{
    if (!e->isConst())
        failAt(at, QStringLiteral("Constant expression expected"));
    return static_cast<ConstExpr *>(e.get())->v;
}

namespace {
ExprP evalConst(ExprP n, const Token &at)
{
    Ctx dummy{Limits{}};
    try {
        Value v = n->eval(dummy);
        auto c = std::make_unique<ConstExpr>(std::move(v), n->type);
        c->line = at.line;
        c->column = at.column;
        return c;
    } catch (const ScriptError &e) {
        throw CompileFailure{at.line, at.column, e.message};
    }
}
} // namespace

ExprP Compiler::constExpr(const Value &v, const TypeP &t, const Token &at)
{
    auto c = std::make_unique<ConstExpr>(v, t);
    c->line = at.line;
    c->column = at.column;
    return c;
}

ExprP Compiler::coerce(ExprP e, const TypeP &target, const Token &at)
{
    const Kind s = e->kind();
    const Kind k = target->kind;
    const bool wasConst = e->isConst();
    ExprP r;
    if (k == Kind::Variant) {
        if (s == Kind::Variant)
            return e;
        if (s == Kind::Void)
            failAt(at, QStringLiteral("Expression has no value"));
        if (auto *set = dynamic_cast<SetLiteral *>(e.get())) {
            for (auto &h : set->highs)
                if (h)
                    failAt(at, QStringLiteral("Ranges are only allowed in sets used with 'in'"));
            return e;
        }
        return std::make_unique<Box>(std::move(e));
    }
    if (s == Kind::Variant) {
        r = std::make_unique<Unbox>(std::move(e), target);
    } else if (s == k && k != Kind::Array) {
        return e;
    } else if (k == Kind::Array && s == Kind::Array) {
        if (target->elem && e->type->elem && target->elem->kind != Kind::Variant && target->elem->kind != e->type->elem->kind)
            failAt(at, QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(target), typeName(e->type)));
        return e;
    } else if (k == Kind::Float && s == Kind::Int) {
        r = std::make_unique<IntToFloat>(std::move(e), target);
    } else if (k == Kind::Str && s == Kind::Char) {
        r = std::make_unique<CharToStr>(std::move(e));
    } else if (k == Kind::Char && s == Kind::Str && wasConst && static_cast<ConstExpr *>(e.get())->v.s.size() == 1) {
        return constExpr(Value::ofChar(static_cast<ConstExpr *>(e.get())->v.s.at(0).unicode()), charType(), at);
    } else if (k == Kind::Array && s == Kind::Set) {
        auto *set = static_cast<SetLiteral *>(e.get());
        for (auto &h : set->highs)
            if (h)
                failAt(at, QStringLiteral("Ranges are only allowed in sets used with 'in'"));
        for (auto &item : set->items)
            item = coerce(std::move(item), target->elem ? target->elem : variantType(), at);
        e->type = target;
        return e;
    } else {
        failAt(at, QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(target), typeName(e->type)));
    }
    r->line = at.line;
    r->column = at.column;
    if (wasConst)
        return evalConst(std::move(r), at);
    return r;
}

// ---- operators ----

ExprP Compiler::binary(Op op, ExprP a, ExprP b, const Token &at)
{
    const bool bothConst = a->isConst() && b->isConst();
    Kind ka = a->kind(), kb = b->kind();
    const bool cmp = op >= Op::Eq;
    auto mismatch = [&]() {
        failAt(at, QStringLiteral("Operator '%1' cannot be applied to '%2' and '%3'").arg(QLatin1String(opText(op)), typeName(a->type), typeName(b->type)));
    };
    if (ka == Kind::Void || kb == Kind::Void)
        failAt(at, QStringLiteral("Expression has no value"));
    if (ka == Kind::Set || kb == Kind::Set || ka == Kind::Array || kb == Kind::Array)
        mismatch();
    ExprP r;
    if ((ka == Kind::Object || kb == Kind::Object) && !((op == Op::Eq || op == Op::Ne) && (ka == kb || ka == Kind::Variant || kb == Kind::Variant)))
        mismatch();
    if (ka == Kind::Variant || kb == Kind::Variant || ka == Kind::Object) {
        r = std::make_unique<DynBin>(op, std::move(a), std::move(b), cmp ? boolType() : variantType());
    } else if (cmp) {
        if (ka == Kind::Int && kb == Kind::Int) {
            r = intCmpNode(op, std::move(a), std::move(b));
        } else if (isNumeric(ka) && isNumeric(kb)) {
            r = cmpNode<FloatCmp>(op, coerce(std::move(a), floatType(), at), coerce(std::move(b), floatType(), at));
        } else if (ka == Kind::Char && kb == Kind::Char) {
            r = intCmpNode(op, std::move(a), std::move(b));
        } else if (isStrLike(ka) && isStrLike(kb)) {
            r = cmpNode<StrCmp>(op, coerce(std::move(a), strType(), at), coerce(std::move(b), strType(), at));
        } else if (ka == Kind::Bool && kb == Kind::Bool) {
            r = cmpNode<BoolCmp>(op, std::move(a), std::move(b));
        } else {
            mismatch();
        }
    } else {
        switch (op) {
        case Op::Add:
            if (isStrLike(ka) && isStrLike(kb)) {
                r = std::make_unique<StrConcat>(coerce(std::move(a), strType(), at), coerce(std::move(b), strType(), at));
                break;
            }
            [[fallthrough]];
        case Op::Sub:
        case Op::Mul:
            if (ka == Kind::Int && kb == Kind::Int)
                r = intNode(op, std::move(a), std::move(b));
            else if (isNumeric(ka) && isNumeric(kb))
                r = floatNode(op, coerce(std::move(a), floatType(), at), coerce(std::move(b), floatType(), at));
            else
                mismatch();
            break;
        case Op::FDiv:
            if (!isNumeric(ka) || !isNumeric(kb))
                mismatch();
            r = floatNode(op, coerce(std::move(a), floatType(), at), coerce(std::move(b), floatType(), at));
            break;
        case Op::And:
        case Op::Or:
        case Op::Xor:
            if (ka == Kind::Bool && kb == Kind::Bool) {
                if (op == Op::And)
                    r = std::make_unique<AndThen>(std::move(a), std::move(b));
                else if (op == Op::Or)
                    r = std::make_unique<OrElse>(std::move(a), std::move(b));
                else
                    r = std::make_unique<BoolXor>(std::move(a), std::move(b));
                break;
            }
            [[fallthrough]];
        default:
            if (ka != Kind::Int || kb != Kind::Int)
                mismatch();
            r = intNode(op, std::move(a), std::move(b));
        }
    }
    r->line = at.line;
    r->column = at.column;
    if (bothConst)
        return evalConst(std::move(r), at);
    return r;
}

ExprP Compiler::inSet(ExprP x, ExprP set, const Token &at)
{
    auto *lit = dynamic_cast<SetLiteral *>(set.get());
    if (!lit)
        failAt(at, QStringLiteral("A set constructor [...] is expected after 'in'"));
    TypeP itemType;
    switch (x->kind()) {
    case Kind::Str: itemType = strType(); break;
    case Kind::Char: itemType = charType(); break;
    case Kind::Int:
    case Kind::Variant: itemType = intType(); break;
    default: failAt(at, QStringLiteral("Operator 'in' needs an ordinal or string value"));
    }
    auto r = std::make_unique<InSet>();
    r->line = at.line;
    r->column = at.column;
    for (size_t k = 0; k < lit->items.size(); ++k) {
        InSet::Item item;
        item.lo = coerce(std::move(lit->items[k]), itemType, at);
        if (lit->highs[k])
            item.hi = coerce(std::move(lit->highs[k]), itemType, at);
        r->items.push_back(std::move(item));
    }
    r->x = std::move(x);
    return r;
}

Compiler::Nest::Nest(Compiler &comp) : c(comp)
{
    if (++c.m_nesting > 300)
        c.fail(QStringLiteral("Statements or expressions are nested too deeply"));
}

ExprP Compiler::expression()
{
    Nest nest(*this);
    ExprP a = simpleExpression();
    for (;;) {
        const Token t = tok();
        Op op;
        if (isSym("="))
            op = Op::Eq;
        else if (isSym("<>"))
            op = Op::Ne;
        else if (isSym("<"))
            op = Op::Lt;
        else if (isSym("<="))
            op = Op::Le;
        else if (isSym(">"))
            op = Op::Gt;
        else if (isSym(">="))
            op = Op::Ge;
        else if (isKw("in")) {
            ++m_pos;
            a = inSet(std::move(a), simpleExpression(), t);
            continue;
        } else
            return a;
        ++m_pos;
        a = binary(op, std::move(a), simpleExpression(), t);
    }
}

ExprP Compiler::simpleExpression()
{
    ExprP a = term();
    for (;;) {
        const Token t = tok();
        Op op;
        if (isSym("+"))
            op = Op::Add;
        else if (isSym("-"))
            op = Op::Sub;
        else if (isKw("or"))
            op = Op::Or;
        else if (isKw("xor"))
            op = Op::Xor;
        else
            return a;
        ++m_pos;
        a = binary(op, std::move(a), term(), t);
    }
}

ExprP Compiler::term()
{
    ExprP a = factor();
    for (;;) {
        const Token t = tok();
        Op op;
        if (isSym("*"))
            op = Op::Mul;
        else if (isSym("/"))
            op = Op::FDiv;
        else if (isKw("div"))
            op = Op::IDiv;
        else if (isKw("mod"))
            op = Op::Mod;
        else if (isKw("and"))
            op = Op::And;
        else if (isKw("shl"))
            op = Op::Shl;
        else if (isKw("shr"))
            op = Op::Shr;
        else
            return a;
        ++m_pos;
        a = binary(op, std::move(a), factor(), t);
    }
}

ExprP Compiler::factor()
{
    Nest nest(*this);
    const Token t = tok();
    switch (t.kind) {
    case Tok::Int:
        ++m_pos;
        return constExpr(Value::ofInt(t.ival), intType(), t);
    case Tok::Float:
        ++m_pos;
        return constExpr(Value::ofFloat(t.fval), floatType(), t);
    case Tok::String:
        ++m_pos;
        if (t.text.size() == 1)
            return constExpr(Value::ofChar(t.text.at(0).unicode()), charType(), t);
        return constExpr(Value::ofStr(t.text), strType(), t);
    case Tok::End:
        fail(QStringLiteral("Expression expected but end of script found"));
    case Tok::Symbol:
        if (acceptSym("(")) {
            ExprP e = expression();
            expectSym(")");
            return e;
        }
        if (isSym("["))
            return setConstructor();
        if (acceptSym("-")) {
            ExprP e = factor();
            const bool c = e->isConst();
            ExprP r;
            if (e->kind() == Kind::Int)
                r = std::make_unique<IntNeg>(std::move(e));
            else if (e->kind() == Kind::Float)
                r = std::make_unique<FloatNeg>(std::move(e));
            else if (e->kind() == Kind::Variant)
                return binary(Op::Sub, constExpr(Value::ofInt(0), intType(), t), std::move(e), t);
            else
                failAt(t, QStringLiteral("Operator '-' cannot be applied to '%1'").arg(typeName(e->type)));
            return c ? evalConst(std::move(r), t) : std::move(r);
        }
        if (acceptSym("+")) {
            ExprP e = factor();
            if (!isNumeric(e->kind()) && e->kind() != Kind::Variant)
                failAt(t, QStringLiteral("Operator '+' cannot be applied to '%1'").arg(typeName(e->type)));
            return e;
        }
        if (isSym("@") || isSym("^"))
            fail(QStringLiteral("Pointers are not supported"));
        fail(QStringLiteral("Expression expected but %1 found").arg(describe(t)));
    case Tok::Ident:
        if (acceptKw("not")) {
            ExprP e = factor();
            const bool c = e->isConst();
            ExprP r;
            if (e->kind() == Kind::Bool)
                r = std::make_unique<BoolNot>(std::move(e));
            else if (e->kind() == Kind::Int)
                r = std::make_unique<IntNot>(std::move(e));
            else if (e->kind() == Kind::Variant)
                r = std::make_unique<BoolNot>(coerce(std::move(e), boolType(), t));
            else
                failAt(t, QStringLiteral("Operator 'not' cannot be applied to '%1'").arg(typeName(e->type)));
            return c ? evalConst(std::move(r), t) : std::move(r);
        }
        if (isReserved(t.text) && t.text != QLatin1String("nil"))
            fail(QStringLiteral("Expression expected but %1 found").arg(describe(t)));
        return designator(false);
    default:
        fail(QStringLiteral("Expression expected but %1 found").arg(describe(t)));
    }
}

ExprP Compiler::setConstructor()
{
    expectSym("[");
    auto s = std::make_unique<SetLiteral>();
    if (!acceptSym("]")) {
        do {
            s->items.push_back(expression());
            if (acceptSym(".."))
                s->highs.push_back(expression());
            else
                s->highs.push_back(nullptr);
        } while (acceptSym(","));
        expectSym("]");
    }
    return s;
}

std::vector<ExprP> Compiler::argumentList()
{
    std::vector<ExprP> args;
    if (!acceptSym("("))
        return args;
    if (acceptSym(")"))
        return args;
    do
        args.push_back(expression());
    while (acceptSym(","));
    expectSym(")");
    return args;
}

ExprP Compiler::varNode(const Symbol &s)
{
    switch (s.scope) {
    case Scope::Local: return std::make_unique<VarExpr<Scope::Local>>(s.slot, s.type);
    case Scope::Global: return std::make_unique<VarExpr<Scope::Global>>(s.slot, s.type);
    default: return std::make_unique<VarExpr<Scope::LocalRef>>(s.slot, s.type);
    }
}

ExprP Compiler::resultVar() { return std::make_unique<VarExpr<Scope::Local>>(0, m_fn->result); }

ExprP Compiler::designator(bool statementContext)
{
    const Token t = tok();
    if (t.kind != Tok::Ident || (isReserved(t.text) && t.text != QLatin1String("nil")))
        fail(QStringLiteral("Identifier expected but %1 found").arg(describe(t)));
    ++m_pos;
    ExprP e = identifier(t, statementContext);
    for (;;) {
        const Token st = tok();
        if (acceptSym("[")) {
            do {
                const Token it = tok();
                ExprP index = coerce(expression(), intType(), it);
                if (e->kind() == Kind::Array) {
                    if (!e->isLValue())
                        failAt(st, QStringLiteral("Only variables can be indexed"));
                    auto ai = std::make_unique<ArrayIndex>();
                    ai->type = e->type->elem ? e->type->elem : variantType();
                    ai->base = std::move(e);
                    ai->index = std::move(index);
                    ai->line = st.line;
                    ai->column = st.column;
                    e = std::move(ai);
                } else if (e->kind() == Kind::Str) {
                    auto si = std::make_unique<StrIndex>();
                    si->base = std::move(e);
                    si->index = std::move(index);
                    si->line = st.line;
                    si->column = st.column;
                    e = std::move(si);
                } else if (e->kind() == Kind::Object) {
                    // list[i]: the default property Strings.
                    auto le = std::make_unique<ListExpr>();
                    le->op = ListOp::Strings;
                    le->type = strType();
                    le->obj = std::move(e);
                    le->args.push_back(std::move(index));
                    le->line = st.line;
                    le->column = st.column;
                    e = std::move(le);
                } else if (e->kind() == Kind::Variant) {
                    // Variant holding an array.
                    if (!e->isLValue())
                        failAt(st, QStringLiteral("Only variables can be indexed"));
                    auto ai = std::make_unique<ArrayIndex>();
                    ai->type = variantType();
                    ai->base = std::move(e);
                    ai->index = std::move(index);
                    e = std::move(ai);
                } else {
                    failAt(st, QStringLiteral("'%1' cannot be indexed").arg(typeName(e->type)));
                }
            } while (acceptSym(","));
            expectSym("]");
            continue;
        }
        if (isSym(".") && e->kind() == Kind::Object) {
            ++m_pos;
            e = listMember(std::move(e), st);
            continue;
        }
        if (isSym("."))
            failAt(st, QStringLiteral("Records and objects are not supported"));
        if (isSym("^"))
            failAt(st, QStringLiteral("Pointers are not supported"));
        return e;
    }
}

ExprP Compiler::identifier(const Token &t, bool statementContext)
{
    const QString &n = t.text;
    const Symbol *sym = nullptr;
    if (m_inRoutine) {
        auto it = m_locals.constFind(n);
        if (it != m_locals.constEnd())
            sym = &*it;
    }
    if (!sym) {
        auto it = m_globals.constFind(n);
        if (it != m_globals.constEnd())
            sym = &*it;
    }
    if (sym) {
        switch (sym->kind) {
        case Symbol::Var: {
            ExprP e = varNode(*sym);
            e->line = t.line;
            e->column = t.column;
            return e;
        }
        case Symbol::Const: return constExpr(sym->value, sym->type, t);
        case Symbol::ExcVar: {
            const int slot = sym->slot;
            expectSym(".");
            const Token ft = tok();
            const QString field = expectIdent().toLower();
            if (field == QLatin1String("message"))
                return std::make_unique<VarExpr<Scope::Local>>(slot, strType());
            if (field == QLatin1String("classname"))
                return std::make_unique<VarExpr<Scope::Local>>(slot + 1, strType());
            failAt(ft, QStringLiteral("Exceptions only have Message and ClassName"));
        }
        case Symbol::Func: return callUser(sym->fn, t, statementContext);
        case Symbol::Type: {
            TypeP target = sym->type;
            if (isSym("."))
                return typeReference(target, t);
            expectSym("(");
            const Token at = tok();
            ExprP e = expression();
            expectSym(")");
            if (e->kind() == target->kind)
                return e;
            return coerce(std::make_unique<Box>(std::move(e)), target, at);
        }
        }
    }
    if (const Builtin *b = findBuiltin(n))
        return callBuiltin(b, t);
    if (TypeP type = namedType(n)) {
        if (isSym("."))
            return typeReference(type, t);
        // Type cast such as Integer(x) or String(c).
        expectSym("(");
        const Token at = tok();
        ExprP e = expression();
        expectSym(")");
        if (e->kind() == type->kind)
            return e;
        if (e->kind() == Kind::Char && type->kind == Kind::Str)
            return coerce(std::move(e), type, at);
        return coerce(std::make_unique<Box>(std::move(e)), type, at);
    }
    checkComName(t);
    failAt(t, QStringLiteral("Unknown identifier '%1'").arg(t.spelling));
}

// TStringList.Create
ExprP Compiler::typeReference(const TypeP &type, const Token &at)
{
    expectSym(".");
    const Token mt = tok();
    const QString method = expectIdent().toLower();
    if (type->kind != Kind::Object || method != QLatin1String("create"))
        failAt(mt, QStringLiteral("Only TStringList.Create can be used here"));
    if (acceptSym("("))
        expectSym(")");
    auto e = std::make_unique<ListExpr>();
    e->op = ListOp::Create;
    e->type = type;
    e->line = at.line;
    e->column = at.column;
    return e;
}

ExprP Compiler::listMember(ExprP obj, const Token &at)
{
    const Token mt = tok();
    const QString name = expectIdent();
    const ListMember *m = findListMember(name.toLower());
    if (!m)
        failAt(mt, QStringLiteral("TStringList has no member '%1'").arg(name));
    auto e = std::make_unique<ListExpr>();
    e->op = m->op;
    e->line = mt.line;
    e->column = mt.column;
    switch (m->result) {
    case Kind::Int: e->type = intType(); break;
    case Kind::Str: e->type = strType(); break;
    case Kind::Bool: e->type = boolType(); break;
    default: e->type = voidType(); break;
    }
    const QByteArray kinds(m->args);
    const bool indexed = m->op == ListOp::Strings || m->op == ListOp::Names || m->op == ListOp::Values;
    std::vector<ExprP> args;
    if (indexed) {
        expectSym("[");
        args.push_back(expression());
        expectSym("]");
    } else if (isSym("(")) {
        args = argumentList();
    }
    if (int(args.size()) != kinds.size())
        failAt(mt, QStringLiteral("Wrong number of arguments for '%1'").arg(QLatin1String(m->name)));
    for (qsizetype k = 0; k < kinds.size(); ++k)
        e->args.push_back(coerce(std::move(args[size_t(k)]), kinds[k] == 'I' ? intType() : strType(), mt));
    if (m->op == ListOp::Add || m->op == ListOp::Delete || m->op == ListOp::Clear || m->op == ListOp::Insert || m->op == ListOp::Sort)
        ++m_sideEffects;
    e->obj = std::move(obj);
    Q_UNUSED(at);
    return e;
}

ExprP Compiler::callUser(Function *f, const Token &at, bool statementContext)
{
    std::vector<ExprP> args = argumentList();
    if (args.size() < f->params.size())
        failAt(at, QStringLiteral("Not enough actual parameters for '%1'").arg(f->name));
    if (args.size() > f->params.size())
        failAt(at, QStringLiteral("Too many actual parameters for '%1'").arg(f->name));
    ++m_sideEffects;
    auto call = std::make_unique<CallExpr>();
    call->f = f;
    call->type = f->result;
    call->line = at.line;
    call->column = at.column;
    for (size_t k = 0; k < args.size(); ++k) {
        const Param &p = f->params[k];
        if (p.byRef()) {
            if (!args[k]->isLValue())
                failAt(at, QStringLiteral("Variable required for parameter '%1' of '%2'").arg(p.name, f->name));
            if (args[k]->kind() != p.type->kind)
                failAt(at, QStringLiteral("Types of actual and formal var parameters must be identical ('%1' of '%2')").arg(p.name, f->name));
            call->args.push_back(std::move(args[k]));
            call->passing.push_back(VT::Ref);
        } else {
            ExprP a = coerce(std::move(args[k]), p.type, at);
            if (p.type->kind == Kind::Array && !p.type->dynamic)
                a = std::make_unique<CloneArray>(std::move(a));
            call->args.push_back(std::move(a));
            switch (p.type->kind) {
            case Kind::Int: call->passing.push_back(p.type->intBits < 64 ? VT::Null : VT::Int); break;
            case Kind::Char: call->passing.push_back(VT::Char); break;
            case Kind::Float: call->passing.push_back(VT::Float); break;
            case Kind::Bool: call->passing.push_back(VT::Bool); break;
            case Kind::Str: call->passing.push_back(VT::Str); break;
            default: call->passing.push_back(VT::Empty); break;
            }
        }
    }
    if (!statementContext && !f->isFunction())
        failAt(at, QStringLiteral("Procedure '%1' does not return a value").arg(f->name));
    return call;
}

ExprP Compiler::callBuiltin(const Builtin *b, const Token &at)
{
    const QString name = QString::fromLatin1(b->name);
    std::vector<ExprP> args = argumentList();
    const char *sig = b->sig;
    QByteArray params, result;
    int required = -1;
    {
        const char *p = sig;
        for (; *p && *p != ':'; ++p) {
            if (*p == '|')
                required = int(params.size());
            else
                params.append(*p);
        }
        if (*p == ':')
            result = QByteArray(p + 1);
    }
    if (required < 0)
        required = int(params.size());
    if (int(args.size()) < required)
        failAt(at, QStringLiteral("Not enough actual parameters for '%1'").arg(name));
    if (int(args.size()) > params.size())
        failAt(at, QStringLiteral("Too many actual parameters for '%1'").arg(name));
    auto call = std::make_unique<BuiltinCall>();
    call->b = b;
    call->line = at.line;
    call->column = at.column;
    bool allInt = true, anyVariant = false;
    for (size_t k = 0; k < args.size(); ++k) {
        ExprP &a = args[k];
        bool ref = false;
        switch (params[qsizetype(k)]) {
        case 'I': a = coerce(std::move(a), intType(), at); break;
        case 'F': a = coerce(std::move(a), floatType(), at); break;
        case 'D': a = coerce(std::move(a), dateTimeType(), at); break;
        case 'B': a = coerce(std::move(a), boolType(), at); break;
        case 'C': a = coerce(std::move(a), charType(), at); break;
        case 'S': a = coerce(std::move(a), strType(), at); break;
        case 'R':
            if (!a->isLValue())
                failAt(at, QStringLiteral("Variable required for '%1'").arg(name));
            ref = true;
            ++m_sideEffects;
            break;
        case 'O':
            if (a->kind() == Kind::Set) {
                auto t = std::make_shared<TypeInfo>();
                t->kind = Kind::Array;
                t->elem = variantType();
                a = coerce(std::move(a), t, at);
            } else if (a->kind() != Kind::Array && a->kind() != Kind::Variant) {
                failAt(at, QStringLiteral("Array constructor [...] expected for '%1'").arg(name));
            }
            break;
        default:
            if (a->kind() == Kind::Void)
                failAt(at, QStringLiteral("Expression has no value"));
            if (a->kind() == Kind::Set)
                a = coerce(std::move(a), variantType(), at);
            if (a->kind() == Kind::Float)
                allInt = false;
            if (a->kind() == Kind::Variant)
                anyVariant = true;
            break;
        }
        call->byRef.push_back(ref);
        call->args.push_back(std::move(a));
    }
    if (name == QLatin1String("SetLength") && call->args[0]->kind() == Kind::Array) {
        TypeP elem = call->args[0]->type->elem ? call->args[0]->type->elem : variantType();
        call->args.push_back(constExpr(defaultValue(elem), elem, at));
        call->byRef.push_back(false);
    }
    if ((name == QLatin1String("Inc") || name == QLatin1String("Dec")) && call->args[0]->kind() == Kind::Int
        && call->args[0]->type->intBits < 64) {
        // The variable wraps at its declared width, as an assignment makes it:
        // the step (1 when not given), then the width and signedness.
        const TypeInfo &target = *call->args[0]->type;
        if (call->args.size() < 2) {
            call->args.push_back(constExpr(Value::ofInt(1), intType(), at));
            call->byRef.push_back(false);
        }
        call->args.push_back(constExpr(Value::ofInt(target.intBits), intType(), at));
        call->byRef.push_back(false);
        call->args.push_back(constExpr(Value::ofInt(target.intUnsigned ? 1 : 0), intType(), at));
        call->byRef.push_back(false);
    }
    const char r = result.isEmpty() ? 0 : result[0];
    switch (r) {
    case 0: call->type = voidType(); break;
    case 'I': call->type = intType(); break;
    case 'F': call->type = floatType(); break;
    case 'D': call->type = dateTimeType(); break;
    case 'B': call->type = boolType(); break;
    case 'C': call->type = charType(); break;
    case 'S': call->type = strType(); break;
    case 'N': call->type = anyVariant ? variantType() : (allInt ? intType() : floatType()); break;
    case 'X': {
        call->type = call->args[0]->type;
        if (call->type->kind != Kind::Int && call->type->kind != Kind::Float && call->type->kind != Kind::Char &&
            call->type->kind != Kind::Variant && call->type->kind != Kind::Bool)
            failAt(at, QStringLiteral("Incompatible type '%1' for '%2'").arg(typeName(call->type), name));
        break;
    }
    case 'Q': call->type = call->args.empty() ? floatType() : intType(); break;
    default: call->type = variantType(); break;
    }
    return call;
}

} // namespace kv::pascalscript
