// The reading half of TXMLParser: one forward scan over the text that splits it
// into tokens and builds the tree. Every loop moves the position forward, so any
// input ends in time proportional to its length.

#include "xmlparser.h"
#include "xmlelementmaker_p.h"

#include <core/textblocks.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>
#include <string>
#include <vector>

namespace {

enum class Token { End, TagOpen, EndTagOpen, TagClose, EmptyElementEnd };

// Trims characters up to and including the blank (control characters and blanks)
// at both ends, as the stored documents were trimmed when written.
QStringView trimControl(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// The position of the first '\r', '\n', '<', '>' or '/' at or after `from`
// (the characters that end a run of text or tag), else `n`. Eight characters
// are looked at in one step where the processor allows.
qsizetype findStop(const char16_t *s, qsizetype from, qsizetype n)
{
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi16('<');
    const __m128i gt = _mm_set1_epi16('>');
    const __m128i slash = _mm_set1_epi16('/');
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    for (; from + 8 <= n; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + from));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, gt)),
                                          _mm_or_si128(_mm_cmpeq_epi16(v, slash),
                                                       _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf))));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return from + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; from < n; ++from) {
        const char16_t c = s[from];
        if (c == '<' || c == '>' || c == '/' || c == '\r' || c == '\n')
            return from;
    }
    return n;
}

// The position of the first `ch` at or after `from`, else `n`; eight
// characters a step where the processor allows.
qsizetype findChar(const char16_t *s, qsizetype from, qsizetype n, char16_t ch)
{
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi16(short(ch));
    for (; from + 8 <= n; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + from));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted));
        if (mask != 0)
            return from + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; from < n; ++from) {
        if (s[from] == ch)
            return from;
    }
    return n;
}

// The position of the first `ch` in `s`, else -1.
qsizetype indexOfChar(QStringView s, char16_t ch)
{
    const qsizetype at = findChar(s.utf16(), 0, s.size(), ch);
    return at < s.size() ? at : -1;
}

// Where "=\"" starts in `s`, else -1: the first quote that follows an "=".
qsizetype indexOfEqualsQuote(QStringView s)
{
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    qsizetype quote = findChar(p, 1, n, u'"');
    while (quote < n && p[quote - 1] != '=')
        quote = findChar(p, quote + 1, n, u'"');
    return quote < n ? quote - 1 : -1;
}

// Whether the `n` characters at `a` and `b` are the same: compared in
// (overlapping) pieces of 16, 8, 4 or 2 bytes, with no call and few branches
// for the short names and lines a document repeats.
bool sameChars(const char16_t *a, const char16_t *b, qsizetype n)
{
    const char *x = reinterpret_cast<const char *>(a);
    const char *y = reinterpret_cast<const char *>(b);
    const size_t bytes = size_t(n) * sizeof(char16_t);
    const auto same = [&](size_t at, auto piece) {
        decltype(piece) u, v;
        std::memcpy(&u, x + at, sizeof u);
        std::memcpy(&v, y + at, sizeof v);
        return u == v;
    };
    if (bytes >= 16) {
        size_t at = 0;
        for (; at + 16 <= bytes; at += 16) {
            if (!same(at, quint64()) || !same(at + 8, quint64()))
                return false;
        }
        return at == bytes || (same(bytes - 16, quint64()) && same(bytes - 8, quint64()));
    }
    if (bytes >= 8)
        return same(0, quint64()) && same(bytes - 8, quint64());
    if (bytes >= 4)
        return same(0, quint32()) && same(bytes - 4, quint32());
    return bytes == 0 || same(0, quint16());
}

// Element names (and short attribute lines) repeat throughout a document. A small
// direct-mapped cache hands out shared copies of recent ones, so a repeated name
// costs a comparison instead of an allocation (QString copies share their data);
// new ones are made in the scan's shared text blocks.
// The slot comes from the length and the first and last few characters, which
// tell apart the names a document repeats without reading each one whole.
class StringCache {
public:
    QString get(QStringView text, kv::TextBlocks &blocks)
    {
        const qsizetype n = text.size();
        if (n > 48)
            return blocks.copy(text);
        QString &cached = m_slots[slotOf(text)];
        if (cached.size() != n || !sameChars(reinterpret_cast<const char16_t *>(cached.constData()), text.utf16(), n))
            cached = blocks.copy(text);
        return cached;
    }

private:
    static size_t slotOf(QStringView text)
    {
        const char16_t *p = text.utf16();
        const qsizetype n = text.size();
        quint64 head = 0, tail = 0;
        if (n >= 4) {
            std::memcpy(&head, p, sizeof head);
            std::memcpy(&tail, p + n - 4, sizeof tail);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                head = head << 16 | p[i];
        }
        const quint64 h = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^ quint64(n);
        return size_t((h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL >> 56) & (kSlots - 1);
    }

    static constexpr size_t kSlots = 256;
    QString m_slots[kSlots];
};

class Scanner {
public:
    Scanner(TXMLParser &parser, TXMLElement *root, const QString &s)
        : m_root(root), m_s(s.constData()), m_n(s.size()), m_ignoreLineFeeds(parser.IgnoreLineFeeds()), m_src(s)
    {
    }

