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
    void release(Mark m)
    {
        if (m.chunk != m_chunk) {
            m_chunk = m.chunk;
            enterChunk();
        }
        m_top = m.top;
    }
    inline Value *alloc(size_t n)
    {
        if (m_top + n <= m_capacity) {
            Value *r = m_base + m_top;
            m_top += n;
            return r;
        }
        return allocSlow(n);
    }

private:
    Value *allocSlow(size_t n);
    void enterChunk();

    std::vector<std::pair<std::unique_ptr<Value[]>, size_t>> m_chunks;
    size_t m_chunk = 0;
    size_t m_top = 0;
    // The current chunk, cached for alloc()'s fast path.
    Value *m_base = nullptr;
    size_t m_capacity = 0;
};

struct Limits {
    qint64 maxSteps = 0;       // 0: no step limit
    qint64 maxMilliseconds = 0; // 0: no time limit
    int maxDepth = 1000;
    qint64 maxMemoryBytes = 0; // 0: no memory limit
};

// The memory of one run: what the process's heap holds beyond what it held
// when the run began. It is the heap of the whole process, so that every
// value counts however it was made (strings, arrays, string lists, host
// results); other threads' allocations during the run count as well, which
// only matters for limits close to what a script really needs.
class MemoryMeter {
public:
    explicit MemoryMeter(qint64 limitBytes);
    ~MemoryMeter();
    MemoryMeter(const MemoryMeter &) = delete;
    MemoryMeter &operator=(const MemoryMeter &) = delete;

    // The meter of the run on this thread (the innermost one), or null.
    static MemoryMeter *current();
    // Throws StopError when the heap, with `upcomingBytes` more, would pass
    // the limit. Measures only when due (see checkMemory()).
    void check(qint64 upcomingBytes, bool force = false);

private:
    qint64 m_limit;
    qint64 m_baseline = 0;
    qint64 m_sinceMeasure = 0;
    MemoryMeter *m_outer;
};

// Bytes the heap of this process holds now (0 where it cannot be told).
qint64 heapBytesInUse();

struct Ctx {
    explicit Ctx(const Limits &runLimits) : limits(runLimits), meter(runLimits.maxMemoryBytes) {}
    Value *globals = nullptr;
    Value *frame = nullptr;
    ValueStack stack;
    Limits limits;
    MemoryMeter meter;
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
