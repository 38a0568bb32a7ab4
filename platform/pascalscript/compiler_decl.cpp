// Program structure and declarations: const, type, var, routines.
#include "compiler.h"

#include <QSet>

namespace kv::pascalscript {

namespace {

const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("and"), QStringLiteral("array"), QStringLiteral("begin"), QStringLiteral("case"),
        QStringLiteral("const"), QStringLiteral("div"), QStringLiteral("do"), QStringLiteral("downto"),
        QStringLiteral("else"), QStringLiteral("end"), QStringLiteral("except"), QStringLiteral("finally"),
        QStringLiteral("for"), QStringLiteral("function"), QStringLiteral("goto"), QStringLiteral("if"),
        QStringLiteral("in"), QStringLiteral("mod"), QStringLiteral("nil"), QStringLiteral("not"),
        QStringLiteral("of"), QStringLiteral("or"), QStringLiteral("procedure"), QStringLiteral("program"),
        QStringLiteral("raise"), QStringLiteral("record"), QStringLiteral("repeat"), QStringLiteral("set"),
        QStringLiteral("shl"), QStringLiteral("shr"), QStringLiteral("then"), QStringLiteral("to"),
        QStringLiteral("try"), QStringLiteral("type"), QStringLiteral("until"), QStringLiteral("uses"),
        QStringLiteral("var"), QStringLiteral("while"), QStringLiteral("with"), QStringLiteral("xor"),
        QStringLiteral("label"), QStringLiteral("class"), QStringLiteral("interface"), QStringLiteral("object"),
    };
    return words;
}

// Names of the COM import of the original engine; scripts that use them are
// refused with a clear message.
const QSet<QString> &comNames()
{
    static const QSet<QString> names = {
        QStringLiteral("createoleobject"), QStringLiteral("createcomobject"), QStringLiteral("getactiveoleobject"),
        QStringLiteral("olecheck"), QStringLiteral("stringtoguid"), QStringLiteral("hresult"), QStringLiteral("tguid"),
        QStringLiteral("tclsid"), QStringLiteral("tiid"), QStringLiteral("idispatch"), QStringLiteral("iunknown"),
    };
    return names;
}

} // namespace

Compiler::Compiler(const QString &source, const std::vector<Function *> &hosts)
{
    m_toks = tokenize(source);
    m_prog = std::make_unique<Program>();
    auto constant = [this](const char *name, Value v, TypeP t) {
        Symbol s;
        s.kind = Symbol::Const;
        s.value = std::move(v);
        s.type = std::move(t);
        m_globals.insert(QString::fromLatin1(name).toLower(), s);
    };
    constant("True", Value::ofBool(true), boolType());
    constant("False", Value::ofBool(false), boolType());
    constant("MaxInt", Value::ofInt(2147483647), intType());
    constant("rfReplaceAll", Value::ofInt(0), intType());
    constant("rfIgnoreCase", Value::ofInt(1), intType());
    constant("erCustomError", Value::ofInt(0), intType());
    constant("nil", Value::null(), variantType());
    for (Function *f : hosts) {
        Symbol s;
        s.kind = Symbol::Func;
        s.fn = f;
        m_globals.insert(f->name.toLower(), s);
    }
}

bool Compiler::isReserved(const QString &lower) { return reservedWords().contains(lower); }

void Compiler::checkComName(const Token &t) const
{
    if (comNames().contains(t.text))
        failAt(t, QStringLiteral("COM is not available here: '%1' cannot be used in scripts").arg(t.spelling));
}

// ---- tokens ----

QString Compiler::describe(const Token &t) const
{
    switch (t.kind) {
    case Tok::End: return QStringLiteral("end of script");
    case Tok::Ident: return QLatin1Char('\'') + t.spelling + QLatin1Char('\'');
    case Tok::Int: return QStringLiteral("number %1").arg(t.ival);
    case Tok::Float: return QStringLiteral("number");
    case Tok::String: return QStringLiteral("string constant");
    case Tok::Symbol: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
    }
    return QString();
}

void Compiler::fail(const QString &msg) const { failAt(tok(), msg); }
void Compiler::failAt(const Token &t, const QString &msg) const { throw CompileFailure{t.line, t.column, msg}; }
void Compiler::failAt(int line, int column, const QString &msg) const { throw CompileFailure{line, column, msg}; }

