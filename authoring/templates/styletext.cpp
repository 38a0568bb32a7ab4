/*
 * Converts colours between names, numbers and web notation, writes and reads a style as delimited
 * text, and builds the HTML of new documents. A colour number holds red in its lowest byte, while
 * web text has red first, so colorFromWeb and webColor swap the order. buildStyleText and
 * parseStyleText are counterparts: what one writes, the other takes apart through
 * splitDelimitedText.
 */
#include "styletext.h"

#include <array>

namespace kv::authoring {

namespace {

struct NamedColor {
    const char *identifier;
    const char *css; // RRGGBB
};

// The size must match the entries: too large a number would leave null pointers at the end, which
// the loops below would read.
constexpr std::array<NamedColor, 20> kColors{{
    {"clBlack", "000000"},  {"clMaroon", "800000"}, {"clGreen", "008000"},      {"clOlive", "808000"},
    {"clNavy", "000080"},   {"clPurple", "800080"}, {"clTeal", "008080"},       {"clGray", "808080"},
    {"clSilver", "C0C0C0"}, {"clRed", "FF0000"},    {"clLime", "00FF00"},       {"clYellow", "FFFF00"},
    {"clBlue", "0000FF"},   {"clFuchsia", "FF00FF"}, {"clAqua", "00FFFF"},      {"clWhite", "FFFFFF"},
    {"clMoneyGreen", "C0DCC0"}, {"clSkyBlue", "A6CAF0"}, {"clCream", "FFFBF0"}, {"clMedGray", "A0A0A4"},
}};

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QStringList styleFontSizes()
{
    return {QStringLiteral("8pt"),  QStringLiteral("10pt"), QStringLiteral("12pt"), QStringLiteral("14pt"),
            QStringLiteral("18pt"), QStringLiteral("24pt"), QStringLiteral("36pt")};
}

QStringList namedColorIdentifiers()
{
    QStringList names;
    for (const auto &c : kColors)
        names << QString::fromLatin1(c.identifier);
    return names;
}

// On failure the value is left untouched.
bool colorFromWeb(const QString &text, ColorValue *value)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#')))
        t.remove(0, 1);
    if (t.size() != 6)
        return false;
    bool ok = false;
    const uint rgb = t.toUInt(&ok, 16);
    if (!ok)
        return false;
    // "FF8000" gives r = FF, g = 80, b = 00 and so the number 0x0080FF.
    const uint r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    *value = r | (g << 8) | (b << 16);
    return true;
}

bool colorFromIdentifier(const QString &identifier, ColorValue *value)
{
    for (const auto &c : kColors) {
        if (identifier.compare(QLatin1String(c.identifier), Qt::CaseInsensitive) == 0)
            return colorFromWeb(QString::fromLatin1(c.css), value);
    }
    // The digits are the number itself, with red lowest, and are not swapped: "$0000FF" is red, as
    // "FF0000" is in web notation.
    if (identifier.startsWith(QLatin1Char('$')) && identifier.size() > 1) {
        bool ok = false;
        const uint v = identifier.mid(1).toUInt(&ok, 16);
        if (ok) {
            *value = v;
            return true;
        }
    }
    return false;
}

QString colorToIdentifier(ColorValue value)
{
    for (const auto &c : kColors) {
        ColorValue v = 0;
        if (colorFromWeb(QString::fromLatin1(c.css), &v) && v == value)
            return QString::fromLatin1(c.identifier);
    }
    // Eight digits, filled with zeros: 0x0080FF has no name and becomes "$000080FF", which
    // colorFromIdentifier reads back.
    return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

QString webColor(ColorValue value)
{
    // The lowest byte comes first: 0x0080FF becomes "FF8000".
    return QStringLiteral("%1%2%3")
        .arg(value & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((value >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((value >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString buildStyleText(const TemplateStyle &style)
{
    // The quotes keep a family such as Times New Roman in one item, since blanks separate items.
    // Size and colour are written bare and must hold no blank or comma.
    return QStringLiteral("\"fontfamily=") + style.fontFamily + QStringLiteral("\"") + kCrLf + QStringLiteral("fontsize=")
           + style.fontSize + kCrLf + QStringLiteral("fontcolor=") + style.fontColor + kCrLf;
}

// Items are separated by blanks, by a comma, or by a comma with blanks around it; control
// characters count as blanks. Each pass starts on a character that is not blank and uses up at
// least that one, so the loop ends.
QStringList splitDelimitedText(const QString &text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isBlank = [](QChar c) { return c.unicode() <= ' '; };
    // A text of nothing but separators still reads as one empty item, as a
    // string list given an empty delimited text holds one empty line.
    while (i < n && isBlank(text[i]))
        ++i;
    // Only an empty or blank text stops here. A lone comma goes on to the loop and gives two empty
    // items.
    if (i >= n) {
        items << QString();
        return items;
    }
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // A doubled quote inside quotes stands for one quote character. A quoted item
                    // that is never closed runs to the end of the text.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text glued to the closing quote belongs to the same item.
            while (i < n && !isBlank(text[i]) && text[i] != QLatin1Char(','))
                item += text[i++];
        } else {
            while (i < n && !isBlank(text[i]) && text[i] != QLatin1Char(','))
                item += text[i++];
        }
        items << item;
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            while (i < n && isBlank(text[i]))
                ++i;
            // A comma at the end announces one more item, so "a," gives "a" and an empty one. In
            // "a,,b" the empty item comes from the next pass, which stops at once on the second
            // comma.
            if (i >= n)
                items << QString();
        }
    }
    return items;
}

TemplateStyle parseStyleText(const QString &text)
{
    TemplateStyle style;
    for (const QString &item : splitDelimitedText(text)) {
        // The split is at the first equals sign, so a value may contain more of them. Items
        // without one are skipped, a repeated name takes its last value, and a missing name keeps
        // the default of TemplateStyle.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = item.left(eq);
        const QString value = item.mid(eq + 1);
        if (name.compare(QLatin1String("fontfamily"), Qt::CaseInsensitive) == 0)
            style.fontFamily = value;
        else if (name.compare(QLatin1String("fontsize"), Qt::CaseInsensitive) == 0)
            style.fontSize = value;
        else if (name.compare(QLatin1String("fontcolor"), Qt::CaseInsensitive) == 0)
            style.fontColor = value;
    }
    return style;
}

QString newTemplateDocument(const TemplateStyle &style)
{
    ColorValue value = 0;
    // A colour that is neither a known name nor a "$" number gets the fixed fallback instead of
    // failing.
    const QString color = colorFromIdentifier(style.fontColor, &value) ? webColor(value) : QStringLiteral("000100");
    const QStringList lines{
        QStringLiteral("<html>"),
        QStringLiteral("  <head>"),
        QStringLiteral("  <title></title>"),
        QStringLiteral("  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\" />"),
        QStringLiteral("  <style>"),
        QStringLiteral("  body {"),
        QStringLiteral("  font-family:") + style.fontFamily + QStringLiteral(";"),
        QStringLiteral("  font-size:") + style.fontSize + QStringLiteral(";"),
        QStringLiteral("  color:#") + color + QStringLiteral(";"),
        QStringLiteral("  }"),
        QStringLiteral("  </style>"),
        QStringLiteral("  </head>"),
        QStringLiteral("<body>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    // join() puts line ends only between the lines, so the last one gets its own.
    return lines.join(kCrLf) + kCrLf;
}

// Unlike a new template it has no style block, so it sets no font, size or colour.
QString newSignatureDocument()
{
    return QStringLiteral("<html>\r\n  <head>\r\n  <title></title>\r\n<body>\r\n</body></html>\r\n");
}

} // namespace kv::authoring
