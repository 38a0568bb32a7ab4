/*
 * Reads INI text into sections of lines, answers lookups by name and writes the text back. Each
 * line keeps its raw text beside the parsed key and value, and serialize() writes only the raw
 * text, so lines that were not changed keep their spacing and quotes. Edits must therefore update
 * text, key and value together. Key lookups go through an index in each section that findKey()
 * builds on demand, and a change that moves lines must mark it invalid.
 */
#include "inidocument.h"

#include "windows1252.h"

#include <QSet>

namespace kv::ini {

namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Takes off one pair of quotes. The size check keeps a lone quote from serving as both ends, and
// since the caller trims first, blanks inside the quotes survive: '" a "' gives " a ".
QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

const char kUtf8Bom[] = "\xEF\xBB\xBF";

QString oneLine(QString text)
{
    // The pair goes first, so that CRLF becomes one blank and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

IniDocument IniDocument::parse(const QByteArray &bytes)
{
    IniDocument doc;
    // The first section has no header and takes the lines before the first "[...]", so back() is
    // valid from the first line on.
    doc.m_sections.push_back(Section{});
    doc.m_readAsUtf8 = bytes.startsWith(kUtf8Bom);
    const QString text = doc.m_readAsUtf8 ? QString::fromUtf8(bytes.mid(3)) : text::fromWindows1252(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // Splitting "a\n" gives "a" and an empty rest; only that last rest is dropped, and real
        // blank lines stay.
        if (i == lines.size() - 1 && raw.isEmpty())
            break; // the final line end
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            int close = trimmed.indexOf(QLatin1Char(']'));
            // Without a closing bracket the rest of the line is the name.
            if (close < 0)
                close = trimmed.size();
            Section section;
            section.name = trimmed.mid(1, close - 1).trimmed();
            section.hasHeader = true;
            // A header with more than the plain form keeps its raw line: "[ Mail ] ; x" gets the
            // name "Mail" and is written back as read.
            if (raw != QLatin1Char('[') + section.name + QLatin1Char(']'))
                section.headerText = raw;
            doc.m_sections.push_back(std::move(section));
            continue;
        }
        Line line{raw, {}, {}};
        const int eq = trimmed.indexOf(QLatin1Char('='));
        // A line that starts with '=' has no key, so like a comment it is kept as text only.
        if (eq > 0 && !trimmed.startsWith(QLatin1Char(';'))) {
            line.key = trimmed.left(eq).trimmed();
            line.value = unquote(trimmed.mid(eq + 1).trimmed());
        }
        doc.m_sections.back().lines.push_back(std::move(line));
    }
    return doc;
}

QByteArray IniDocument::serialize() const
{
    QString out;
    for (const Section &section : m_sections) {
        if (section.hasHeader) {
            out += section.headerText.isEmpty() ? QLatin1Char('[') + section.name + QLatin1Char(']')
                                                : section.headerText;
            out += QLatin1String("\r\n");
        }
        // Each line gets CRLF here, so a file read with bare LF ends, or without a last line end,
        // changes in that respect.
        for (const Line &line : section.lines)
            out += line.text + QLatin1String("\r\n");
    }
    // The choice covers the whole text: one character outside Windows-1252 puts the entire file in
    // UTF-8. It is made anew on each call, so a file not read as UTF-8 goes back to Windows-1252
    // once that character is gone.
    if (m_readAsUtf8 || !text::fitsWindows1252(out))
        return QByteArray(kUtf8Bom) + out.toUtf8();
    return text::toWindows1252(out);
}

bool IniDocument::isUtf8() const
{
    if (m_readAsUtf8)
        return true;
    // Tests the same texts that serialize() writes, so the two must change together.
    for (const Section &section : m_sections) {
        if (!text::fitsWindows1252(section.name) || !text::fitsWindows1252(section.headerText))
            return true;
        for (const Line &line : section.lines)
            if (!text::fitsWindows1252(line.text))
                return true;
    }
    return false;
}

IniDocument::Section *IniDocument::findSection(const QString &name)
{
    const QString wanted = name.trimmed();
    for (Section &section : m_sections)
        if (section.hasHeader && sameName(section.name, wanted))
            return &section;
    return nullptr;
}

const IniDocument::Section *IniDocument::findSection(const QString &name) const
{
    // The search changes nothing, so the cast only spares a second copy of the loop.
    return const_cast<IniDocument *>(this)->findSection(name);
}

int IniDocument::findKey(const Section &section, const QString &key)
{
    // The index is a mutable cache, so even a read through a const document may fill it here. It
    // stores positions in `lines`, which is why it cannot outlive a shift of those lines.
    if (!section.indexValid) {
        section.keyIndex.clear();
        // First occurrence wins: walk backwards so earlier lines overwrite later ones.
        for (int i = int(section.lines.size()) - 1; i >= 0; --i)
            if (!section.lines[i].key.isEmpty())
                section.keyIndex.insert(fold(section.lines[i].key), i);
        section.indexValid = true;
    }
    return section.keyIndex.value(fold(key.trimmed()), -1);
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return std::nullopt;
    const int line = findKey(*s, key);
    if (line < 0)
        return std::nullopt;
    return s->lines[line].value;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString v = oneLine(value);
    Section *s = findSection(section);
    if (!s) {
        // A document not made by parse() may have no sections yet; this gives it the same
        // headerless first section.
        if (m_sections.empty())
            m_sections.push_back(Section{});
        Section added;
        added.name = oneLine(section.trimmed());
        added.hasHeader = true;
        m_sections.push_back(std::move(added));
        // push_back() may move the sections in memory, so the pointer is taken afterwards.
        s = &m_sections.back();
    }
    const QString wanted = oneLine(key.trimmed());
    if (const int existing = findKey(*s, wanted); existing >= 0) {
        Line &line = s->lines[existing];
        line.value = v;
        // Keeps the key's spelling from the file, but spacing and quotes around the old value go,
        // because the raw line is built anew.
        line.text = line.key + QLatin1Char('=') + v;
        return;
    }
    // New keys go after the section's last non-blank line, before blank separators.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && std::prev(pos)->text.trimmed().isEmpty())
        --pos;
    // Both values are taken before insert(), which invalidates `pos`. With the lines "A=1", "B=2"
    // and a blank one, the new key goes to index 2 and the blank line moves to 3.
    const bool appended = pos == s->lines.end();
    const int at = int(pos - s->lines.begin());
    s->lines.insert(pos, Line{wanted + QLatin1Char('=') + v, wanted, v});
    // A key added at the very end shifts no line, so the index just gains one entry; adding many
    // keys in a row then needs no rebuild for each.
    if (appended && s->indexValid)
        s->keyIndex.insert(fold(wanted), at);
    else
        s->indexValid = false;
}

QStringList IniDocument::sections() const
{
    QStringList names;
    for (const Section &section : m_sections) {
        if (!section.hasHeader)
            continue;
        bool seen = false;
        for (const QString &n : names)
            seen = seen || sameName(n, section.name);
        // Later sections of the same name are left out, in keeping with findSection(), which never
        // reaches them.
        if (!seen)
            names << section.name;
    }
    return names;
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList names;
    const Section *s = findSection(section);
    if (!s)
        return names;
    QSet<QString> seen;
    for (const Line &line : s->lines) {
        if (line.key.isEmpty())
            continue;
        const QString folded = fold(line.key);
        // Lists a repeated key once, in its first spelling, which is also the line findKey()
        // picks.
        if (!seen.contains(folded)) {
            seen.insert(folded);
            names << line.key;
        }
    }
    return names;
}

bool IniDocument::hasSection(const QString &section) const { return findSection(section) != nullptr; }

bool IniDocument::eraseSection(const QString &section)
{
    bool removed = false;
    for (auto it = m_sections.begin(); it != m_sections.end();) {
        // Removes every section of that name, not just the first; otherwise a later duplicate,
        // ignored until now, would become the one that counts.
        if (it->hasHeader && sameName(it->name, section.trimmed())) {
            it = m_sections.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

bool IniDocument::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return false;
    const int line = findKey(*s, key);
    if (line < 0)
        return false;
    s->lines.erase(s->lines.begin() + line);
    // The lines after the erased one move up by one, so their stored positions no longer hold.
    s->indexValid = false;
    return true;
}

} // namespace kv::ini