bool Compiler::acceptSym(const char *s)
{
    if (!isSym(s))
        return false;
    ++m_pos;
    return true;
}
bool Compiler::acceptKw(const char *s)
{
    if (!isKw(s))
        return false;
    ++m_pos;
    return true;
}
void Compiler::expectSym(const char *s)
{
    if (!acceptSym(s))
        fail(QStringLiteral("'%1' expected but %2 found").arg(QLatin1String(s), describe(tok())));
}
void Compiler::expectKw(const char *s)
{
    if (!acceptKw(s))
        fail(QStringLiteral("'%1' expected but %2 found").arg(QLatin1String(s), describe(tok())));
}
QString Compiler::expectIdent()
{
    if (tok().kind != Tok::Ident || isReserved(tok().text))
        fail(QStringLiteral("Identifier expected but %1 found").arg(describe(tok())));
    return m_toks[m_pos++].spelling;
}

// ---- program ----

std::unique_ptr<Program> Compiler::compile()
{
    try {
        program();
    } catch (const ScriptError &e) {
        // A run-time routine used while folding constants (e.g. a real bound
        // that does not fit an integer).
        fail(e.message);
    }
    return std::move(m_prog);
}

void Compiler::program()
{
    // Pseudo routine whose frame holds the hidden slots of the main block.
    auto mainFn = std::make_unique<Function>();
    mainFn->name = QStringLiteral("(main)");
    Function *mainPtr = mainFn.get();
    m_prog->functions.push_back(std::move(mainFn));
    m_fn = mainPtr;
    m_prog->init = std::make_unique<Block>();

    if (acceptKw("program")) {
        expectIdent();
        expectSym(";");
    }
    if (acceptKw("uses")) {
        do
            expectIdent();
        while (acceptSym(","));
        expectSym(";");
    }
    declarations(true);
    if (isKw("begin")) {
        const Token at = tok();
        ++m_pos;
        m_fn = mainPtr;
        auto body = statementList({"end"});
        expectKw("end");
        body->line = at.line;
        body->column = at.column;
        m_prog->main = std::move(body);
        if (!acceptSym("."))
            acceptSym(";");
    } else if (isKw("end")) {
        // A declarations-only script may still close with "end."
        ++m_pos;
        expectSym(".");
    }
    if (tok().kind != Tok::End)
        fail(QStringLiteral("Unexpected %1").arg(describe(tok())));
    for (auto &f : m_prog->functions)
        if (f.get() != mainPtr && !f->defined)
            failAt(f->line, f->column, QStringLiteral("Unsatisfied forward declaration: '%1'").arg(f->name));
}

void Compiler::declarations(bool global)
{
    for (;;) {
        if (acceptKw("const"))
            constSection();
        else if (acceptKw("type"))
            typeSection();
        else if (acceptKw("var"))
            varSection(global);
        else if (isKw("function") || isKw("procedure")) {
            if (!global)
                fail(QStringLiteral("Nested routines are not supported"));
            const bool isFn = isKw("function");
            ++m_pos;
            routine(isFn);
        } else if (isKw("label") || isKw("record") || isKw("class"))
            fail(QStringLiteral("%1 declarations are not supported").arg(tok().spelling));
        else
            return;
    }
}

void Compiler::declare(const QString &name, const Symbol &s, bool global, const Token &at)
{
    const QString key = name.toLower();
    auto &table = global ? m_globals : m_locals;
    if (table.contains(key))
        failAt(at, QStringLiteral("Identifier redeclared: '%1'").arg(name));
    table.insert(key, s);
}

int Compiler::addSlot(const TypeP &t)
{
    m_fn->slotTypes.push_back(t);
    return int(m_fn->slotTypes.size()) - 1;
}

void Compiler::constSection()
{
    const bool global = !m_inRoutine;
    while (tok().kind == Tok::Ident && !isReserved(tok().text)) {
        const Token at = tok();
        const QString name = expectIdent();
        TypeP declared;
        if (acceptSym(":"))
            declared = parseType();
        expectSym("=");
        const Token valueAt = tok();
        ExprP e = expression();
        if (declared)
            e = coerce(std::move(e), declared, valueAt);
        Symbol s;
        s.kind = Symbol::Const;
        s.type = e->type;
        s.value = constValue(std::move(e), valueAt);
        declare(name, s, global, at);
        expectSym(";");
    }
}

