#pragma once

// Compiled scripts, kept by their text: a stored script is compiled the first
// time it runs and reused until its text changes. Every engine knows the ten
// host routines of the scripts; they act on the context that is current
// while a script runs (CurrentContext), so one compiled script serves every
// inquiry. Runs are bounded: a loop that never ends or a recursion that goes
// too deep stops with the engine's message. Main thread only.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace kv::pascalscript {
class Engine;
}

namespace kv::inquiry {

class TKVScriptEngine;

class ScriptCache {
public:
    // Bounds of one run.
    static constexpr qint64 kStepLimit = 5'000'000;
    static constexpr int kMaxCallDepth = 200;

    ScriptCache();
    ~ScriptCache();

    // The engine compiled from `source`, or the compile failure (engine with
    // isCompiled() false; its compileError() tells why). Failures are cached
    // too: a broken script is not compiled again until its text changes.
    pascalscript::Engine &engine(const QString &source);
    int compiles() const { return m_compiles; }
    void clear();

    // Makes `context` the one the host routines act on until the guard goes.
    class ContextGuard {
    public:
        ContextGuard(ScriptCache &cache, TKVScriptEngine &context);
        ~ContextGuard();

    private:
        ScriptCache &m_cache;
        TKVScriptEngine *m_previous;
    };

    // The declarations of the host routines, as every engine registers them.
    static QStringList hostDeclarations();

    // The process's cache, for programs that keep one.
    static ScriptCache &shared();

private:
    std::unique_ptr<pascalscript::Engine> create();

    std::map<QString, std::unique_ptr<pascalscript::Engine>> m_engines;
    TKVScriptEngine *m_current = nullptr;
    int m_compiles = 0;
};

} // namespace kv::inquiry
