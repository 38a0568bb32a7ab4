/*
 * Turns the text of a grid's column layout into lines of string tokens and back, and works out
 * what the tokens mean for a header. The text is split into lines, each parsed into a
 * TGridLayoutLine whose methods convert a token only when asked, so one that is not a number still
 * goes back into the text as it came. rewriteLayout() brings the lines up to date with the header,
 * and joinLayoutLines() makes them one text again.
 */
#include "gridlayout.h"

#include <foundation/parsertools.h>

#include <map>

namespace kv::grid {

namespace {
// Writes *out only on success, so a caller's default survives a bad number; out may be null.
bool toInt(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && out)
        *out = v;
    return ok;
}
} // namespace

QString TGridLayoutLine::menuCaption() const
{
    const qsizetype bang = caption.indexOf(QLatin1Char('!'));
    return bang < 0 ? caption : caption.left(bang);
}

QString TGridLayoutLine::headerText() const
{
    return fixedHeader() ? QString() : caption;
}

bool TGridLayoutLine::fixedHeader() const
{
    return caption.contains(QLatin1Char('!'));
}

int TGridLayoutLine::headerImage() const
{
    const qsizetype bang = caption.indexOf(QLatin1Char('!'));
    if (bang < 0)
        return -2;
    const QString rest = caption.mid(bang + 1);
    if (!rest.startsWith(QLatin1String("IMG"), Qt::CaseInsensitive))
        return -2;
    // "Text!IMG12" leaves rest as "IMG12" and gives 12; "Text!IMGx" gives -1, and "Text!other" has
    // already left with -2.
    int n = -1;
    if (!toInt(rest.mid(3), &n))
        n = -1;
    return n;
}

int TGridLayoutLine::pixelWidth() const
{
    if (fixedHeader())
        return 25;
    int w = 25;
    if (!toInt(width, &w))
        w = 25;
    return w;
}

QString TGridLayoutLine::renderKind() const
{
    const qsizetype open = render.indexOf(QLatin1Char('['));
    return (open < 0 ? render : render.left(open)).trimmed().toLower();
}

QStringList TGridLayoutLine::renderArgs() const
{
    const qsizetype open = render.indexOf(QLatin1Char('['));
    if (open < 0)
        return {};
    qsizetype close = render.indexOf(QLatin1Char(']'), open);
    // Without a closing bracket the arguments run to the end of the token: "x[a,b" gives a and b,
    // just as "x[a,b]" does.
    if (close < 0)
        close = render.size();
    return render.mid(open + 1, close - open - 1).split(QLatin1Char(','));
}

bool TGridLayoutLine::positionValue(int *out) const
{
    if (position.isEmpty())
        return false;
    return toInt(position, out);
}

QString TGridLayoutLine::toText() const
{
    // All four semicolons are written even for empty tokens, so a line read as plain "ID" comes
    // back as "ID=;;;;".
    return field + QLatin1Char('=') + caption + QLatin1Char(';') + width + QLatin1Char(';') + render
        + QLatin1Char(';') + visible + QLatin1Char(';') + position;
}

TGridLayoutLine parseLayoutLine(const QString &line)
{
    TGridLayoutLine out;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        out.field = line;
        return out;
    }
    out.field = line.left(eq);
    QString rest = line.mid(eq + 1);
    const qsizetype eq2 = rest.indexOf(QLatin1Char('='));
    if (eq2 >= 0)
        rest.truncate(eq2);
    const QString semi = QStringLiteral(";");
    out.caption = kv::GetToken(rest, semi, 1);
    out.width = kv::GetToken(rest, semi, 2);
    out.render = kv::GetToken(rest, semi, 3);
    out.visible = kv::GetToken(rest, semi, 4);
    out.position = kv::GetToken(rest, semi, 5);
    return out;
}

QStringList splitLayoutText(const QString &text)
{
    QString t = text;
    // CR LF must go first: replacing CR alone before it would turn each CR LF into two breaks and
    // add empty lines.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A final line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<TGridLayoutLine> parseLayoutText(const QString &text)
{
    std::vector<TGridLayoutLine> out;
    for (const QString &line : splitLayoutText(text))
        out.push_back(parseLayoutLine(line));
    return out;
}

QString tabbedLayoutToText(const QString &tabbed)
{
    QString t = tabbed;
    t.replace(QLatin1Char('\t'), QLatin1String("\r\n"));
    return t;
}

QString joinLayoutLines(const std::vector<TGridLayoutLine> &lines)
{
    QString out;
    for (const TGridLayoutLine &line : lines) {
        out += line.toText();
        out += QLatin1String("\r\n");
    }
    return out;
}

void rewriteLayout(std::vector<TGridLayoutLine> &lines, const std::vector<TGridHeaderState> &columns)
{
    for (TGridLayoutLine &line : lines)
        line.visible = QStringLiteral("0");
    for (const TGridHeaderState &c : columns) {
        // The sign is tested before the cast, since a negative tag would become a huge index.
        // Columns that belong to no line are passed over.
        if (c.tag < 0 || size_t(c.tag) >= lines.size())
            continue;
        TGridLayoutLine &line = lines[size_t(c.tag)];
        line.width = QString::number(c.width);
        line.visible = QStringLiteral("1");
        line.position = QString::number(c.position);
    }
}

std::vector<int> appliedColumnOrder(const std::vector<TGridLayoutLine> &lines)
{
    std::map<QString, int> byKey; // QString's operator< is the text order
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].isVisible())
            continue;
        int pos = 9999;
        if (!lines[i].positionValue(&pos))
            pos = 9999;
        // Padding makes text order follow number order from 0 to 9999: 2 and 10 become "0002" and
        // "0010". Negative keys come first, but by size without sign, so -1 ("-0001") precedes -5
        // ("-0005").
        const QString key = pos < 0 ? QStringLiteral("-") + QString::number(-pos).rightJustified(4, QLatin1Char('0'))
                                    : QString::number(pos).rightJustified(4, QLatin1Char('0'));
        byKey[key] = int(i);
    }
    std::vector<int> out;
    for (const auto &[key, index] : byKey)
        out.push_back(index);
    return out;
}

} // namespace kv::grid