void Compiler::typeSection()
{
    const bool global = !m_inRoutine;
    while (tok().kind == Tok::Ident && !isReserved(tok().text)) {
        const Token at = tok();
        const QString name = expectIdent();
        expectSym("=");
        TypeP t = parseType(name);
        if (t->name.isEmpty() || t->kind == Kind::Array) {
            auto named = std::make_shared<TypeInfo>(*t);
            named->name = name;
            t = named;
        }
        Symbol s;
        s.kind = Symbol::Type;
        s.type = t;
        declare(name, s, global, at);
        expectSym(";");
    }
}

void Compiler::varSection(bool global)
{
    while (tok().kind == Tok::Ident && !isReserved(tok().text)) {
        std::vector<Token> names;
        do {
            names.push_back(tok());
            expectIdent();
        } while (acceptSym(","));
        expectSym(":");
        TypeP t = parseType();
        ExprP init;
        Token initAt;
        if (acceptSym("=")) {
            if (!global)
                fail(QStringLiteral("Local variables cannot be initialized"));
            initAt = tok();
            init = coerce(expression(), t, initAt);
        }
        for (const Token &n : names) {
            Symbol s;
            s.kind = Symbol::Var;
            s.type = t;
            if (global) {
                s.scope = Scope::Global;
                s.slot = int(m_prog->globalTypes.size());
                m_prog->globalTypes.push_back(t);
            } else {
                s.scope = Scope::Local;
                s.slot = addSlot(t);
            }
            declare(n.spelling, s, global, n);
            if (init) {
                auto st = std::make_unique<AssignAny>();
                st->line = initAt.line;
                st->column = initAt.column;
                st->target = varNode(s);
                st->value = std::make_unique<ConstExpr>(constValue(std::move(init), initAt), t);
                m_prog->init->body.push_back(std::move(st));
                init.reset();
            }
        }
        expectSym(";");
    }
}

TypeP Compiler::namedType(const QString &n) const
{
    static const QHash<QString, TypeP> basic = [] {
        QHash<QString, TypeP> h;
        auto sized = [&h](std::initializer_list<const char *> names, const char *display, int bits, bool isUnsigned) {
            auto t = std::make_shared<TypeInfo>(*intType());
            t->name = QLatin1String(display);
            t->intBits = bits;
            t->intUnsigned = isUnsigned;
            for (const char *n : names)
                h.insert(QLatin1String(n), t);
        };
        sized({"integer", "longint"}, "Integer", 32, false);
        sized({"cardinal", "longword", "dword"}, "Cardinal", 32, true);
        sized({"smallint"}, "SmallInt", 16, false);
        sized({"word"}, "Word", 16, true);
        sized({"shortint"}, "ShortInt", 8, false);
        sized({"byte"}, "Byte", 8, true);
        for (const char *s : {"int64", "uint64", "nativeint", "nativeuint"})
            h.insert(QLatin1String(s), intType());
        for (const char *s : {"double", "extended", "single", "real", "currency", "comp"})
            h.insert(QLatin1String(s), floatType());
        for (const char *s : {"tdatetime", "tdate", "ttime"})
            h.insert(QLatin1String(s), dateTimeType());
        for (const char *s : {"boolean", "bytebool", "wordbool", "longbool"})
            h.insert(QLatin1String(s), boolType());
        for (const char *s : {"string", "ansistring", "widestring", "unicodestring", "shortstring", "tbstr"})
            h.insert(QLatin1String(s), strType());
        for (const char *s : {"char", "ansichar", "widechar"})
            h.insert(QLatin1String(s), charType());
        for (const char *s : {"variant", "olevariant"})
            h.insert(QLatin1String(s), variantType());
        for (const char *s : {"tstringlist", "tstrings"})
            h.insert(QLatin1String(s), stringListType());
        return h;
    }();
    auto it = m_locals.find(n);
    if (m_inRoutine && it != m_locals.end() && it->kind == Symbol::Type)
        return it->type;
    auto g = m_globals.find(n);
    if (g != m_globals.end() && g->kind == Symbol::Type)
        return g->type;
    return basic.value(n);
}

