/*
 * Carries out calls made by a script, both to script routines and to host functions. For a script
 * routine, CallExpr::run evaluates the arguments into a new frame on the context's value stack,
 * enter prepares the remaining slots and runs the body, and the result is read from slot 0 before
 * the frame is released. For a host function the arguments become a QVariantList, and the answer
 * is converted back to the declared result type. The current frame, call depth and stack live in
 * Ctx, and scope objects restore them even when an exception passes through.
 */
#include "datetime.h"
#include "program.h"
#include "stmts.h"
#include "stringlist.h"

namespace kv::pascalscript {

namespace {

struct FrameScope {
    Ctx &c;
    Value *saved;
    FrameScope(Ctx &ctx, Value *frame) : c(ctx), saved(ctx.frame)
    {
        // The count is taken back by hand because a destructor does not run for an object whose
        // constructor throws. With a limit of 100, the 101st nested call fails and the depth stays
        // at 100.
        if (++c.depth > c.limits.maxDepth) {
            --c.depth;
            throwError(QStringLiteral("EStackOverflow"), QStringLiteral("Stack overflow (more than %1 nested calls)").arg(c.limits.maxDepth));
        }
        c.frame = frame;
    }
    ~FrameScope()
    {
        c.frame = saved;
        --c.depth;
    }
};

// Releases whatever was allocated on the value stack since construction, so scopes must end in
// reverse order of their creation.
struct StackScope {
    Ctx &c;
    ValueStack::Mark m;
    explicit StackScope(Ctx &ctx) : c(ctx), m(ctx.stack.mark()) {}
    ~StackScope() { c.stack.release(m); }
};

} // namespace

QVariant toVariant(const Value &vr, const TypeP &t)
{
    const Value &v = vr.t == VT::Ref ? *vr.ref : vr;
    // The declared type decides first, and the value's own tag counts only for kinds not named
    // here, such as Variant.
    switch (t->kind) {
    case Kind::Int: return QVariant(qlonglong(toInt(v)));
    case Kind::Float: return QVariant(toFloat(v));
    case Kind::Bool: return QVariant(toBool(v));
    case Kind::Char:
    case Kind::Str: return QVariant(toStr(v));
    case Kind::Object: return QVariant(listItems(v));
    default:
        switch (v.t) {
        case VT::Empty: return QVariant();
        // Null and Empty stay distinct: Null becomes a nullptr variant, Empty an invalid one, and
        // fromVariant maps them back the same way.
        case VT::Null: return QVariant::fromValue(nullptr);
        case VT::Int: return QVariant(qlonglong(v.i));
        case VT::Float: return QVariant(v.d);
        case VT::Bool: return QVariant(v.b);
        case VT::Char:
        case VT::Str: return QVariant(toStr(v));
        case VT::Object: return QVariant(listItems(v));
        case VT::Array: {
            QVariantList l;
            // An array without storage becomes an empty list. Elements convert by their own tags,
            // so nested arrays recurse.
            if (v.a)
                for (const Value &e : v.a->items)
                    l.append(toVariant(e, variantType()));
            return l;
        }
        default: return QVariant();
        }
    }
}

Value fromVariant(const QVariant &q, const TypeP &t)
{
    Value v;
    if (!q.isValid()) {
        v = Value();
    } else if (q.metaType().id() == QMetaType::Nullptr) {
        v = Value::null();
    } else {
        switch (q.metaType().id()) {
        case QMetaType::Bool: v = Value::ofBool(q.toBool()); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort: v = Value::ofInt(q.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: v = Value::ofFloat(q.toDouble()); break;
        case QMetaType::QDateTime: v = Value::ofFloat(fromQDateTime(q.toDateTime())); break;
        // A bare date becomes the start of that day.
        case QMetaType::QDate: v = Value::ofFloat(fromQDateTime(q.toDate().startOfDay())); break;
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            v.t = VT::Array;
            v.a = std::make_shared<ArrayObj>();
            // Elements take the declared element type if t is an array, otherwise they stay as
            // dynamic values.
            for (const QVariant &e : q.toList())
                v.a->items.push_back(fromVariant(e, t && t->kind == Kind::Array ? t->elem : variantType()));
            break;
        }
        default: v = Value::ofStr(q.toString()); break;
        }
    }
    if (!t || t->kind == Kind::Variant)
        return v;
    // Objects are built straight from the QVariant as a string list, not from v. An invalid or
    // null answer is converted from Null instead.
    if (t->kind == Kind::Object)
        return q.isValid() && q.metaType().id() != QMetaType::Nullptr ? makeList(q.toStringList()) : convertTo(Value::null(), t);
    return convertTo(v, t);
}

Value callHost(Ctx &c, Function *f, Value *args)
{
    QVariantList list;
    list.reserve(qsizetype(f->params.size()));
    for (size_t k = 0; k < f->params.size(); ++k)
        list.append(toVariant(args[k], f->params[k].type));
    kv::Result<QVariant> r = f->host(list);
    // A failure reported by the host turns into a script exception carrying its error text.
    if (!r.ok())
        throwError(QStringLiteral("Exception"), r.error());
    if (!f->isFunction())
        return Value();
    return fromVariant(r.value(), f->result);
}

namespace {
// Kept out of line so that the 16 values do not enlarge the native stack frame of run, which is
// re-entered for each nested script call.
[[gnu::noinline]] Value callHostWith(Ctx &c, Function *f, const std::vector<ExprP> &argExprs)
{
    Value args[16];
    for (size_t k = 0; k < argExprs.size(); ++k)
        args[k] = argExprs[k]->eval(c);
    return callHost(c, f, args);
}
} // namespace

// Runs f in `frame`, whose parameters are set.
[[gnu::always_inline]] inline void enter(Ctx &c, Function *f, Value *frame)
{
    const size_t n = f->slotTypes.size();
    if (f->isFunction())
        initSlot(frame[0], f->result);
    // Slot 0 holds a function's result, parameters start at paramBase and locals follow them. The
    // loop starts after the parameters, since initialising those would wipe the arguments.
    for (size_t k = size_t(f->paramBase) + f->params.size(); k < n; ++k)
        initSlot(frame[k], f->slotTypes[k]);
    c.step();
    FrameScope scope(c, frame);
    execBlock(*f->body, c);
}

void invoke(Ctx &c, Function *f, Value *frame) { enter(c, f, frame); }

// read picks the result out of its slot while the frame still exists, so it must return a copy or
// a moved value, not a reference into the slot.
template <class Read>
auto CallExpr::run(Ctx &c, Read read) -> decltype(read(std::declval<Value &>()))
{
    if (f->isHost()) {
        Value r = callHostWith(c, f, args);
        return read(r);
    }
    StackScope stack(c);
    Value *frame = c.stack.alloc(f->slotTypes.size());
    Value *params = frame + f->paramBase;
    const size_t n = args.size();
    // c.frame is still the caller's during this loop, so variables in the arguments resolve there.
    // Only enter switches to the new frame.
    for (size_t k = 0; k < n; ++k) {
        Value &slot = params[k];
        Expr *a = args[k].get();
        switch (passing[k]) {
        case VT::Ref:
            // The slot holds a pointer to the caller's variable, so assignments in the routine
            // reach it directly.
            slot.t = VT::Ref;
            slot.ref = a->ref(c);
            break;
        case VT::Int:
        case VT::Char: {
            const qint64 v = a->evalInt(c);
            slot.t = passing[k];
            slot.i = v;
            break;
        }
        // Null here is a marker for an integer parameter that needs narrowing, not a null value.
        // The slot is tagged Int: 300 for an unsigned 8-bit parameter arrives as 44.
        case VT::Null: {
            const qint64 v = narrowInt(a->evalInt(c), *f->params[k].type);
            slot.t = VT::Int;
            slot.i = v;
            break;
        }
        case VT::Float: {
            const double v = a->evalFloat(c);
            slot.t = VT::Float;
            slot.d = v;
            break;
        }
        case VT::Bool: {
            const bool v = a->evalBool(c);
            slot.t = VT::Bool;
            slot.i = 0;
            slot.b = v;
            break;
        }
        case VT::Str: {
            QString v = a->evalStr(c);
            slot.t = VT::Str;
            slot.s = std::move(v);
            break;
        }
        default: slot = a->eval(c); break;
        }
    }
    enter(c, f, frame);
    return read(frame[0]);
}

Value CallExpr::eval(Ctx &c)
{
    // A procedure has no result in slot 0, so an empty Value is returned instead of whatever lies
    // there.
    return run(c, [this](Value &r) { return f->isFunction() ? std::move(r) : Value(); });
}
// The typed variants read one field without checking the tag, so they fit only functions whose
// result type matches.
qint64 CallExpr::evalInt(Ctx &c) { return run(c, [](Value &r) { return r.i; }); }
double CallExpr::evalFloat(Ctx &c) { return run(c, [](Value &r) { return r.d; }); }
bool CallExpr::evalBool(Ctx &c) { return run(c, [](Value &r) { return r.b; }); }
QString CallExpr::evalStr(Ctx &c) { return run(c, [](Value &r) { return std::move(r.s); }); }

} // namespace kv::pascalscript
