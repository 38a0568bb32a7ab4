/*
 * Declares the compiler's state and its recursive grammar methods, which share one token list and
 * one cursor, m_pos. Expression methods hand back ExprP nodes and statement methods StmtP nodes,
 * so larger constructs are assembled from smaller ones by passing ownership upwards. Names are
 * kept in separate global and local symbol tables, and errors leave through the fail methods,
 * which do not return.
 */
#pragma once

#include "builtins.h"
#include "lexer.h"
#include "ops.h"
#include "program.h"
#include "stmts.h"
#include "stringlist.h"

#include <QHash>

#include <memory>

namespace kv::pascalscript {

// Turns script text into an executable Program in one pass: names are
// resolved to slots and every expression gets its static type while parsing.
// Throws CompileFailure.
class Compiler {
public:
    Compiler(const QString &source, const std::vector<Function *> &hosts);
    // Ownership of the finished program passes to the caller.
    std::unique_ptr<Program> compile();

    // Parses one routine header ("function F(A: String): Integer") into f.
    static void parseDeclaration(const QString &text, Function &f);

private:
    // One record serves all sorts of names, and kind tells which of the other fields carry
    // meaning. fn is a bare pointer and does not keep the function alive.
    struct Symbol {
        enum Kind { Var, Const, Type, Func, ExcVar } kind = Var;
        Scope scope = Scope::Global;
        int slot = 0;
        TypeP type;
        Value value;
        Function *fn = nullptr;
    };

    std::vector<Token> m_toks;
    size_t m_pos = 0;
    std::unique_ptr<Program> m_prog;
    QHash<QString, Symbol> m_globals;
    QHash<QString, Symbol> m_locals;
    Function *m_fn = nullptr;    // routine being compiled (or the main/init pseudo routine)
    bool m_inRoutine = false;    // inside a script routine (locals visible)
    int m_loopDepth = 0;
    int m_nesting = 0; // bounds recursion of the parser on hostile input
    int m_sideEffects = 0; // calls parsed that may change variables
    // Held as a local, it lowers m_nesting on leaving the scope, also when a compile error is
    // thrown, so the count keeps matching the open levels.
    struct Nest {
        Compiler &c;
        explicit Nest(Compiler &comp);
        ~Nest() { --c.m_nesting; }
    };

    // tokens
    const Token &tok() const { return m_toks[m_pos]; }
    // Looking past the end gives the last token again: with 5 tokens and m_pos 4, peek(1) returns
    // index 4. The list must not be empty, or size() - 1 would wrap.
    const Token &peek(size_t k = 1) const { return m_toks[std::min(m_pos + k, m_toks.size() - 1)]; }
    bool isSym(const char *s) const { return tok().kind == Tok::Symbol && tok().text == QLatin1String(s); }
    // Keywords arrive as identifier tokens and are recognised by an exact match of their text, so
    // s must be spelled the way the token stores it.
    bool isKw(const char *s) const { return tok().kind == Tok::Ident && tok().text == QLatin1String(s); }
    bool acceptSym(const char *s);
    bool acceptKw(const char *s);
    void expectSym(const char *s);
    void expectKw(const char *s);
    QString expectIdent();
    // Being noreturn, it can end a method that returns a node without a dummy return value.
    [[noreturn]] void fail(const QString &msg) const;
    [[noreturn]] void failAt(const Token &t, const QString &msg) const;
    [[noreturn]] void failAt(int line, int column, const QString &msg) const;
    QString describe(const Token &t) const;

    // declarations
    void program();
    void declarations(bool global);
    void constSection();
    void typeSection();
    void varSection(bool global);
    void routine(bool isFunction);
    void routineHeader(Function &f, bool isFunction);
    void params(Function &f);
    TypeP parseType(const QString &declName = QString());
    TypeP namedType(const QString &lowerName) const;
    void declare(const QString &name, const Symbol &s, bool global, const Token &at);
    int addSlot(const TypeP &t);
    static bool isReserved(const QString &lower);

    // statements
    std::unique_ptr<Block> statementList(std::initializer_list<const char *> enders);
    StmtP statement();
    StmtP assignment(ExprP target, const Token &at);
    StmtP ifStatement();
    StmtP caseStatement();
    StmtP forStatement();
    StmtP whileStatement();
    StmtP repeatStatement();
    StmtP tryStatement();
    StmtP raiseStatement();
    StmtP compound();

    // expressions
    ExprP expression();
    // Operator precedence comes from the layering usual in Pascal: comparisons sit outermost, then
    // sums, then products, then single operands, so 1 + 2 * 3 groups the product first.
    ExprP simpleExpression();
    ExprP term();
    ExprP factor();
    ExprP designator(bool statementContext);
    ExprP identifier(const Token &t, bool statementContext);
    ExprP callUser(Function *f, const Token &at, bool statementContext);
    ExprP callBuiltin(const Builtin *b, const Token &at);
    ExprP typeReference(const TypeP &type, const Token &at);
    ExprP listMember(ExprP obj, const Token &at);
    std::vector<ExprP> argumentList();
    ExprP setConstructor();
    ExprP binary(Op op, ExprP a, ExprP b, const Token &at);
    ExprP inSet(ExprP x, ExprP set, const Token &at);
    // Takes the node over and returns the one to use from then on, so the caller must continue
    // with the result.
    ExprP coerce(ExprP e, const TypeP &target, const Token &at);
    ExprP constExpr(const Value &v, const TypeP &t, const Token &at);
    Value constValue(ExprP e, const Token &at);
    qint64 ordinalConst(ExprP e, const Token &at);
    ExprP resultVar();
    ExprP varNode(const Symbol &s);
    void checkComName(const Token &t) const;
};

} // namespace kv::pascalscript
