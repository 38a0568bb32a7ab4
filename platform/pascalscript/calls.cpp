#include "datetime.h"
#include "program.h"

namespace kv::pascalscript {

namespace {

struct FrameScope {
    Ctx &c;
    Value *saved;
    FrameScope(Ctx &ctx, Value *frame) : c(ctx), saved(ctx.frame)
    {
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
    switch (t->kind) {
    case Kind::Int: return QVariant(qlonglong(toInt(v)));
    case Kind::Float: return QVariant(toFloat(v));
    case Kind::Bool: return QVariant(toBool(v));
    case Kind::Char:
    case Kind::Str: return QVariant(toStr(v));
    default:
        switch (v.t) {
        case VT::Empty: return QVariant();
        case VT::Null: return QVariant::fromValue(nullptr);
        case VT::Int: return QVariant(qlonglong(v.i));
        case VT::Float: return QVariant(v.d);
        case VT::Bool: return QVariant(v.b);
        case VT::Char:
        case VT::Str: return QVariant(toStr(v));
        case VT::Array: {
            QVariantList l;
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
        case QMetaType::QDate: v = Value::ofFloat(fromQDateTime(q.toDate().startOfDay())); break;
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            v.t = VT::Array;
            v.a = std::make_shared<ArrayObj>();
            for (const QVariant &e : q.toList())
                v.a->items.push_back(fromVariant(e, t && t->kind == Kind::Array ? t->elem : variantType()));
            break;
        }
        default: v = Value::ofStr(q.toString()); break;
        }
    }
    if (!t || t->kind == Kind::Variant)
        return v;
    return convertTo(v, t);
}

Value callHost(Ctx &c, Function *f, Value *args)
{
    QVariantList list;
    list.reserve(qsizetype(f->params.size()));
    for (size_t k = 0; k < f->params.size(); ++k)
        list.append(toVariant(args[k], f->params[k].type));
    kv::Result<QVariant> r = f->host(list);
    if (!r.ok())
        throwError(QStringLiteral("Exception"), r.error());
    if (!f->isFunction())
        return Value();
    return fromVariant(r.value(), f->result);
}

Value invoke(Ctx &c, Function *f, Value *frame)
{
    const size_t n = f->slotTypes.size();
    if (f->isFunction())
        frame[0] = defaultValue(f->result);
    for (size_t k = size_t(f->paramBase) + f->params.size(); k < n; ++k)
        frame[k] = defaultValue(f->slotTypes[k]);
    c.step();
    FrameScope scope(c, frame);
    f->body->exec(c);
    return f->isFunction() ? std::move(frame[0]) : Value();
}

Value CallExpr::eval(Ctx &c)
{
    if (f->isHost()) {
        Value args[16];
        for (size_t k = 0; k < this->args.size(); ++k)
            args[k] = this->args[k]->eval(c);
        return callHost(c, f, args);
    }
    StackScope stack(c);
    Value *frame = c.stack.alloc(f->slotTypes.size());
    for (size_t k = 0; k < args.size(); ++k) {
        Value &slot = frame[size_t(f->paramBase) + k];
        if (f->params[k].byRef())
            slot = Value::ofRef(args[k]->ref(c));
        else
            slot = args[k]->eval(c);
    }
    return invoke(c, f, frame);
}

} // namespace kv::pascalscript
