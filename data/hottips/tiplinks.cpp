/*
 * Decides from a link's scheme whether it may stay in a page, and rewrites HTML accordingly. Each
 * judgement passes through linkAsBrowserReadsIt, which decodes references and then drops blanks
 * and control characters; linkScheme reads the scheme from that cleaned text. The cleaned text
 * serves for judging alone: withSafeTipLinks copies accepted attributes as they were written and
 * puts "#" in place of refused ones. Decoding has to come before the dropping, since a reference
 * can itself spell a tab.
 */
#include "tiplinks.h"

#include <QRegularExpression>
#include <QSet>

namespace kv::hottips {

namespace {

// The named references a browser could use to spell a scheme or hide a
// separator; any other named reference left in the scheme makes it unknown.
QString namedReference(const QString &name)
{
    // Names are matched with regard to case, and an unknown one gives an empty string, which
    // decodeReferences takes as the sign to leave the text alone.
    static const QHash<QString, QString> known = {
        {QStringLiteral("colon"), QStringLiteral(":")},   {QStringLiteral("Tab"), QStringLiteral("\t")},
        {QStringLiteral("NewLine"), QStringLiteral("\n")}, {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},      {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},   {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QString(QChar(0xa0))},   {QStringLiteral("sol"), QStringLiteral("/")},
        {QStringLiteral("num"), QStringLiteral("#")},     {QStringLiteral("quest"), QStringLiteral("?")},
    };
    return known.value(name);
}

QString decodeReferences(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    static const QRegularExpression reference(QStringLiteral("&(#[xX]([0-9A-Fa-f]+)|#([0-9]+)|([A-Za-z][A-Za-z0-9]*));?"));
    QString out;
    qsizetype last = 0;
    // One pass only, as in a browser: "&amp;#58;" becomes "&#58;" and is not decoded again to a
    // colon.
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        bool ok = false;
        uint code = 0;
        if (m.capturedLength(2) > 0)
            code = m.capturedView(2).left(8).toUInt(&ok, 16);
        else if (m.capturedLength(3) > 0)
            code = m.capturedView(3).left(10).toUInt(&ok, 10);
        if (ok) {
            // Zero and numbers past the last Unicode code point become the replacement character
            // U+FFFD.
            out += code > 0 && code <= 0x10ffff ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1)
                                                : QString(QChar(0xfffd));
            continue;
        }
        const QString named = namedReference(m.captured(4));
        // An unknown name stays as written: its "&" then spoils any scheme.
        out += named.isEmpty() ? m.captured(0) : named;
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

QString linkAsBrowserReadsIt(const QString &link)
{
    const QString decoded = decodeReferences(link);
    QString out;
    out.reserve(decoded.size());
    for (QChar c : decoded) {
        const auto category = c.category();
        if (c.isSpace() || category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            continue;
        out += c;
    }
    return out;
}

QString linkScheme(const QString &link)
{
    const QString clean = linkAsBrowserReadsIt(link);
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean[i];
        if (c == u':')
            return clean.left(i).toLower();
        if (c == u'/' || c == u'?' || c == u'#')
            return QString();
    }
    return QString();
}

bool isAllowedWebLink(const QString &link)
{
    static const QSet<QString> allowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                          QStringLiteral("ftps"), QStringLiteral("mailto"), QStringLiteral("news")};
    return allowed.contains(linkScheme(link));
}

bool isSafeTipLink(const QString &link)
{
    const QString clean = linkAsBrowserReadsIt(link);
    // A reference the decoder does not know, before any separator, could
    // spell a colon: such a link is not judged relative.
    for (QChar c : clean) {
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        // For example "java&foo;script:x" keeps its unknown name, so its scheme is not on the list
        // and it is refused, whereas "page.htm?a=1&b=2" has already left the loop at the question
        // mark.
        if (c == u'&')
            return isAllowedWebLink(link);
    }
    return linkScheme(link).isEmpty() || isAllowedWebLink(link);
}

QString withSafeTipLinks(const QString &html)
{
    // The first capture holds the name with its equals sign, the second the value: in double
    // quotes, in single quotes, or bare up to a blank or ">".
    static const QRegularExpression attribute(
        QStringLiteral("(\\b(?:href|src|action|formaction|background|xlink:href)\\s*=\\s*)(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = attribute.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        if (value.startsWith(u'"') || value.startsWith(u'\''))
            value = value.mid(1, value.size() - 2);
        out += QStringView(html).mid(last, m.capturedStart() - last);
        // Only the value is exchanged: href='javascript:x' becomes href="#", with the name and
        // equals sign from the first capture.
        out += isSafeTipLink(value) ? m.captured(0) : m.captured(1) + QStringLiteral("\"#\"");
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}

} // namespace kv::hottips
