#pragma once

#include "value.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

namespace kv::pascalscript {

// An exception raised inside a script (by `raise` or by a run-time error).
// Scripts can catch it with try/except.
struct ScriptError {
    QString className;
    QString message;
    int line = 0;
    int column = 0;
};

// The host's limit was reached; scripts cannot catch this.
struct StopError {
    QString message;
};

[[noreturn]] void throwError(const QString &className, const QString &message);

enum class Flow { Normal, Break, Continue, Exit };

// Frames live in chunks that never move, so references into a caller's frame
// stay valid while callees push theirs.
class ValueStack {
public:
    struct Mark {
        size_t chunk;
        size_t top;
    };
    Mark mark() const { return {m_chunk, m_top}; }
    void release(Mark m) { m_chunk = m.chunk; m_top = m.top; }
    Value *alloc(size_t n);

private:
    std::vector<std::pair<std::unique_ptr<Value[]>, size_t>> m_chunks;
    size_t m_chunk = 0;
    size_t m_top = 0;
};

struct Limits {
    qint64 maxSteps = 0;       // 0: no step limit
    qint64 maxMilliseconds = 0; // 0: no time limit
    int maxDepth = 1000;
};

struct Ctx {
    Value *globals = nullptr;
    Value *frame = nullptr;
    ValueStack stack;
    Limits limits;
    qint64 budget = 0;
    qint64 stepsUsed = 0;
    int depth = 0;
    QElapsedTimer timer;
    std::function<QDateTime()> clock;
    std::vector<ScriptError> handling; // exceptions whose except block is running

    void start();
    // One loop iteration or call; cheap unless the budget slice runs out.
    inline void step()
    {
        if (--budget <= 0)
            refill();
    }
    void refill();
};

} // namespace kv::pascalscript
