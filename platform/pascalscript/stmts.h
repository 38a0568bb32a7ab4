/*
 * Statement nodes of the script's tree, each run through exec(), which reports by its Flow result
 * how control goes on. A block stops at the first result other than Normal and hands it up; a loop
 * turns Break into its own normal end, while Exit travels on to leave the routine. Assignments are
 * split by value kind so that they can write one field directly. execStmt() and execSimple() use a
 * node's shape tag to run the common kinds without a virtual call.
 */
#pragma once

#include "nodes.h"

#include <type_traits>

namespace kv::pascalscript {

// target := value, specialised by the target's static kind.
struct AssignAny : Stmt {
    ExprP target, value;
    Flow exec(Ctx &c) override
    {
        // The value is finished before the target's address is taken, so nothing that evaluating
        // it changes can leave that pointer stale. The typed assignments below keep the same
        // order.
        Value v = value->eval(c);
        *target->ref(c) = std::move(v);
        return Flow::Normal;
    }
};
struct AssignInt : Stmt {
    ExprP target, value;
    Flow exec(Ctx &c) override
    {
        const qint64 v = value->evalInt(c);
        // Only the number is written and the type tag stays as it was, so the target must already
        // hold an integer.
        target->ref(c)->i = v;
        return Flow::Normal;
    }
};
template <class T>
struct AssignIntAs : Stmt {
    ExprP target, value;
    Flow exec(Ctx &c) override
    {
        // The cast to T wraps the value into the range of the declared type: 300 stored as quint8
        // becomes 44, and 200 as qint8 becomes -56.
        const qint64 v = qint64(T(value->evalInt(c)));
        target->ref(c)->i = v;
        return Flow::Normal;
    }
};
// An integer local variable := value, stored as T (qint64: no wrapping).
template <class T>
struct AssignLocalInt : Stmt {
    ExprP target, value;
    int slot = 0;
    AssignLocalInt()
    {
        // execSimple() casts on the strength of this tag alone, so it may be set only for the
        // exact types named there. Other widths keep the default shape and go through the virtual
        // call.
        if constexpr (std::is_same_v<T, qint32>)
            shape = Shape::SetLocalInt32;
        else if constexpr (std::is_same_v<T, qint64>)
            shape = Shape::SetLocalInt64;
    }
    Flow exec(Ctx &c) override
    {
        const qint64 v = qint64(T(value->evalInt(c)));
        c.frame[slot].i = v;
        return Flow::Normal;
    }
};
struct AssignFloat : Stmt {
    ExprP target, value;
    Flow exec(Ctx &c) override
    {
        const double v = value->evalFloat(c);
        target->ref(c)->d = v;
        return Flow::Normal;
    }
};
struct AssignBool : Stmt {
    ExprP target, value;
    Flow exec(Ctx &c) override
    {
        const bool v = value->evalBool(c);
        target->ref(c)->b = v;
        return Flow::Normal;
    }
};
struct AssignStr : Stmt {
    ExprP target, value;
    Flow exec(Ctx &c) override
    {
        QString v = value->evalStr(c);
        target->ref(c)->s = std::move(v);
        return Flow::Normal;
    }
};
// s := s + x appends in place.
struct AppendStr : Stmt {
    ExprP target, value;
    Flow exec(Ctx &c) override
    {
        QString v = value->evalStr(c);
        QString &s = target->ref(c)->s;
        // Both checks come before the append, so a refused one leaves the string unchanged. A
        // QChar takes two bytes: adding 600,000 characters announces 1,200,000 bytes, enough to be
        // measured at once when a memory limit is set.
        checkLength(qint64(s.size()) + v.size());
        checkMemory(2 * qint64(v.size())); // the string grows in place
        s += v;
        return Flow::Normal;
    }
};
// s[i] := ch
struct AssignStrChar : Stmt {
    ExprP str, index, value;
    Flow exec(Ctx &c) override;
};

struct IfStmt : Stmt {
    ExprP cond;
    StmtP then, otherwise;
    IfStmt() { shape = Shape::If; }
    Flow exec(Ctx &c) override;
};

// Runs a statement; the common shapes run in place: one native frame less
// per nesting level, which deep recursion feels.
inline Flow execSimple(Stmt *s, Ctx &c)
{
    switch (s->shape) {
    // The qualified name calls this exact exec() without virtual dispatch, which lets it be
    // inlined.
    case Shape::SetLocalInt32: return static_cast<AssignLocalInt<qint32> *>(s)->AssignLocalInt<qint32>::exec(c);
    case Shape::SetLocalInt64: return static_cast<AssignLocalInt<qint64> *>(s)->AssignLocalInt<qint64>::exec(c);
    default: return s->exec(c);
    }
}

inline Flow IfStmt::exec(Ctx &c)
{
    Stmt *next = cond->evalBool(c) ? then.get() : otherwise.get();
    // A missing branch counts as a statement that did nothing.
    return next ? execSimple(next, c) : Flow::Normal;
}

inline Flow execStmt(Stmt *s, Ctx &c)
{
    if (s->shape == Shape::If)
        return static_cast<IfStmt *>(s)->IfStmt::exec(c);
    return execSimple(s, c);
}

// Block::exec, for callers that want it in place.
inline Flow execBlock(const Block &b, Ctx &c)
{
    const std::vector<StmtP> &body = b.body;
    // Declared outside the try so that the handler can tell which statement failed.
    size_t i = 0;
    try {
        for (; i < body.size(); ++i) {
            const Flow f = execStmt(body[i].get(), c);
            if (f != Flow::Normal)
                return f;
        }
    } catch (ScriptError &e) {
        // An error without a position gets the statement's.
        if (e.line == 0 && i < body.size()) {
            // The innermost block fills this in first; outer blocks then see a line other than 0
            // and leave it alone. The error is caught by reference, so the rethrown object carries
            // the change.
            e.line = body[i]->line;
            e.column = body[i]->column;
        }
        throw;
    }
    return Flow::Normal;
}

struct WhileStmt : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Ctx &c) override
    {
        while (cond->evalBool(c)) {
            // Counted before the body is looked at, so that even an endless loop with an empty
            // body runs into the limits.
            c.step();
            if (!body)
                continue;
            const Flow f = body->exec(c);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        }
        return Flow::Normal;
    }
};

