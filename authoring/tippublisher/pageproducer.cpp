/*
 * Fills templates and formats and turns raw text into forms fit for HTML, script or file names.
 * fillTemplate and formatString insert values unchanged, so callers must first pass them through
 * htmlEscape or scriptString, whichever suits the destination. The two file name functions share
 * cleanName and fall back to a fixed name when nothing is left.
 */
#include "pageproducer.h"

#include <QRegularExpression>

namespace kv::tippublisher {

QString fillTemplate(const QString &text, const QHash<QString, QString> &values)
{
    static const QRegularExpression tag(QStringLiteral("<#([A-Za-z0-9_]+)[^>]*>"));
    QString out;
    out.reserve(text.size() + 1024);
    qsizetype last = 0;
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // The tag's name is looked up in upper case, so the keys of `values` must be in upper case
        // to be found.
        const QString name = m.captured(1).toUpper();
        out += values.value(name);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// "%s%% of %s" with "5" and "9" gives "5% of 9". A "%" before any other character, or at the end,
// is copied as it stands.
QString formatString(const QString &format, const QStringList &arguments)
{
    QString out;
    out.reserve(format.size() + 64);
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            if (format[i + 1] == QLatin1Char('s')) {
                out += arguments.value(next++);
                ++i;
                continue;
            }
            if (format[i + 1] == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

QString htmlEscape(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped leaves the single quote alone, which would end an attribute written in single
    // quotes.
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

QString scriptString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '<': out += QLatin1String("\\u003C"); break;
        case '>': out += QLatin1String("\\u003E"); break;
        case '&': out += QLatin1String("\\u0026"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {
// Replaces one character by one, so the length stays. With keepDots, dots, blanks and non-ASCII
// characters survive too, except non-ASCII spaces, which become "_".
QString cleanName(const QString &name, bool keepDots)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
                           || u == '_' || (keepDots && (u == '.' || u == ' ' || u > 0x7F));
        out += plain && !c.isSpace() ? c : (u == ' ' && keepDots ? c : QLatin1Char('_'));
    }
    return out;
}
} // namespace

QString tipFileName(const QString &tipId)
{
    const QString name = cleanName(tipId, false);
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString attachmentFileName(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString base = p.section(QLatin1Char('/'), -1);
    // Trimming comes first, since a leading blank would hide a dot from the loop below.
    // ".htaccess" becomes "htaccess", and ".." or a path ending in a separator ends up as
    // "attachment".
    base = cleanName(base, true).trimmed();
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    return base.isEmpty() ? QStringLiteral("attachment") : base;
}

} // namespace kv::tippublisher
