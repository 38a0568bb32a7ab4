/*
 * Walks the RTF tokens once and gathers their text, keeping a small stack of group states instead
 * of building a document. Text bytes wait in m_bytes so that a run is decoded as a whole, because
 * a character may take two bytes in some code pages; flush decodes them before other output
 * follows. rtfToPlainText checks the input and finds the opening brace, and run expects its data
 * to start at that brace. A PlainText object serves one run, since its output and tables stay in
 * its members.
 */
#include "rtfplaintext.h"

#include "rtfcodepage.h"
#include "rtfkeywords_p.h"
#include "rtfreader.h"
#include "rtftokenizer.h"

#include <QHash>

#include <algorithm>
#include <string>
#include <vector>

namespace kv::richtext {

namespace {

// State that nested groups inherit: an opening brace copies the top entry and a closing brace
// drops the copy, so a change made inside a group ends with it.
struct Group {
    bool fontTable = false;
    // -1 stands for the document's default font.
    int font = -1;
    int uc = 1;
    bool hidden = false;
    bool isUpr = false;
    bool uprAnsi = false; // the ANSI half of \upr, not read
    bool silent() const { return fontTable || hidden || uprAnsi; }
};

class PlainText {
public:
    explicit PlainText(qsizetype maxChars) : m_max(maxChars) {}
    QString run(QByteArrayView data);

private:
    void flush();
    void put(QChar c)
    {
        // Pending bytes come before c in the text, so they must be decoded first or the order
        // would change.
        flush();
        // A line end passes even in a silent group, so a hidden \par still separates the lines
        // around it.
        if (!m_stack.back().silent() || c == QLatin1Char('\n'))
            m_out.append(c);
    }
    int codePage() const
    {
        // Inside the font table the bytes belong to the entry being defined, elsewhere to the
        // group's font.
        const int font = m_stack.back().fontTable ? m_tableFont : m_stack.back().font >= 0 ? m_stack.back().font : m_defaultFont;
        const int cp = m_fontPages.value(font, 0);
        return cp > 0 ? cp : m_codePage;
    }
    // Counts decoded text only, not the bytes waiting in m_bytes, so the result can overshoot;
    // rtfToPlainText cuts it to length.
    bool full() const { return m_max > 0 && m_out.size() >= m_max; }

