#pragma once

#include <QByteArrayView>

#include <string_view>

namespace kv::richtext {

// One lexical item of RTF text.
struct RtfToken {
    enum Type { GroupStart, GroupEnd, Word, Symbol, Text, Hex, Binary, End };
    Type type = End;
    std::string_view word; // Word: the letters; Text and Binary: the bytes
    int param = 0;         // Word: the numeric parameter; Hex: the byte
    bool hasParam = false; // Word
    char symbol = 0;       // Symbol: the character after the backslash
};

// Splits RTF into tokens. Every call consumes at least one byte until End, so
// a loop over next() always finishes. Parameters are clamped to the int range
// (extra digits are consumed), control words longer than 32 letters keep
// their first 32, a truncated \'h yields what was there, and \binN takes at
// most the bytes that are left.
class RtfTokenizer {
public:
    explicit RtfTokenizer(QByteArrayView data) : m_p(data.data()), m_end(data.data() + data.size()) {}

    RtfToken next();
    // Bytes not yet consumed.
    qsizetype remaining() const { return m_end - m_p; }

private:
    RtfToken controlWord();

    const char *m_p;
    const char *m_end;
};

} // namespace kv::richtext
