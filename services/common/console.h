#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <optional>

namespace kv::services {

// Text colours of the console job programs, numbered as the 16-colour
// console palette numbers them.
enum class ConsoleColour : int {
    Green = 2,
    Cyan = 3,
    Red = 4,
    LightGrey = 7,
    DarkGrey = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
};

// The program's console. Colours become terminal escape sequences only when
// the output is a terminal (KV_CONSOLE_COLOUR=1 or 0 overrides), so the
// transcripts a script collects stay plain text. "Restoring the colour found
// at start" is the terminal's default colour.
//
// On a terminal every line is shown at once. Elsewhere (a pipe, a file: the
// scheduler sends the output nowhere) lines are written a block at a time:
// at the latest with the first line written 100 ms after the last write, with
// an error line, with flush(), and at the program's end (as the C library
// writes out stdout); a program of a few thousand lines would otherwise make
// a system call for each.
class Console {
public:
    explicit Console(std::FILE *out = stdout, std::optional<bool> colours = std::nullopt);

    void setColour(ConsoleColour colour);
    void restore();
    void writeLine(const QString &text);
    // Writes one line in `colour` and returns to the colour found at start.
    void writeLine(const QString &text, ConsoleColour colour);

    bool usesColours() const { return m_colours; }
    // Writes out what the console holds.
    void flush();

private:
    void lineWritten();

    std::FILE *m_out;
    bool m_colours;
    bool m_coloured = false;
    bool m_everyLine;
    std::int64_t m_lastFlushNs = 0;
};

} // namespace kv::services