    qsizetype m_max;
    QString m_out;
    std::vector<Group> m_stack;
    std::string m_bytes;
    int m_bytesPage = DefaultCodePage;
    int m_codePage = DefaultCodePage;
    int m_defaultFont = 0;
    int m_tableFont = 0;
    QHash<int, int> m_fontPages;
};

void PlainText::flush()
{
    if (m_bytes.empty())
        return;
    const qsizetype start = m_out.size();
    appendDecoded(m_out, m_bytesPage, m_bytes.data(), qsizetype(m_bytes.size()));
    m_bytes.clear();
    // Control characters in the text (\'00 and the like) are not text.
    for (qsizetype i = start; i < m_out.size(); ++i) {
        // The scan begins at the newly decoded part, so line ends that put added earlier are not
        // removed.
        if (m_out[i].unicode() < 0x20 && m_out[i] != QLatin1Char('\t')) {
            m_out.remove(i, 1);
            --i;
        }
    }
}

QString PlainText::run(QByteArrayView data)
{
    constexpr size_t MaxDepth = 200;
    RtfTokenizer tokenizer(data);
    m_stack.push_back(Group{});
    int ignored = 0;
    int skip = 0;
    bool starred = false;
    bool justOpened = false;
    tokenizer.next(); // the root group's brace, checked by the caller
    while (!full()) {
        const RtfToken t = tokenizer.next();
        if (t.type == RtfToken::End)
            break;
        // In a dropped group only the braces count. The brace that brings ignored to 0 is consumed
        // here as well, so it does not pop m_stack.
        if (ignored > 0) {
            if (t.type == RtfToken::GroupStart)
                ++ignored;
            else if (t.type == RtfToken::GroupEnd)
                --ignored;
            continue;
        }
        // True when this token is the first one after an opening brace, the one place where a
        // destination word can drop its group.
        const bool opened = justOpened;
        justOpened = false;
        switch (t.type) {
        case RtfToken::GroupStart:
            skip = 0;
            starred = false;
            if (m_stack.size() >= MaxDepth) {
                // Nothing is pushed for this group, so its closing brace must be swallowed by the
                // counter.
                ignored = 1;
                break;
            }
            m_stack.push_back(m_stack.back());
            if (m_stack.back().isUpr) {
                m_stack.back().isUpr = false;
                m_stack.back().uprAnsi = true;
            }
            justOpened = true;
            break;
        case RtfToken::GroupEnd:
            skip = 0;
            starred = false;
            // The root group closes here, and bytes after it are not read.
            if (m_stack.size() <= 1)
                return (flush(), m_out);
            m_stack.pop_back();
            break;
        case RtfToken::Symbol:
            if (t.symbol == '*') {
                starred = true;
                // Passes the mark on, so that the word after \* still counts as first in its
                // group.
                justOpened = opened;
                break;
            }
            // A symbol counts as one fallback unit, like a control word, a hex byte or a whole
            // \bin.
            if (skip > 0) {
                --skip;
                break;
            }
            switch (t.symbol) {
            case '\\': case '{': case '}':
                if (!m_stack.back().silent()) {
                    if (!m_bytes.empty() && m_bytesPage != codePage())
                        flush();
                    m_bytesPage = codePage();
                    m_bytes.push_back(t.symbol);
                }
                break;
            case '~': put(QChar(0x00A0)); break;
            case '_': put(QChar(0x2011)); break;
            case '\n': put(QLatin1Char('\n')); break;
            default: break;
            }
            break;
        case RtfToken::Text:
        case RtfToken::Hex: {
            starred = false;
            std::string_view bytes = t.word;
            char hex = char(t.param);
            if (t.type == RtfToken::Hex)
                bytes = std::string_view(&hex, 1);
            if (skip > 0) {
                const size_t n = std::min(bytes.size(), size_t(skip));
                bytes.remove_prefix(n);
                skip -= int(n);
            }
            if (bytes.empty() || m_stack.back().silent())
                break;
            const int cp = codePage();
            if (!m_bytes.empty() && m_bytesPage != cp)
                flush();
            m_bytesPage = cp;
            m_bytes.append(bytes);
            break;
        }
        case RtfToken::Binary:
            if (skip > 0)
                --skip;
            break;
        case RtfToken::Word: {
            const bool wasStarred = starred;
            starred = false;
            if (skip > 0) {
                --skip;
                break;
            }
            const Kw kw = lookupKeyword(t.word);
            Group &g = m_stack.back();
            // Pops the group at once and leaves its closing brace to the ignored counter. It does
            // nothing when the word is not first in its group or only the root state is left.
            auto dropGroup = [&] {
                if (opened && m_stack.size() > 1) {
                    flush();
                    m_stack.pop_back();
                    ignored = 1;
                }
            };
            if (wasStarred && kw != Kw::ShpPict && kw != Kw::Pn && kw != Kw::Ud) {
                dropGroup();
                break;
            }
            switch (kw) {
            case Kw::FontTbl: g.fontTable = true; break;
            case Kw::ColorTbl: case Kw::StyleSheet: case Kw::Info: case Kw::SkipDestination:
            case Kw::ListText: case Kw::PnText: case Kw::NonShpPict: case Kw::Pict: case Kw::FldInst:
            case Kw::Pn: case Kw::ListTable: case Kw::ListOverrideTable:
                dropGroup();
                break;
            case Kw::Ansi: m_codePage = 1252; break;
            case Kw::Mac: m_codePage = 10000; break;
            case Kw::Pc: m_codePage = 437; break;
            case Kw::Pca: m_codePage = 850; break;
            case Kw::AnsiCpg: if (t.param > 0 && t.param < 100000) m_codePage = t.param; break;
            case Kw::Deff: m_defaultFont = t.param; break;
            case Kw::F:
                if (g.fontTable)
                    m_tableFont = t.param;
                else {
                    flush();
                    g.font = t.param;
                }
                break;
            // Applies to the font that the last \f in the table named.
            case Kw::FCharset: if (g.fontTable) m_fontPages[m_tableFont] = codePageForCharset(t.param); break;
            case Kw::Cpg: if (g.fontTable && t.param > 0 && t.param < 100000) m_fontPages[m_tableFont] = t.param; break;
            case Kw::Upr: g.isUpr = true; break;
            case Kw::Ud: g.uprAnsi = false; break;
            case Kw::Plain: flush(); g.font = -1; g.hidden = false; break;
            case Kw::V: flush(); g.hidden = !t.hasParam || t.param != 0; break;
            case Kw::Uc: g.uc = std::clamp(t.param, 0, 16); break;
            case Kw::U:
                if (!t.hasParam)
                    break;
                if (!g.silent()) {
                    const bool valid = t.param >= -32768 && t.param <= 65535;
                    const char16_t unit = valid ? char16_t(t.param < 0 ? t.param + 65536 : t.param) : char16_t(0xFFFD);
                    if (unit >= 0x20 || unit == u'\t')
                        put(QChar(unit));
                }
                // Set even when the group is silent, because the fallback is there all the same.
                skip = g.uc;
                break;
            case Kw::Par: case Kw::Sect: case Kw::Row: case Kw::Line: case Kw::NestRow:
                if (!g.fontTable) put(QLatin1Char('\n'));
                break;
            case Kw::Tab: case Kw::Cell: case Kw::NestCell:
                if (!g.fontTable) put(QLatin1Char('\t'));
                break;
            case Kw::EmDash: put(QChar(0x2014)); break;
            case Kw::EnDash: put(QChar(0x2013)); break;
            case Kw::Bullet: put(QChar(0x2022)); break;
            case Kw::LQuote: put(QChar(0x2018)); break;
            case Kw::RQuote: put(QChar(0x2019)); break;
            case Kw::LDblQuote: put(QChar(0x201C)); break;
            case Kw::RDblQuote: put(QChar(0x201D)); break;
            case Kw::EmSpace: put(QChar(0x2003)); break;
            case Kw::EnSpace: put(QChar(0x2002)); break;
            default: break;
            }
            break;
        }
        case RtfToken::End:
            break;
        }
    }
    flush();
    return m_out;
}

} // namespace

QString rtfToPlainText(QByteArrayView rtf, qsizetype maxChars)
{
    QString out;
    if (!looksLikeRtf(rtf)) {
        // Windows-1252 has one byte per character, so limiting the bytes limits the characters.
        appendDecoded(out, DefaultCodePage, rtf.data(), maxChars > 0 ? std::min(maxChars, rtf.size()) : rtf.size());
        return out;
    }
    qsizetype i = 0;
    // Needs no bounds check: looksLikeRtf has found a brace after the blanks.
    while (rtf[i] != '{')
        ++i;
    out = PlainText(maxChars).run(rtf.sliced(i));
    if (maxChars > 0 && out.size() > maxChars)
        out.truncate(maxChars);
    return out;
}

} // namespace kv::richtext
