/*
 * Cuts RTF bytes into tokens in one forward pass without copying: the words, text and binary data
 * in a token are views into the input, which must outlive them. next handles braces and plain text
 * itself and hands each backslash to controlWord. Group nesting and the meaning of words are left
 * to the caller.
 */
#include "rtftokenizer.h"

#include <climits>

namespace kv::richtext {

namespace {
// ASCII letters only, independent of the locale, so a byte from 0x80 up ends a control word.
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
constexpr int MaxWordLength = 32;
} // namespace

RtfToken RtfTokenizer::next()
{
    RtfToken t;
    while (m_p < m_end) {
        const char c = *m_p;
        switch (c) {
        case '{':
            ++m_p;
            t.type = RtfToken::GroupStart;
            return t;
        case '}':
            ++m_p;
            t.type = RtfToken::GroupEnd;
            return t;
        case '\\':
            return controlWord();
        case '\r':
        case '\n':
        case '\0':
            ++m_p; // not part of the text
            continue;
        default: {
            // A run stops at a line break too, so one line of text wrapped in the file arrives as
            // several Text tokens.
            const char *start = m_p;
            while (m_p < m_end) {
                const char d = *m_p;
                if (d == '{' || d == '}' || d == '\\' || d == '\r' || d == '\n' || d == '\0')
                    break;
                ++m_p;
            }
            t.type = RtfToken::Text;
            t.word = std::string_view(start, size_t(m_p - start));
            return t;
        }
        }
    }
    t.type = RtfToken::End;
    return t;
}

RtfToken RtfTokenizer::controlWord()
{
    RtfToken t;
    ++m_p; // the backslash
    if (m_p >= m_end) {
        t.type = RtfToken::End;
        return t;
    }
    const char c = *m_p;
    if (!isLetter(c)) {
        ++m_p;
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            // Takes at most two digits: \'e9 gives 14 * 16 + 9 = 233, and \'4 followed by another
            // character gives 4.
            while (digits < 2 && m_p < m_end && hexValue(*m_p) >= 0) {
                value = value * 16 + hexValue(*m_p);
                ++m_p;
                ++digits;
            }
            if (digits == 0) {
                t.type = RtfToken::Symbol;
                t.symbol = '\'';
                return t;
            }
            t.type = RtfToken::Hex;
            t.param = value;
            return t;
        }
        t.type = RtfToken::Symbol;
        // A backslash before a line break is one symbol, whether CR or LF; the LF of a CR LF pair
        // is then skipped by next.
        t.symbol = (c == '\r') ? '\n' : c;
        return t;
    }
    const char *start = m_p;
    while (m_p < m_end && isLetter(*m_p))
        ++m_p;
    // The letters past the limit are consumed but not kept, so they do not turn up as text.
    const size_t length = size_t(m_p - start);
    t.type = RtfToken::Word;
    t.word = std::string_view(start, length > MaxWordLength ? MaxWordLength : length);
    if (m_p < m_end && (*m_p == '-' || isDigit(*m_p))) {
        bool negative = false;
        if (*m_p == '-') {
            negative = true;
            ++m_p;
        }
        long long value = 0;
        bool any = false;
        while (m_p < m_end && isDigit(*m_p)) {
            // Growth stops once INT_MAX is reached, so value fits a long long however many digits
            // follow; the clamp below brings it back to int.
            if (value < INT_MAX)
                value = value * 10 + (*m_p - '0');
            ++m_p;
            any = true;
        }
        if (value > INT_MAX)
            value = INT_MAX;
        t.hasParam = any;
        t.param = int(negative ? -value : value);
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p; // the delimiter belongs to the control word
    // Runs after the delimiter space is consumed, so the data starts at its first byte. Stepping
    // over the bytes here keeps braces and backslashes inside them from being read as RTF.
    if (t.word == "bin") {
        long long n = t.hasParam && t.param > 0 ? t.param : 0;
        if (n > m_end - m_p)
            n = m_end - m_p;
        t.type = RtfToken::Binary;
        t.word = std::string_view(m_p, size_t(n));
        m_p += n;
    }
    return t;
}

} // namespace kv::richtext
