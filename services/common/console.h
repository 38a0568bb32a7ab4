#pragma once

#include <QString>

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
class Console {
public:
    explicit Console(std::FILE *out = stdout, std::optional<bool> colours = std::nullopt);

    void setColour(ConsoleColour colour);
    void restore();
    void writeLine(const QString &text);
    // Writes one line in `colour` and returns to the colour found at start.
    void writeLine(const QString &text, ConsoleColour colour);

    bool usesColours() const { return m_colours; }

private:
    std::FILE *m_out;
    bool m_colours;
    bool m_coloured = false;
};

} // namespace kv::services
