// Statements.
#include "compiler.h"

namespace kv::pascalscript {

namespace {
// Builds a default-constructed node and stamps it with the position of t. Node types that need a
// constructor argument, such as FlowStmt below, can't go through it and set line and column by
// hand.
template <class T>
std::unique_ptr<T> at(const Token &t)
{
    auto s = std::make_unique<T>();
    s->line = t.line;
    s->column = t.column;
    return s;
}
} // namespace

// Collects statements up to one of the enders, which must be a non-empty list because the
// end-of-script message quotes its first entry. The ender itself is left unread, so the caller has
// to consume it and can see which one stopped the list.
std::unique_ptr<Block> Compiler::statementList(std::initializer_list<const char *> enders)
{
    auto block = std::make_unique<Block>();
    block->line = tok().line;
    block->column = tok().column;
    auto atEnd = [&] {
        // End of script also stops the loop; otherwise a missing ender would keep it asking for
        // statements. It is told apart from a real ender after the loop.
        if (tok().kind == Tok::End)
            return true;
        for (const char *e : enders)
            if (isKw(e))
                return true;
        return false;
    };
    while (!atEnd()) {
        // Stray semicolons are empty statements and add nothing to the block, so "a;;b" gives two
        // entries.
        if (acceptSym(";"))
            continue;
        if (StmtP s = statement())
            block->body.push_back(std::move(s));
        // The last statement needs no semicolon before the ender; between two statements it is
        // required.
        if (atEnd())
            break;
        if (!acceptSym(";"))
            fail(QStringLiteral("';' expected but %1 found").arg(describe(tok())));
    }
    if (tok().kind == Tok::End)
        fail(QStringLiteral("'%1' expected but end of script found").arg(QLatin1String(*enders.begin())));
    return block;
}

StmtP Compiler::compound()
{
    const Token t = tok();
    expectKw("begin");
    auto b = statementList({"end"});
    expectKw("end");
    // statementList stamped the block with its first inner token; the position is moved back to
    // "begin".
    b->line = t.line;
    b->column = t.column;
    return b;
}

// Dispatches on the first token. A null result means an empty statement, with the semicolon left
// for the caller, so callers that store the result directly can end up with a null body.
StmtP Compiler::statement()
{
    // Lives until the function returns, so it spans every nested statement parsed from here.
    Nest nest(*this);
    const Token t = tok();
    if (t.kind == Tok::Symbol && t.text == QLatin1String(";"))
        return nullptr;
    if (t.kind != Tok::Ident)
        fail(QStringLiteral("Statement expected but %1 found").arg(describe(t)));
    // Refers to the local copy t, so it stays valid while m_pos moves on. Comparisons use this
    // lower-case text, while messages quote t.spelling as the script wrote it.
    const QString &w = t.text;
    if (w == QLatin1String("begin"))
        return compound();
    if (w == QLatin1String("if"))
        return ifStatement();
    if (w == QLatin1String("case"))
        return caseStatement();
    if (w == QLatin1String("for"))
        return forStatement();
    if (w == QLatin1String("while"))
        return whileStatement();
    if (w == QLatin1String("repeat"))
        return repeatStatement();
    if (w == QLatin1String("try"))
        return tryStatement();
    if (w == QLatin1String("raise"))
        return raiseStatement();
    if (w == QLatin1String("with") || w == QLatin1String("goto"))
        fail(QStringLiteral("'%1' statements are not supported").arg(t.spelling));
    if (isReserved(w))
        fail(QStringLiteral("Statement expected but %1 found").arg(describe(t)));
    // Break, continue and exit are ordinary identifiers here, not keywords: a script that declares
    // a variable or routine with such a name gets its own symbol. Locals count only while a
    // routine is being compiled.
    const bool shadowed = (m_inRoutine && m_locals.contains(w)) || m_globals.contains(w);
    if (!shadowed && (w == QLatin1String("break") || w == QLatin1String("continue"))) {
        ++m_pos;
        if (m_loopDepth == 0)
            failAt(t, QStringLiteral("'%1' outside of a loop").arg(t.spelling));
        auto s = std::make_unique<FlowStmt>(w == QLatin1String("break") ? Flow::Break : Flow::Continue);
        s->line = t.line;
        s->column = t.column;
        return s;
    }
    if (!shadowed && w == QLatin1String("exit")) {
        ++m_pos;
        if (acceptSym("(")) {
            // The order of the test matters: m_fn is read only once m_inRoutine is known to be
            // true.
            if (!m_inRoutine || !m_fn->isFunction())
                failAt(t, QStringLiteral("Exit with a value is only allowed in a function"));
            auto s = at<ExitWith>(t);
            // Exit(5) is stored as the function's result variable plus the value 5 coerced to the
            // result type, so one node both sets the result and leaves.
            s->target = resultVar();
            const Token vt = tok();
            s->value = coerce(expression(), m_fn->result, vt);
            expectSym(")");
            return s;
        }
        auto s = std::make_unique<FlowStmt>(Flow::Exit);
        s->line = t.line;
        s->column = t.column;
        return s;
    }
    // Assigning to the routine's own name sets its result.
    if (m_inRoutine && m_fn->isFunction() && w == m_fn->name.toLower() && peek().kind == Tok::Symbol &&
        peek().text == QLatin1String(":=") && !m_locals.contains(w)) {
        ++m_pos;
        return assignment(resultVar(), t);
    }
    ExprP e = designator(true);
    if (isSym(":="))
        return assignment(std::move(e), t);
    // Relies on the order of ListOp: operations from Add onward count as calls that may stand
    // alone, earlier ones as properties that may not. A new enumerator has to be placed on the
    // matching side of Add.
    auto *member = dynamic_cast<ListExpr *>(e.get());
    const bool listCall = member && member->op >= ListOp::Add;
    if (!dynamic_cast<CallExpr *>(e.get()) && !dynamic_cast<BuiltinCall *>(e.get()) && !listCall)
        failAt(t, QStringLiteral("Statement expected: an expression cannot stand alone"));
    auto s = at<ExprStmt>(t);
    s->e = std::move(e);
    return s;
}

// Called with the target already parsed and ":=" as the current token; t supplies the statement's
// position. Special targets come first, then string append, then the node is picked by the
// target's type.
StmtP Compiler::assignment(ExprP target, const Token &t)
{
    const Token opAt = tok();
    expectSym(":=");
    // List properties and string characters are not lvalues themselves, so their target node is
    // taken apart and its pieces are moved into a dedicated store node.
    if (!target->isLValue()) {
        if (auto *le = dynamic_cast<ListExpr *>(target.get())) {
            const ListOp op = le->op;
            if (op != ListOp::Text && op != ListOp::CommaText && op != ListOp::Sorted && op != ListOp::Strings && op != ListOp::Values)
                failAt(t, QStringLiteral("Left side cannot be assigned to"));
            auto s = at<ListSet>(t);
            s->op = op;
            const Token vt = tok();
            // Sorted takes a boolean; the other assignable list properties take a string.
            s->value = coerce(expression(), op == ListOp::Sorted ? boolType() : strType(), vt);
            s->obj = std::move(le->obj);
            // Only operations that carry an argument have an index; for the others it stays unset.
            if (!le->args.empty())
                s->index = std::move(le->args[0]);
            return s;
        }
        if (auto *si = dynamic_cast<StrIndex *>(target.get())) {
            // Changing s[i] writes into the string that holds the character, so the base must be
            // assignable too.
            if (!si->base->isLValue())
                failAt(t, QStringLiteral("Left side cannot be assigned to"));
            auto s = at<AssignStrChar>(t);
            const Token vt = tok();
            s->value = coerce(expression(), charType(), vt);
            s->str = std::move(si->base);
            s->index = std::move(si->index);
            return s;
        }
        failAt(t, QStringLiteral("Left side cannot be assigned to"));
    }
    const Token vt = tok();
    // Comparing the counter before and after parsing shows whether the right side can have
    // effects. With s = 'a' and an f that sets s to 'b' and returns 'c', "s := s + f" must give
    // 'ac', while appending to the changed s would give 'bc'.
    const int effectsBefore = m_sideEffects;
    ExprP value = expression();
    // s := s + x  ->  append in place, unless x may change s first
    if (target->kind() == Kind::Str && m_sideEffects == effectsBefore) {
        // Checked before coerce, while the raw concatenation is still the top node. Both sides
        // must have the same variable key; then only the right operand is kept, so "s := s + 'xy'"
        // just appends 'xy'.
        if (auto *cat = dynamic_cast<StrConcat *>(value.get())) {
            if (target->varKey() && cat->a->varKey() == target->varKey() && cat->a->type->kind == Kind::Str) {
                auto s = at<AppendStr>(t);
                s->target = std::move(target);
                s->value = std::move(cat->b);
                return s;
            }
        }
    }
    value = coerce(std::move(value), target->type, vt);
    Q_UNUSED(opAt);
    // Pascal static arrays have value semantics, so the source is cloned and later changes to one
    // array don't show in the other. Dynamic arrays are references and are passed on as they are.
    if (target->kind() == Kind::Array && !target->type->dynamic)
        value = std::make_unique<CloneArray>(std::move(value));
    // Integer locals of every width get a node that knows its slot. The slot is read out first
    // because make moves the target away, and for the same reason make may run only once.
    if (auto *local = dynamic_cast<VarExpr<Scope::Local> *>(target.get()); local && target->kind() == Kind::Int) {
        const int slot = local->slot;
        auto make = [&](auto s) -> StmtP {
            s->line = t.line;
            s->column = t.column;
            s->slot = slot;
            s->target = std::move(target);
            s->value = std::move(value);
            return s;
        };
        const bool u = target->type->intUnsigned;
        // The declared width and sign select the storage type: 8 bits unsigned gives quint8, 8
        // bits signed gives qint8. Any other width falls to qint64, whatever the sign.
        switch (target->type->intBits) {
        case 8: return u ? make(std::make_unique<AssignLocalInt<quint8>>()) : make(std::make_unique<AssignLocalInt<qint8>>());
        case 16: return u ? make(std::make_unique<AssignLocalInt<quint16>>()) : make(std::make_unique<AssignLocalInt<qint16>>());
        case 32: return u ? make(std::make_unique<AssignLocalInt<quint32>>()) : make(std::make_unique<AssignLocalInt<qint32>>());
        default: return make(std::make_unique<AssignLocalInt<qint64>>());
        }
    }
    // Narrow integers that are not plain locals, such as globals or elements, are handled here.
    // 64-bit ones fall through to AssignInt below.
    if (target->kind() == Kind::Int && target->type->intBits < 64) {
        auto make = [&](auto s) -> StmtP {
            s->line = t.line;
            s->column = t.column;
            s->target = std::move(target);
            s->value = std::move(value);
            return s;
        };
        const bool u = target->type->intUnsigned;
        switch (target->type->intBits) {
        case 8: return u ? make(std::make_unique<AssignIntAs<quint8>>()) : make(std::make_unique<AssignIntAs<qint8>>());
        case 16: return u ? make(std::make_unique<AssignIntAs<quint16>>()) : make(std::make_unique<AssignIntAs<qint16>>());
        default: return u ? make(std::make_unique<AssignIntAs<quint32>>()) : make(std::make_unique<AssignIntAs<qint32>>());
        }
    }
    switch (target->kind()) {
    case Kind::Int:
    case Kind::Char: {
        auto s = at<AssignInt>(t);
        s->target = std::move(target);
        s->value = std::move(value);
        return s;
    }
    case Kind::Float: {
        auto s = at<AssignFloat>(t);
        s->target = std::move(target);
        s->value = std::move(value);
        return s;
    }
    case Kind::Bool: {
        auto s = at<AssignBool>(t);
        s->target = std::move(target);
        s->value = std::move(value);
        return s;
    }
    case Kind::Str: {
        auto s = at<AssignStr>(t);
        s->target = std::move(target);
        s->value = std::move(value);
        return s;
    }
    default: {
        auto s = at<AssignAny>(t);
        s->target = std::move(target);
        s->value = std::move(value);
        return s;
    }
    }
}

StmtP Compiler::ifStatement()
{
    // The position is taken from the keyword before it is skipped. No check is needed on the skip,
    // as statement() has already matched the word; the other statement parsers start the same way.
    auto s = at<IfStmt>(tok());
    ++m_pos;
    const Token ct = tok();
    s->cond = coerce(expression(), boolType(), ct);
    expectKw("then");
    // "if c then else x" is accepted and leaves the then branch null. With nested ifs the inner
    // call sees "else" first, so it binds to the nearest if.
    if (!isKw("else"))
        s->then = statement();
    if (acceptKw("else")) {
        if (!isKw("end") && !isSym(";"))
            s->otherwise = statement();
    }
    return s;
}

// The selector is parsed first but wrapped last, because for a variant the first label decides
// whether the comparison is by string or by ordinal.
StmtP Compiler::caseStatement()
{
    auto s = at<CaseStmt>(tok());
    ++m_pos;
    const Token selAt = tok();
    ExprP sel = expression();
    expectKw("of");
    Kind k = sel->kind();
    // Variants and booleans are treated as ordinal for the type check, so they pass it.
    if (k == Kind::Variant || k == Kind::Bool)
        k = Kind::Int;
    if (k == Kind::Float || k == Kind::Array || k == Kind::Set)
        failAt(selAt, QStringLiteral("Ordinal or string expression expected in case"));
    s->strings = k == Kind::Str;
    while (!isKw("else") && !isKw("end")) {
        CaseStmt::Branch br;
        do {
            const Token lt = tok();
            ExprP lo = simpleExpression();
            const Kind lk = lo->kind();
            // Runs only for the very first label of the first branch. Later labels are converted
            // to the mode chosen there, so 5 after a string label becomes '5'.
            if (sel->kind() == Kind::Variant && s->branches.empty() && br.labels.empty())
                s->strings = lk == Kind::Str;
            CaseStmt::Label label;
            label.lo = constValue(std::move(lo), lt);
            if (acceptSym("..")) {
                const Token ht = tok();
                label.hi = constValue(simpleExpression(), ht);
                label.range = true;
            }
            if (s->strings) {
                label.lo = Value::ofStr(toStr(label.lo));
                if (label.range)
                    label.hi = Value::ofStr(toStr(label.hi));
            } else {
                if (label.lo.t == VT::Str && label.lo.s.size() != 1)
                    failAt(lt, QStringLiteral("Incompatible types: case label is a string but the selector is ordinal"));
                // In ordinal mode a one-character string label stands for its UTF-16 code: 'A'
                // becomes 65, and the range 'a'..'c' becomes 97 to 99. Longer and empty strings
                // are rejected just above.
                label.lo = Value::ofInt(label.lo.t == VT::Str ? label.lo.s[0].unicode() : toInt(label.lo));
                if (label.range) {
                    if (label.hi.t == VT::Str && label.hi.s.size() != 1)
                        failAt(lt, QStringLiteral("Incompatible types: case label is a string but the selector is ordinal"));
                    label.hi = Value::ofInt(label.hi.t == VT::Str ? label.hi.s[0].unicode() : toInt(label.hi));
                }
            }
            br.labels.push_back(label);
        } while (acceptSym(","));
        expectSym(":");
        // A label with nothing after the colon keeps a null body.
        if (!isSym(";") && !isKw("end") && !isKw("else"))
            br.body = statement();
        s->branches.push_back(std::move(br));
        // Without a semicolon this must be the last branch, so only "else" or "end" can follow.
        if (!acceptSym(";"))
            break;
    }
    if (acceptKw("else")) {
        auto b = statementList({"end"});
        s->otherwise = std::move(b);
    }
    expectKw("end");
    if (s->strings) {
        s->selector = coerce(std::move(sel), strType(), selAt);
    } else if (sel->kind() == Kind::Bool) {
        // Booleans compare as -1 / 0, like their labels below.
        s->selector = std::make_unique<Unbox>(std::move(sel), intType());
    } else if (sel->kind() == Kind::Variant) {
        s->selector = std::make_unique<Unbox>(std::move(sel), intType());
    } else {
        s->selector = std::move(sel);
    }
    return s;
}

StmtP Compiler::forStatement()
{
    auto s = at<ForStmt>(tok());
    ++m_pos;
    const Token vt = tok();
    ExprP v = designator(false);
    // The key requirement limits the control variable to one that can be identified by itself.
    if (!v->isLValue() || !v->varKey())
        failAt(vt, QStringLiteral("For loop control variable must be a simple variable"));
    if (v->kind() != Kind::Int && v->kind() != Kind::Char)
        failAt(vt, QStringLiteral("For loop control variable must have an ordinal type"));
    expectSym(":=");
    const Token ft = tok();
    // Both bounds are coerced to the control variable's type, so v is moved into the node only
    // after the second one is parsed.
    s->from = coerce(expression(), v->type, ft);
    if (acceptKw("downto"))
        s->down = true;
    else
        expectKw("to");
    const Token tt = tok();
    s->to = coerce(expression(), v->type, tt);
    expectKw("do");
    s->var = std::move(v);
    // The depth is raised only around the body; statement() uses it to accept break and continue.
    // The while and repeat parsers do the same.
    ++m_loopDepth;
    s->body = statement();
    --m_loopDepth;
    return s;
}

StmtP Compiler::whileStatement()
{
    auto s = at<WhileStmt>(tok());
    ++m_pos;
    const Token ct = tok();
    s->cond = coerce(expression(), boolType(), ct);
    expectKw("do");
    ++m_loopDepth;
    s->body = statement();
    --m_loopDepth;
    return s;
}

StmtP Compiler::repeatStatement()
{
    auto s = at<RepeatStmt>(tok());
    ++m_pos;
    ++m_loopDepth;
    s->body = statementList({"until"});
    --m_loopDepth;
    expectKw("until");
    // The condition is read after the body's list has stopped at "until".
    const Token ct = tok();
    s->cond = coerce(expression(), boolType(), ct);
    return s;
}

StmtP Compiler::tryStatement()
{
    const Token t = tok();
    ++m_pos;
    // Either keyword may end the body; the one found decides between the two node types, so a
    // single try has handlers or a finally part, not both.
    auto body = statementList({"except", "finally"});
    if (acceptKw("finally")) {
        auto s = at<TryFinally>(t);
        s->body = std::move(body);
        s->finally = statementList({"end"});
        expectKw("end");
        return s;
    }
    expectKw("except");
    auto s = at<TryExcept>(t);
    s->body = std::move(body);
    if (isKw("on")) {
        while (acceptKw("on")) {
            TryExcept::Handler h;
            QString var;
            Token varAt = tok();
            // The first name may be the variable or the class. Only a following colon, as in "on
            // E: EFoo do", shows that it was the variable; the class is then the second name.
            QString cls = expectIdent();
            if (acceptSym(":")) {
                var = cls;
                cls = expectIdent();
            }
            h.className = cls.toLower();
            expectKw("do");
            QHash<QString, Symbol> &table = m_inRoutine ? m_locals : m_globals;
            // The handler variable is visible only while its body is compiled. Any symbol it hides
            // is kept here and put back afterwards, so nested handlers can reuse the name E.
            std::optional<Symbol> saved;
            if (!var.isEmpty()) {
                h.messageSlot = addSlot(strType());
                addSlot(strType());
                const QString key = var.toLower();
                if (table.contains(key))
                    saved = table.value(key);
                Symbol e;
                e.kind = Symbol::ExcVar;
                e.scope = m_inRoutine ? Scope::Local : Scope::Local;
                e.slot = h.messageSlot;
                e.type = strType();
                table.insert(key, e);
            }
            h.body = statement();
            if (!var.isEmpty()) {
                const QString key = var.toLower();
                if (saved)
                    table.insert(key, *saved);
                else
                    table.remove(key);
            }
            s->handlers.push_back(std::move(h));
            acceptSym(";");
        }
        if (acceptKw("else")) {
            s->hasOtherwise = true;
            s->otherwise = statementList({"end"});
        }
    } else {
        // An except block without "on" catches everything: its whole list is stored as the
        // otherwise part. The flag is set even when that list is empty.
        s->hasOtherwise = true;
        s->otherwise = statementList({"end"});
    }
    expectKw("end");
    return s;
}

StmtP Compiler::raiseStatement()
{
    auto s = at<RaiseStmt>(tok());
    ++m_pos;
    // A bare raise is recognised by what follows it, and returns with neither class name nor
    // message set.
    if (isSym(";") || isKw("end") || isKw("else") || isKw("until") || isKw("except") || isKw("finally"))
        return s;
    const Token ct = tok();
    s->className = expectIdent();
    expectSym(".");
    const Token mt = tok();
    const QString method = expectIdent().toLower();
    expectSym("(");
    if (method == QLatin1String("create")) {
        s->message = coerce(expression(), strType(), mt);
    } else if (method == QLatin1String("createfmt")) {
        // CreateFmt is turned into a call of the format builtin: CreateFmt('%d', [5]) gets the
        // same message as Format('%d', [5]). The second argument is coerced to an array of
        // variants so that its elements may differ in type.
        std::vector<ExprP> args;
        args.push_back(coerce(expression(), strType(), mt));
        expectSym(",");
        const Token at2 = tok();
        auto arr = std::make_shared<TypeInfo>();
        arr->kind = Kind::Array;
        arr->elem = variantType();
        args.push_back(coerce(expression(), arr, at2));
        auto call = std::make_unique<BuiltinCall>();
        call->b = findBuiltin(QStringLiteral("format"));
        call->type = strType();
        call->args = std::move(args);
        // One entry per argument, both passed by value; it has to stay in step with args.
        call->byRef = {false, false};
        s->message = std::move(call);
    } else {
        failAt(mt, QStringLiteral("Only Create and CreateFmt can construct an exception"));
    }
    expectSym(")");
    Q_UNUSED(ct);
    return s;
}

} // namespace kv::pascalscript