struct RepeatStmt : Stmt {
    ExprP cond;
    std::unique_ptr<Block> body;
    Flow exec(Ctx &c) override;
};

struct ForStmt : Stmt {
    ExprP var, from, to;
    bool down = false;
    StmtP body;
    Flow exec(Ctx &c) override;
};

struct CaseStmt : Stmt {
    ExprP selector;
    struct Label {
        Value lo, hi;
        bool range = false;
    };
    struct Branch {
        std::vector<Label> labels;
        StmtP body;
    };
    std::vector<Branch> branches;
    StmtP otherwise;
    bool strings = false;
    Flow exec(Ctx &c) override;
};

struct FlowStmt : Stmt {
    Flow flow;
    explicit FlowStmt(Flow f) : flow(f) {}
    // The node does nothing itself: enclosing blocks pass the result up until a loop or the
    // routine acts on it.
    Flow exec(Ctx &) override { return flow; }
};

// Exit(value): sets Result and leaves the routine.
struct ExitWith : Stmt {
    ExprP target, value;
    // In an assignment C++17 evaluates the right side first, so here too the value is complete
    // before the target is located.
    Flow exec(Ctx &c) override
    {
        *target->ref(c) = value->eval(c);
        return Flow::Exit;
    }
};

struct TryFinally : Stmt {
    std::unique_ptr<Block> body, finally;
    Flow exec(Ctx &c) override;
};

struct TryExcept : Stmt {
    std::unique_ptr<Block> body;
    struct Handler {
        QString className; // lower-case; "exception" catches everything
        int messageSlot = -1; // slots of "E" (message, class name), or -1
        StmtP body;
    };
    std::vector<Handler> handlers;
    std::unique_ptr<Block> otherwise; // except without "on", or its else part
    bool hasOtherwise = false;
    Flow exec(Ctx &c) override;
};

struct RaiseStmt : Stmt {
    QString className; // empty: re-raise the exception being handled
    ExprP message;
    Flow exec(Ctx &c) override;
};

} // namespace kv::pascalscript
