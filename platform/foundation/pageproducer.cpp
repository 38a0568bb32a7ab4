/*
 * Cuts a template into literal and tag pieces once, then builds each page by joining the literals
 * with what a handler returns for the tags. setTemplate has to run before render, which only reads
 * the pieces and so can be repeated with other handlers. For example, Hi <#date fmt="d m" x=1>!
 * becomes the literal "Hi ", the tag "date" with two parameters, and the literal "!".
 */
#include "pageproducer.h"

namespace kv {

void PageProducer::setTemplate(const QString &text)
{
    m_text = text;
    m_pieces.clear();
    qsizetype pos = 0;
    const qsizetype n = text.size();
    QString literal;
    while (pos < n) {
        const qsizetype start = text.indexOf(QLatin1String("<#"), pos);
        if (start < 0) {
            literal += QStringView(text).mid(pos);
            break;
        }
        literal += QStringView(text).mid(pos, start - pos);
        qsizetype i = start + 2;
        qsizetype nameStart = i;
        while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('>'))
            ++i;
        Piece tag;
        tag.tag = true;
        tag.text = text.mid(nameStart, i - nameStart);
        bool closed = false;
        while (i < n) {
            while (i < n && text.at(i).isSpace())
                ++i;
            if (i >= n)
                break;
            if (text.at(i) == QLatin1Char('>')) {
                ++i;
                closed = true;
                break;
            }
            qsizetype ps = i;
            // A name that is not followed directly by "=" is kept as a parameter with an empty
            // value.
            while (i < n && text.at(i) != QLatin1Char('=') && !text.at(i).isSpace() && text.at(i) != QLatin1Char('>'))
                ++i;
            const QString name = text.mid(ps, i - ps);
            QString value;
            if (i < n && text.at(i) == QLatin1Char('=')) {
                ++i;
                if (i < n && text.at(i) == QLatin1Char('"')) {
                    // Inside quotes blanks and ">" belong to the value. If the closing quote is
                    // missing, the value runs to the end of the text and the tag counts as
                    // unterminated.
                    const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
                    const qsizetype end = close < 0 ? n : close;
                    value = text.mid(i + 1, end - i - 1);
                    i = close < 0 ? n : close + 1;
                } else {
                    qsizetype vs = i;
                    while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('>'))
                        ++i;
                    value = text.mid(vs, i - vs);
                }
            }
            tag.params.append({name, value});
        }
        // Everything from this "<#" to the end is copied as it stands, including later tags.
        if (!closed) {
            // An unterminated tag is text, not a tag.
            literal += QStringView(text).mid(start);
            break;
        }
        if (!literal.isEmpty()) {
            m_pieces.append({literal, false, {}});
            literal.clear();
        }
        m_pieces.append(std::move(tag));
        pos = i;
    }
    if (!literal.isEmpty())
        m_pieces.append({literal, false, {}});
}

QString PageProducer::render(const TagHandler &handler) const
{
    QString out;
    out.reserve(m_text.size() + 1024);
    for (const Piece &piece : m_pieces) {
        // The replacement is not searched for tags again. The handler must be callable as soon as
        // the template holds a tag.
        if (piece.tag)
            out += handler(piece.text, piece.params);
        else
            out += piece.text;
    }
    return out;
}

QString PageProducer::param(const Params &params, const QString &name)
{
    // The first match wins when a name occurs twice.
    for (const auto &p : params) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    }
    return {};
}

} // namespace kv
