/*
 * Holds the registered host routines, the compiled program and its global variables, and runs
 * script code against them. Host routines must be registered before compiling, since the compiler
 * receives the list at that point. Compiling fills the globals with defaults and runs the
 * initialiser block; each later call or run gets a new context and stack but works on the same
 * globals. Exceptions thrown while script code runs are turned into error results in one shared
 * wrapper.
 */
#include "engine.h"

#include "compiler.h"
#include "program.h"

namespace kv::pascalscript {

QString CompileError::text() const { return QStringLiteral("[Error] (%1:%2): %3").arg(line).arg(column).arg(message); }

struct Engine::Private {
    // Each routine is held by pointer, so the raw pointers handed to the compiler stay valid when
    // this vector grows.
    std::vector<std::unique_ptr<Function>> hosts;
    std::unique_ptr<Program> program;
    std::vector<Value> globals;
    Limits limits;
    std::function<QDateTime()> clock;
    CompileError error;

    // The context gets a bare pointer into the globals vector, which therefore must not be resized
    // during a run. start() comes last, once the limits and clock are in place.
    void prepare(Ctx &c)
    {
        c.globals = globals.data();
        c.limits = limits;
        c.clock = clock;
        c.start();
    }

    static QString runtimeText(const ScriptError &e)
    {
        // A line of 0 or less means the error has no known position, so none is printed.
        if (e.line > 0)
            return QStringLiteral("[Runtime error] (%1:%2): %3").arg(e.line).arg(e.column).arg(e.message);
        return QStringLiteral("[Runtime error]: %1").arg(e.message);
    }

