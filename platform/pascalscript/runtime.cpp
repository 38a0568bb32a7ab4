#include "runtime.h"

namespace kv::pascalscript {

void throwError(const QString &className, const QString &message) { throw ScriptError{className, message, 0, 0}; }

Value *ValueStack::alloc(size_t n)
{
    while (true) {
        if (m_chunk < m_chunks.size()) {
            auto &chunk = m_chunks[m_chunk];
            if (m_top + n <= chunk.second) {
                Value *r = chunk.first.get() + m_top;
                m_top += n;
                return r;
            }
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
    stepsUsed = budget;
}

void Ctx::refill()
{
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