    void run()
    {
        // Children wait in one list until their parent closes; whatever is
        // still open when the scan stops (the end, or an error) gets its
        // children here, so the tree built so far is whole either way.
        struct Flush {
            Scanner &scanner;
            ~Flush() { scanner.adoptAll(); }
        } flush{*this};
        scan();
    }

private:
    void scan()
    {
        bool inTag = false; // a "<" was read and its tag has not ended yet
        for (;;) {
            const Token t = readToken();
            const bool tagWasOpen = inTag;
            inTag = t == Token::TagOpen;
            switch (t) {
            case Token::End:
                // A start tag cut off by the end of the text ("<r a=\"vvvv")
                // is a truncated document, not a complete one: report it
                // rather than drop the tag and succeed. A lone "<" at the
                // very end still just ends the document.
                if (tagWasOpen && !collected().isEmpty()) {
                    startTag(); // raises "Attribute value not terminated" for a cut value
                    throw EXMLError(QStringLiteral("Start Element not closed"));
                }
                return;
            case Token::TagOpen:
                addText();
                break;
            case Token::TagClose:
                startTag();
                break;
            case Token::EmptyElementEnd:
                startTag();
                close();
                break;
            case Token::EndTagOpen:
                endTag();
                break;
            }
        }
    }

    // The token read last: one run of the source when it is that (the usual
    // case, read without a copy), else the pieces copied into m_buf.
    QStringView collected() const
    {
        if (m_copied)
            return QStringView(m_buf.data(), qsizetype(m_buf.size()));
        return QStringView(m_s + m_sliceStart, m_sliceLength);
    }

    // Adds the source characters [start, start + length) to the token.
    void take(qsizetype start, qsizetype length)
    {
        if (!m_copied) {
            if (m_sliceLength == 0) {
                m_sliceStart = start;
                m_sliceLength = length;
                return;
            }
            if (m_sliceStart + m_sliceLength == start) {
                m_sliceLength += length;
                return;
            }
            m_buf.assign(reinterpret_cast<const char16_t *>(m_s + m_sliceStart), size_t(m_sliceLength));
            m_copied = true;
        }
        m_buf.append(reinterpret_cast<const char16_t *>(m_s + start), size_t(length));
    }

    Token readToken()
    {
        m_sliceStart = 0;
        m_sliceLength = 0;
        m_copied = false;
        while (m_pos < m_n) {
            const char16_t c = m_s[m_pos].unicode();
            if (c != '\r' && c != '\n' && c != ' ')
                break;
            ++m_pos;
        }
        bool visible = false;
        const char16_t *text = reinterpret_cast<const char16_t *>(m_s);
        while (m_pos < m_n) {
            const char16_t c = text[m_pos];
            switch (c) {
            case '\r':
            case '\n':
                if (m_ignoreLineFeeds)
                    visible = false; // the indentation after the break goes too
                else
                    take(m_pos, 1);
                ++m_pos;
                continue;
            case ' ':
                if (visible)
                    take(m_pos, 1);
                ++m_pos;
                continue;
            case '/':
                if (m_pos + 1 < m_n && text[m_pos + 1] == '>') {
                    m_pos += 2;
                    return Token::EmptyElementEnd;
                }
                break; // an ordinary character
            case '<':
                if (m_pos + 1 < m_n && text[m_pos + 1] == '/') {
                    m_pos += 2;
                    return Token::EndTagOpen;
                }
                // A "<" as the very last character also moves on, so the next
                // token is the end of the text: the document ends there.
                ++m_pos;
                return Token::TagOpen;
            case '>':
                ++m_pos;
                return Token::TagClose;
            default:
                break;
            }
            // A run of ordinary characters and the blanks between them (all
            // kept once a visible character was read) is taken in one piece,
            // up to a line break or a character that may end the token.
            const qsizetype start = m_pos;
            m_pos = findStop(text, m_pos + 1, m_n);
            while (m_pos + 1 < m_n && text[m_pos] == '/' && text[m_pos + 1] != '>')
                m_pos = findStop(text, m_pos + 1, m_n);
            if (m_pos + 1 == m_n && text[m_pos] == '/')
                m_pos = m_n; // a last "/" is text
            take(start, m_pos - start);
            visible = true;
        }
        return Token::End;
    }

    void addText()
    {
        const QStringView text = collected();
        if (m_current) {
            // Texts are made in the scan's shared blocks; a second piece of
            // the same element's text (after a child) is appended as usual.
            if (text.isEmpty())
                return;
            if (m_current->Text().isEmpty())
                m_current->SetText(m_texts.copy(text));
            else
                m_current->AppendText(text);
        } else if (!text.isEmpty()) {
            throw EXMLError(QStringLiteral("Text outside of any element"));
        }
    }

