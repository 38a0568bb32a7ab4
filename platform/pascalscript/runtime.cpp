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
constexpr qint64 kSlice = 1 << 14;
}

void Ctx::start()
{
    timer.start();
    stepsUsed = 0;
    budget = limits.maxSteps > 0 ? std::min(kSlice, limits.maxSteps) : kSlice;
    stepsUsed = budget;
}

void Ctx::refill()
{
    if (limits.maxSteps > 0 && stepsUsed >= limits.maxSteps)
        throw StopError{QStringLiteral("The script was stopped after %1 steps (step limit reached)").arg(limits.maxSteps)};
    if (limits.maxMilliseconds > 0 && timer.elapsed() > limits.maxMilliseconds)
        throw StopError{QStringLiteral("The script was stopped after %1 ms (time limit reached)").arg(limits.maxMilliseconds)};
    qint64 slice = kSlice;
    if (limits.maxSteps > 0)
        slice = std::min(slice, limits.maxSteps - stepsUsed);
    budget = slice;
    stepsUsed += slice;
}

} // namespace kv::pascalscript
