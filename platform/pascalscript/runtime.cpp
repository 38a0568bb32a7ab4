/*
 * Keeps a script run within its limits and gives it stack space. Ctx::step() counts down a budget,
 * and when a slice runs out refill() checks memory, steps and time, throwing StopError if a limit
 * is reached. Checks tied to the size of a new value find the run's MemoryMeter through a
 * thread-local pointer, so a run must stay on the thread that constructed its Ctx. start() has to
 * come before the first step, because it sets the first budget and starts the timer.
 */
#include "runtime.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kv::pascalscript {

namespace {

thread_local MemoryMeter *t_meter = nullptr;

// Measure the heap after this much has been asked for in small pieces...
constexpr qint64 kMeasureEvery = qint64(8) * 1024 * 1024;
// ...and before any single value at least this large.
constexpr qint64 kLargeRequest = qint64(1) * 1024 * 1024;

} // namespace

qint64 heapBytesInUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = ::mallinfo2();
    // Large blocks that glibc maps directly are counted only in hblkhd, so both figures are
    // needed.
    return qint64(info.uordblks) + qint64(info.hblkhd);
#else
    // With 0 here, check() can only refuse a single request larger than the whole limit.
    return 0;
#endif
}

// Meters nest: the destructor puts m_outer back, so they must be destroyed in the reverse order of
// construction.
MemoryMeter::MemoryMeter(qint64 limitBytes) : m_limit(limitBytes), m_outer(t_meter)
{
    if (m_limit > 0)
        m_baseline = heapBytesInUse();
    t_meter = this;
}

MemoryMeter::~MemoryMeter() { t_meter = m_outer; }

MemoryMeter *MemoryMeter::current() { return t_meter; }

void MemoryMeter::check(qint64 upcomingBytes, bool force)
{
    if (m_limit <= 0)
        return;
    upcomingBytes = std::max<qint64>(upcomingBytes, 0);
    // Of ten requests of 900 KB, nine add up to 8,294,400 bytes, still below kMeasureEvery; the
    // tenth passes it and causes a measurement.
    m_sinceMeasure += upcomingBytes;
    if (!force && upcomingBytes < kLargeRequest && m_sinceMeasure < kMeasureEvery)
        return;
    m_sinceMeasure = 0;
    const qint64 used = heapBytesInUse() - m_baseline;
    if (used + upcomingBytes > m_limit)
        throw StopError{QStringLiteral("The script was stopped: it needs more than %1 MB of memory (memory limit reached)")
                            .arg(m_limit / (1024 * 1024))};
}

void checkMemoryNow()
{
    if (MemoryMeter *meter = MemoryMeter::current())
        meter->check(0, true);
}

void checkMemory(qint64 bytes)
{
    if (MemoryMeter *meter = MemoryMeter::current())
        meter->check(bytes);
}

void throwError(const QString &className, const QString &message) { throw ScriptError{className, message, 0, 0}; }

void ValueStack::enterChunk()
{
    if (m_chunk < m_chunks.size()) {
        m_base = m_chunks[m_chunk].first.get();
        m_capacity = m_chunks[m_chunk].second;
    } else {
        m_base = nullptr;
        m_capacity = 0;
    }
}

Value *ValueStack::allocSlow(size_t n)
{
    while (true) {
        if (m_chunk < m_chunks.size()) {
            auto &chunk = m_chunks[m_chunk];
            if (m_top + n <= chunk.second) {
                Value *r = chunk.first.get() + m_top;
                m_top += n;
                enterChunk();
                return r;
            }
            // A chunk too small for n is skipped, not grown, since growing would move frames that
            // callers still refer to. Chunks past a released mark are kept and tried again here.
            ++m_chunk;
            m_top = 0;
            continue;
        }
        const size_t size = std::max<size_t>(4096, n);
        m_chunks.emplace_back(std::make_unique<Value[]>(size), size);
    }
}

namespace {
// Steps between checks of the limits; shorter with a time limit so that
// slow steps (long string operations) cannot overshoot it by much.
qint64 slice(const Limits &l) { return l.maxMilliseconds > 0 ? 1 << 10 : 1 << 14; }
} // namespace

void Ctx::start()
{
    timer.start();
    budget = limits.maxSteps > 0 ? std::min(slice(limits), limits.maxSteps) : slice(limits);
    // stepsUsed counts steps handed out, not steps taken. With maxSteps 20000 and no time limit,
    // the slices are 16384 and then 3616.
    stepsUsed = budget;
}

void Ctx::refill()
{
    // Values made without a length check (host results, replacements,
    // formatting) are caught here at the latest.
    meter.check(0, true);
    if (limits.maxSteps > 0 && stepsUsed >= limits.maxSteps)
        throw StopError{QStringLiteral("The script was stopped after %1 steps (step limit reached)").arg(limits.maxSteps)};
    if (limits.maxMilliseconds > 0 && timer.elapsed() > limits.maxMilliseconds)
        throw StopError{QStringLiteral("The script was stopped after %1 ms (time limit reached)").arg(limits.maxMilliseconds)};
    qint64 next = slice(limits);
    if (limits.maxSteps > 0)
        next = std::min(next, limits.maxSteps - stepsUsed);
    budget = next;
    stepsUsed += next;
}

} // namespace kv::pascalscript