    void startTag()
    {
        const QStringView tag = collected();
        const qsizetype blank = indexOfChar(tag, u' ');
        QString name = m_strings.get(blank < 0 ? tag : tag.left(blank), m_texts);
        if (!m_rootNamed) {
            m_root->SetName(name);
            m_current = m_root;
            m_rootNamed = true;
            m_open.push_back({m_root, m_pending.size()});
        } else {
            const Open &parent = m_open.back();
            const int index = int(size_t(parent.element->Count()) + m_pending.size() - parent.firstPending);
            m_pending.push_back(nullptr);
            m_pending.back() = m_maker.make(std::move(name), m_current, index);
            m_current = m_pending.back();
            m_open.push_back({m_current, m_pending.size()});
        }
        if (blank >= 0)
            readAttributes(tag.mid(blank + 1));
    }

    void readAttributes(QStringView rest)
    {
        m_lines.clear();
        // The lines are collected first so that the element's list is
        // allocated once; the list keeps what was read up to an error.
        struct Keep {
            Scanner &scanner;
            ~Keep()
            {
                scanner.m_current->Attributes().AdoptLines(scanner.m_lines.data(), int(scanner.m_lines.size()));
                scanner.m_lines.clear();
            }
        } keep{*this};
        for (;;) {
            const qsizetype eq = indexOfEqualsQuote(rest);
            if (eq < 0)
                return;
            const QStringView name = rest.left(eq);
            rest = rest.mid(eq + 2);
            const qsizetype quote = indexOfChar(rest, u'"');
            if (quote < 0)
                throw EXMLError(QStringLiteral("Attribute value not terminated (%1)").arg(name));
            // The line is trimmed as a whole; built in a reused buffer so that only
            // the stored string is allocated.
            const size_t length = size_t(name.size()) + 1 + size_t(quote);
            if (m_line.size() < length)
                m_line.resize(length);
            char16_t *line = m_line.data();
            std::memcpy(line, name.data(), size_t(name.size()) * sizeof(char16_t));
            line[name.size()] = u'=';
            std::memcpy(line + name.size() + 1, rest.data(), size_t(quote) * sizeof(char16_t));
            m_lines.push_back(m_strings.get(trimControl(QStringView(line, qsizetype(length))), m_texts));
            rest = rest.mid(quote + 1);
        }
    }

    void endTag()
    {
        addText();
        const qsizetype gt = findChar(reinterpret_cast<const char16_t *>(m_s), m_pos, m_n, u'>');
        if (gt == m_n)
            throw EXMLError(QStringLiteral("End Element not closed"));
        const QStringView name = trimControl(QStringView(m_src).mid(m_pos, gt - m_pos));
        m_pos = gt + 1;
        if (!m_current)
            throw EXMLError(QStringLiteral("XML not well-formed"));
        const QString &open = m_current->Name();
        if (name.size() != open.size()
            || !sameChars(name.utf16(), reinterpret_cast<const char16_t *>(open.constData()), name.size()))
            throw EXMLError(QStringLiteral("Element close attempt outside parent"));
        close();
    }

    // The parent becomes current; at the root the root stays current, so whatever
    // follows the root's end tag lands in the root.
    void close()
    {
        if (m_current && m_current->ParentElement()) {
            adoptPending(m_open.back());
            m_open.pop_back();
            m_current = m_current->ParentElement();
        }
    }

    struct Open {
        TXMLElement *element;
        size_t firstPending; // its children waiting in m_pending start here
    };

    void adoptPending(const Open &open)
    {
        open.element->AdoptChildren(m_pending.data() + open.firstPending, m_pending.size() - open.firstPending);
        m_pending.resize(open.firstPending);
    }

    void adoptAll()
    {
        while (!m_open.empty()) {
            adoptPending(m_open.back());
            m_open.pop_back();
        }
    }

    TXMLElement *m_root;
    TXMLElement *m_current = nullptr;
    bool m_rootNamed = false;
    const QChar *m_s;
    qsizetype m_n;
    qsizetype m_pos = 0;
    bool m_ignoreLineFeeds;
    const QString &m_src;
    qsizetype m_sliceStart = 0;
    qsizetype m_sliceLength = 0;
    bool m_copied = false;
    std::u16string m_buf;
    std::vector<char16_t> m_line; // grows to the longest line read, then reused
    std::vector<QString> m_lines;
    std::vector<Open> m_open;           // the open elements, outermost first
    std::vector<TXMLElement *> m_pending; // children not yet handed to their parent
    kv::TextBlocks m_texts;
    StringCache m_strings;
    TXMLElementMaker m_maker;
};

} // namespace

void TXMLParser::Parse(const QString &s)
{
    // The old tree goes first, as documented: element pointers into it are dead.
    m_root = std::make_unique<TXMLElement>(QString(), this);
    if (s.isEmpty())
        return;
    Scanner(*this, m_root.get(), s).run();
}
