/*
 * Writes coloured lines to a C stream and decides when they are flushed. Whether colours are used
 * and whether each line is flushed are settled separately in the constructor, so forced colours in
 * a pipe still go out in blocks.
 */
#include "console.h"

#include <chrono>

#include <unistd.h>

namespace kv::services {

namespace {

bool decideColours(std::FILE *out, std::optional<bool> asked)
{
    // The caller's choice comes first, then the environment, then the terminal test. An empty
    // variable counts as unset, and any value but "0" turns colours on.
    if (asked)
        return *asked;
    const QByteArray env = qgetenv("KV_CONSOLE_COLOUR");
    if (!env.isEmpty())
        return env != "0";
    return ::isatty(::fileno(out)) == 1;
}

// Palette number -> SGR code: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
int sgrCode(int palette)
{
    // The palette has blue in bit 0 and red in bit 2, SGR the reverse, so the two are swapped:
    // Yellow, 14, gives 90 + 3 = 93.
    const int rgb = ((palette & 4) ? 1 : 0) | ((palette & 2) ? 2 : 0) | ((palette & 1) ? 4 : 0);
    return ((palette & 8) ? 90 : 30) + rgb;
}

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t flushIntervalNs = 100 * 1000 * 1000;

} // namespace

Console::Console(std::FILE *out, std::optional<bool> colours)
    : m_out(out), m_colours(decideColours(out, colours)), m_everyLine(::isatty(::fileno(out)) == 1),
      m_lastFlushNs(nowNs())
{
}

void Console::flush()
{
    std::fflush(m_out);
    m_lastFlushNs = nowNs();
}

void Console::lineWritten()
{
    if (m_everyLine) {
        std::fflush(m_out);
        return;
    }
    // No timer runs: held text waits for a later line or a flush. The steady clock keeps the
    // interval right when the system time is changed.
    const std::int64_t now = nowNs();
    if (now - m_lastFlushNs >= flushIntervalNs) {
        std::fflush(m_out);
        m_lastFlushNs = now;
    }
}

void Console::setColour(ConsoleColour colour)
{
    if (!m_colours)
        return;
    std::fprintf(m_out, "\x1b[%dm", sgrCode(static_cast<int>(colour)));
    m_coloured = true;
}

void Console::restore()
{
    if (!m_colours || !m_coloured)
        return;
    std::fputs("\x1b[39m", m_out);
    m_coloured = false;
    // The reset code follows the newline that writeLine has already flushed, so it needs a flush
    // of its own to reach a terminal at once.
    lineWritten();
}

void Console::writeLine(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), m_out);
    std::fputc('\n', m_out);
    lineWritten();
}

void Console::writeLine(const QString &text, ConsoleColour colour)
{
    setColour(colour);
    writeLine(text);
    restore();
}

} // namespace kv::services
