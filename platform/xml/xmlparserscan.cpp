// The reading half of TXMLParser: one forward scan over the text that splits it
// into tokens and builds the tree. Every loop moves the position forward, so any
// input ends in time proportional to its length.

#include "xmlparser.h"

#include <string>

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

bool isSpecial(char16_t c)
{
    // Every special character is below '?' (0x3F): one compare rules out most text.
    return c < 0x3F && (c == '\r' || c == '\n' || c == ' ' || c == '/' || c == '<' || c == '>');
}

// Element names (and short attribute lines) repeat throughout a document. A small
// direct-mapped cache hands out shared copies of recent ones, so a repeated name
// costs a comparison instead of an allocation (QString copies share their data).
class StringCache {
public:
    QString get(QStringView text)
    {
        if (text.size() > 48)
            return text.toString();
        const size_t slot = qHash(text) & (kSlots - 1);
        QString &cached = m_slots[slot];
        if (cached.size() != text.size() || QStringView(cached) != text)
            cached = text.toString();
        return cached;
    }

private:
    static constexpr size_t kSlots = 256;
    QString m_slots[kSlots];
};

class Scanner {
public:
    Scanner(TXMLParser &parser, TXMLElement *root, const QString &s)
        : m_root(root), m_s(s.constData()), m_n(s.size()), m_ignoreLineFeeds(parser.IgnoreLineFeeds()), m_src(s)
    {
        m_buf.reserve(256);
    }

    void run()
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
                if (tagWasOpen && !m_buf.empty()) {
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

private:
    QStringView collected() const
    {
        return QStringView(m_buf.data(), qsizetype(m_buf.size()));
    }

    Token readToken()
    {
        m_buf.clear();
        while (m_pos < m_n) {
            const char16_t c = m_s[m_pos].unicode();
            if (c != '\r' && c != '\n' && c != ' ')
                break;
            ++m_pos;
        }
        bool visible = false;
        while (m_pos < m_n) {
            const char16_t c = m_s[m_pos].unicode();
            if (!isSpecial(c)) {
                // A run of ordinary characters is taken in one piece.
                const qsizetype start = m_pos;
                do {
                    ++m_pos;
                } while (m_pos < m_n && !isSpecial(m_s[m_pos].unicode()));
                m_buf.append(reinterpret_cast<const char16_t *>(m_s + start), size_t(m_pos - start));
                visible = true;
                continue;
            }
            switch (c) {
            case '\r':
            case '\n':
                if (m_ignoreLineFeeds)
                    visible = false; // the indentation after the break goes too
                else
                    m_buf.push_back(c);
                ++m_pos;
                break;
            case ' ':
                if (visible)
                    m_buf.push_back(c);
                ++m_pos;
                break;
            case '/':
                if (m_pos + 1 < m_n && m_s[m_pos + 1] == QLatin1Char('>')) {
                    m_pos += 2;
                    return Token::EmptyElementEnd;
                }
                m_buf.push_back(c);
                visible = true;
                ++m_pos;
                break;
            case '<':
                if (m_pos + 1 < m_n && m_s[m_pos + 1] == QLatin1Char('/')) {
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
            }
        }
        return Token::End;
    }

    void addText()
    {
        if (m_current) {
            if (!m_buf.empty())
                m_current->AppendText(collected());
        } else if (!m_buf.empty()) {
            throw EXMLError(QStringLiteral("Text outside of any element"));
        }
    }

    void startTag()
    {
        const QStringView tag = collected();
        const qsizetype blank = tag.indexOf(QLatin1Char(' '));
        const QString name = m_strings.get(blank < 0 ? tag : tag.left(blank));
        if (!m_rootNamed) {
            m_root->SetName(name);
            m_current = m_root;
            m_rootNamed = true;
        } else {
            m_current = m_current->AddElement(name);
        }
        if (blank >= 0)
            readAttributes(tag.mid(blank + 1));
    }

    void readAttributes(QStringView rest)
    {
        static const QString eqQuote = QStringLiteral("=\"");
        TXMLAttributes &attributes = m_current->Attributes();
        for (;;) {
            const qsizetype eq = rest.indexOf(eqQuote);
            if (eq < 0)
                return;
            const QStringView name = rest.left(eq);
            rest = rest.mid(eq + 2);
            const qsizetype quote = rest.indexOf(QLatin1Char('"'));
            if (quote < 0)
                throw EXMLError(QStringLiteral("Attribute value not terminated (%1)").arg(name));
            // The line is trimmed as a whole; built in a reused buffer so that only
            // the stored string is allocated.
            m_line.assign(reinterpret_cast<const char16_t *>(name.data()), size_t(name.size()));
            m_line.push_back(u'=');
            m_line.append(reinterpret_cast<const char16_t *>(rest.data()), size_t(quote));
            attributes.Add(m_strings.get(trimControl(QStringView(m_line.data(), qsizetype(m_line.size())))));
            rest = rest.mid(quote + 1);
        }
    }

    void endTag()
    {
        addText();
        const qsizetype gt = m_src.indexOf(QLatin1Char('>'), m_pos);
        if (gt < 0)
            throw EXMLError(QStringLiteral("End Element not closed"));
        const QStringView name = trimControl(QStringView(m_src).mid(m_pos, gt - m_pos));
        m_pos = gt + 1;
        if (!m_current)
            throw EXMLError(QStringLiteral("XML not well-formed"));
        if (name != QStringView(m_current->Name()))
            throw EXMLError(QStringLiteral("Element close attempt outside parent"));
        close();
    }

    // The parent becomes current; at the root the root stays current, so whatever
    // follows the root's end tag lands in the root.
    void close()
    {
        if (m_current && m_current->ParentElement())
            m_current = m_current->ParentElement();
    }

    TXMLElement *m_root;
    TXMLElement *m_current = nullptr;
    bool m_rootNamed = false;
    const QChar *m_s;
    qsizetype m_n;
    qsizetype m_pos = 0;
    bool m_ignoreLineFeeds;
    const QString &m_src;
    std::u16string m_buf;
    std::u16string m_line;
    StringCache m_strings;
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