TypeP Compiler::parseType(const QString &declName)
{
    const Token at = tok();
    if (acceptKw("array")) {
        if (acceptSym("[")) {
            std::vector<std::pair<qint64, qint64>> dims;
            qint64 total = 1;
            do {
                const Token lo = tok();
                const qint64 a = ordinalConst(expression(), lo);
                expectSym("..");
                const Token hi = tok();
                const qint64 b = ordinalConst(expression(), hi);
                if (b < a || a < -1000000000000LL || b > 1000000000000LL)
                    failAt(lo, QStringLiteral("Invalid array bounds"));
                if (b - a >= 10000000 || (total *= (b - a + 1)) > 10000000)
                    failAt(lo, QStringLiteral("Array too large (more than 10,000,000 elements)"));
                dims.emplace_back(a, b);
            } while (acceptSym(","));
            expectSym("]");
            expectKw("of");
            TypeP t = parseType();
            for (auto d = dims.rbegin(); d != dims.rend(); ++d) {
                auto arr = std::make_shared<TypeInfo>();
                arr->kind = Kind::Array;
                arr->dynamic = false;
                arr->low = d->first;
                arr->high = d->second;
                arr->elem = t;
                t = arr;
            }
            return t;
        }
        expectKw("of");
        auto arr = std::make_shared<TypeInfo>();
        arr->kind = Kind::Array;
        if (acceptKw("const")) {
            arr->elem = variantType();
            arr->name = QStringLiteral("array of const");
        } else {
            arr->elem = parseType();
        }
        return arr;
    }
    if (isKw("record") || isKw("class") || isKw("set") || isKw("interface") || isKw("object"))
        fail(QStringLiteral("'%1' types are not supported").arg(tok().spelling));
    if (acceptSym("(")) {
        // Enumeration: its values become Integer constants 0, 1, ...
        auto t = std::make_shared<TypeInfo>(*intType());
        t->name = declName;
        qint64 ord = 0;
        do {
            const Token nt = tok();
            const QString name = expectIdent();
            Symbol s;
            s.kind = Symbol::Const;
            s.type = t;
            s.value = Value::ofInt(ord++);
            declare(name, s, !m_inRoutine, nt);
        } while (acceptSym(","));
        expectSym(")");
        return t;
    }
    if (tok().kind == Tok::Int || isSym("-") || tok().kind == Tok::String) {
        // Subrange lo..hi
        constValue(simpleExpression(), at);
        expectSym("..");
        const Token hi = tok();
        ExprP e = simpleExpression();
        const Kind k = e->kind();
        constValue(std::move(e), hi);
        return k == Kind::Char ? charType() : intType();
    }
    if (tok().kind != Tok::Ident)
        fail(QStringLiteral("Type expected but %1 found").arg(describe(tok())));
    checkComName(tok());
    const QString n = tok().text;
    TypeP t = namedType(n);
    if (!t) {
        // A subrange that starts with a constant name.
        auto it = m_globals.find(n);
        if ((it != m_globals.end() && it->kind == Symbol::Const) || (m_locals.contains(n) && m_locals[n].kind == Symbol::Const)) {
            constValue(simpleExpression(), at);
            expectSym("..");
            constValue(simpleExpression(), at);
            return intType();
        }
        fail(QStringLiteral("Unknown type '%1'").arg(tok().spelling));
    }
    ++m_pos;
    if (t->kind == Kind::Str && acceptSym("[")) {
        constValue(expression(), at);
        expectSym("]");
    }
    return t;
}

// ---- routines ----

qint64 Compiler::ordinalConst(ExprP e, const Token &at)
{
    const Kind k = e->kind();
    if (k != Kind::Int && k != Kind::Char)
        failAt(at, QStringLiteral("Ordinal constant expected"));
    return constValue(std::move(e), at).i;
}

void Compiler::params(Function &f)
{
    if (!acceptSym("("))
        return;
    if (acceptSym(")"))
        return;
    do {
        ParamMode mode = ParamMode::ByValue;
        if (acceptKw("var"))
            mode = ParamMode::Var;
        else if (acceptKw("const"))
            mode = ParamMode::Const;
        else if (isKw("out")) {
            ++m_pos;
            mode = ParamMode::Out;
        }
        std::vector<QString> names;
        do
            names.push_back(expectIdent());
        while (acceptSym(","));
        TypeP t = variantType();
        if (acceptSym(":"))
            t = parseType();
        else if (mode == ParamMode::ByValue)
            fail(QStringLiteral("':' expected but %1 found").arg(describe(tok())));
        if (acceptSym("="))
            fail(QStringLiteral("Default parameter values are not supported"));
        for (const QString &n : names)
            f.params.push_back(Param{n, t, mode});
    } while (acceptSym(";"));
    expectSym(")");
}