    // Runs f and turns what it throws into an error of the same result type. The final
    // std::exception handler covers library failures such as std::bad_alloc.
    template <class F>
    auto guarded(F &&f) -> decltype(f())
    {
        try {
            return f();
        } catch (const ScriptError &e) {
            return makeError(runtimeText(e));
        } catch (const StopError &e) {
            return makeError(e.message);
        } catch (const CompileFailure &e) {
            return makeError(QStringLiteral("[Error] (%1:%2): %3").arg(e.line).arg(e.column).arg(e.message));
        } catch (const std::exception &e) {
            return makeError(QStringLiteral("[Runtime error]: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }

    // The first entry in the function list supplies the frame layout for the initialiser and main
    // blocks, so the list must not be empty.
    Function *mainFn() const { return program->functions.front().get(); }

    kv::Result<void> runBlock(Block *block)
    {
        if (!block)
            return {};
        return guarded([&]() -> kv::Result<void> {
            Ctx c(limits);
            prepare(c);
            Function *m = mainFn();
            Value *frame = c.stack.alloc(std::max<size_t>(m->slotTypes.size(), 1));
            // Each slot needs a default of its declared type before the block reads it.
            for (size_t k = 0; k < m->slotTypes.size(); ++k)
                frame[k] = defaultValue(m->slotTypes[k]);
            c.frame = frame;
            // The returned flow is dropped, so an Exit at block level simply ends the run
            // successfully.
            block->exec(c);
            return {};
        });
    }
};

Engine::Engine() : d(std::make_unique<Private>())
{
    d->limits.maxSteps = 50'000'000;
    d->limits.maxMemoryBytes = kDefaultMemoryLimit;
}
Engine::~Engine() = default;

kv::Result<void> Engine::registerFunction(const QString &declaration, HostCallback callback)
{
    if (!callback)
        return makeError(QStringLiteral("Host routine '%1' has no callback").arg(declaration));
    auto f = std::make_unique<Function>();
    try {
        Compiler::parseDeclaration(declaration, *f);
    } catch (const CompileFailure &e) {
        return makeError(QStringLiteral("Invalid declaration '%1': %2 (column %3)").arg(declaration, e.message).arg(e.column));
    } catch (const ScriptError &e) {
        return makeError(QStringLiteral("Invalid declaration '%1': %2").arg(declaration, e.message));
    }
    // Names are compared without case because the script language ignores case; the declaration
    // has to be parsed first to learn the name.
    for (const auto &h : d->hosts)
        if (h->name.compare(f->name, Qt::CaseInsensitive) == 0)
            return makeError(QStringLiteral("Host routine '%1' is already registered").arg(f->name));
    f->host = std::move(callback);
    f->defined = true;
    d->hosts.push_back(std::move(f));
    return {};
}

// Negative limits become 0, while the call depth is kept at 1 or more.
void Engine::setStepLimit(qint64 steps) { d->limits.maxSteps = std::max<qint64>(steps, 0); }
void Engine::setTimeLimit(qint64 ms) { d->limits.maxMilliseconds = std::max<qint64>(ms, 0); }
void Engine::setMemoryLimit(qint64 bytes) { d->limits.maxMemoryBytes = std::max<qint64>(bytes, 0); }
void Engine::setMaxCallDepth(int depth) { d->limits.maxDepth = std::max(depth, 1); }
void Engine::setClock(std::function<QDateTime()> clock) { d->clock = std::move(clock); }

kv::Result<void> Engine::compile(const QString &source)
{
    // The old script is dropped before the new one is tried, so no failure can leave a mix of the
    // two.
    d->program.reset();
    d->globals.clear();
    d->error = CompileError();
    std::vector<Function *> hosts;
    for (const auto &h : d->hosts)
        hosts.push_back(h.get());
    try {
        Compiler c(source, hosts);
        d->program = c.compile();
    } catch (const CompileFailure &e) {
        d->error = CompileError{e.line, e.column, e.message};
    } catch (const ScriptError &e) {
        d->error = CompileError{e.line, e.column, e.message};
    } catch (const std::exception &e) {
        d->error = CompileError{0, 0, QString::fromLocal8Bit(e.what())};
    }
    // An empty program is the sign of failure, whichever handler above filled in the error.
    if (!d->program)
        return makeError(d->error.text());
    // One value per global, in the order of globalTypes, and before the initialiser runs because
    // it writes into them.
    for (const TypeP &t : d->program->globalTypes)
        d->globals.push_back(defaultValue(t));
    kv::Result<void> init = d->runBlock(d->program->init.get());
    if (!init.ok()) {
        // A failed initialiser discards the program, so a script with half-set globals cannot be
        // called.
        d->program.reset();
        return init;
    }
    return {};
}

const CompileError &Engine::compileError() const { return d->error; }
bool Engine::isCompiled() const { return bool(d->program); }
// byName is keyed by lower-case names, hence the conversion before each lookup.
bool Engine::hasRoutine(const QString &name) const { return d->program && d->program->byName.count(name.toLower()); }
bool Engine::hasMainBlock() const { return d->program && d->program->main; }

kv::Result<QVariant> Engine::call(const QString &name, const QVariantList &args)
{
    if (!d->program)
        return makeError(QStringLiteral("No script is compiled"));
    auto it = d->program->byName.find(name.toLower());
    if (it == d->program->byName.end())
        return makeError(QStringLiteral("Unknown procedure '%1': the script does not declare it").arg(name));
    Function *f = it->second;
    if (size_t(args.size()) != f->params.size())
        return makeError(QStringLiteral("'%1' takes %2 argument(s), %3 given").arg(f->name).arg(f->params.size()).arg(args.size()));
    // Argument conversion happens inside the wrapper as well, so a value that does not fit its
    // parameter is reported as an error result.
    return d->guarded([&]() -> kv::Result<QVariant> {
        Ctx c(d->limits);
        d->prepare(c);
        Value *frame = c.stack.alloc(std::max<size_t>(f->slotTypes.size(), 1));
        // Sized up front because the frame keeps pointers to its elements; growing it would leave
        // them dangling. What the script writes to by-reference parameters stays here and is
        // dropped on return.
        std::vector<Value> byRef(f->params.size());
        for (size_t k = 0; k < f->params.size(); ++k) {
            const Param &p = f->params[k];
            Value v = fromVariant(args[qsizetype(k)], p.type);
            if (p.byRef()) {
                byRef[k] = std::move(v);
                frame[size_t(f->paramBase) + k] = Value::ofRef(&byRef[k]);
            } else {
                frame[size_t(f->paramBase) + k] = std::move(v);
            }
        }
        invoke(c, f, frame);
        if (!f->isFunction())
            return QVariant();
        // A function leaves its result in slot 0, which is why at least one slot is allocated.
        return toVariant(frame[0], f->result);
    });
}

kv::Result<void> Engine::run()
{
    if (!d->program)
        return makeError(QStringLiteral("No script is compiled"));
    // The initialiser is not repeated, so the block sees the globals as earlier calls left them.
    return d->runBlock(d->program->main.get());
}

} // namespace kv::pascalscript