void Compiler::routineHeader(Function &f, bool isFunction)
{
    const Token at = tok();
    f.line = at.line;
    f.column = at.column;
    f.name = expectIdent();
    params(f);
    if (isFunction) {
        expectSym(":");
        f.result = parseType();
    } else if (isSym(":")) {
        fail(QStringLiteral("A procedure cannot have a result type"));
    }
}

void Compiler::parseDeclaration(const QString &text, Function &f)
{
    Compiler c(text, {});
    bool isFn = false;
    if (c.acceptKw("function"))
        isFn = true;
    else
        c.expectKw("procedure");
    c.routineHeader(f, isFn);
    c.acceptSym(";");
    while (c.acceptKw("stdcall") || c.acceptKw("register") || c.acceptKw("cdecl"))
        c.acceptSym(";");
    if (c.tok().kind != Tok::End)
        c.fail(QStringLiteral("Unexpected %1 after the declaration").arg(c.describe(c.tok())));
    if (f.params.size() > 16)
        c.fail(QStringLiteral("Too many parameters"));
    for (const Param &p : f.params)
        if (p.byRef())
            c.fail(QStringLiteral("Host routines cannot take var parameters"));
}

void Compiler::routine(bool isFunction)
{
    const Token at = tok();
    auto fresh = std::make_unique<Function>();
    routineHeader(*fresh, isFunction);
    expectSym(";");
    const QString key = fresh->name.toLower();
    Function *f = nullptr;
    auto existing = m_globals.find(key);
    if (existing != m_globals.end()) {
        if (existing->kind == Symbol::Func && !existing->fn->isHost() && !existing->fn->defined && existing->fn->name != QLatin1String("(main)")) {
            f = existing->fn;
            // The body may repeat the forward header or leave the parameters out.
            if (!fresh->params.empty() || fresh->result->kind != Kind::Void) {
                bool same = fresh->params.size() == f->params.size() && fresh->result->kind == f->result->kind;
                for (size_t k = 0; same && k < f->params.size(); ++k)
                    same = f->params[k].type->kind == fresh->params[k].type->kind && f->params[k].mode == fresh->params[k].mode;
                if (!same)
                    failAt(at, QStringLiteral("Declaration of '%1' differs from its forward declaration").arg(fresh->name));
            }
        } else {
            failAt(at, QStringLiteral("Identifier redeclared: '%1'").arg(fresh->name));
        }
    } else {
        f = fresh.get();
        m_prog->functions.push_back(std::move(fresh));
        m_prog->byName[key] = f;
        Symbol s;
        s.kind = Symbol::Func;
        s.fn = f;
        m_globals.insert(key, s);
    }
    if (acceptKw("forward")) {
        expectSym(";");
        return;
    }
    while (acceptKw("stdcall") || acceptKw("register") || acceptKw("overload"))
        expectSym(";");
    if (isKw("external"))
        fail(QStringLiteral("External routines are not supported"));

    // Frame: [Result] params locals
    Function *outer = m_fn;
    m_fn = f;
    m_inRoutine = true;
    m_locals.clear();
    f->slotTypes.clear();
    if (f->isFunction()) {
        Symbol r;
        r.kind = Symbol::Var;
        r.scope = Scope::Local;
        r.type = f->result;
        r.slot = addSlot(f->result);
        m_locals.insert(QStringLiteral("result"), r);
    }
    f->paramBase = int(f->slotTypes.size());
    for (const Param &p : f->params) {
        Symbol s;
        s.kind = Symbol::Var;
        s.scope = p.byRef() ? Scope::LocalRef : Scope::Local;
        s.type = p.type;
        s.slot = addSlot(p.type);
        declare(p.name, s, false, at);
    }
    declarations(false);
    const Token bodyAt = tok();
    expectKw("begin");
    f->defined = true; // allows recursion
    auto body = statementList({"end"});
    expectKw("end");
    expectSym(";");
    body->line = bodyAt.line;
    body->column = bodyAt.column;
    f->body = std::move(body);
    m_locals.clear();
    m_inRoutine = false;
    m_fn = outer;
}

} // namespace kv::pascalscript
