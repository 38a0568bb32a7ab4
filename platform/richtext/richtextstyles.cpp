/*
 * Keeps named text and paragraph styles and stamps them onto Qt formats. Applying a style merges
 * its properties and also stores its name in the format as a custom property, from which
 * textStyleName and paragraphStyleName read it back. A name found that way can be looked up in a
 * StyleSheet again, ignoring case. hotTipEditorStyles builds a ready-made sheet.
 */
#include "richtextstyles.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QSet>

namespace kv::richtext {

// The first match wins. The pointer refers into the list, so it must not be kept across a change
// such as mergeMissing.
const NamedTextStyle *StyleSheet::textStyle(const QString &name) const
{
    for (const NamedTextStyle &s : textStyles)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const NamedParagraphStyle *StyleSheet::paragraphStyle(const QString &name) const
{
    for (const NamedParagraphStyle &s : paragraphStyles)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

void StyleSheet::mergeMissing(const StyleSheet &other)
{
    // The names present, folded as textStyle() compares them, so that merging
    // a large sheet is one look-up a style.
    QSet<QString> names;
    for (const NamedTextStyle &s : std::as_const(textStyles))
        names.insert(s.name.toCaseFolded());
    for (const NamedTextStyle &s : other.textStyles)
        if (!names.contains(s.name.toCaseFolded())) {
            // Recording the name here makes the first of several equal names in `other` win.
            // Styles already present are never replaced.
            names.insert(s.name.toCaseFolded());
            textStyles.append(s);
        }
    // Text and paragraph styles are separate name spaces: a text style "Heading" must not keep out
    // a paragraph style "Heading".
    names.clear();
    for (const NamedParagraphStyle &s : std::as_const(paragraphStyles))
        names.insert(s.name.toCaseFolded());
    for (const NamedParagraphStyle &s : other.paragraphStyles)
        if (!names.contains(s.name.toCaseFolded())) {
            names.insert(s.name.toCaseFolded());
            paragraphStyles.append(s);
        }
}

void applyTextStyle(QTextCharFormat &format, const NamedTextStyle &style)
{
    // Merging overwrites just the properties the style sets; others in the format stay. The name
    // is written afterwards, so it stands even if the style's own format carries one.
    format.merge(style.format);
    format.setProperty(TextStyleNameProperty, style.name);
}

void applyParagraphStyle(QTextBlockFormat &format, const NamedParagraphStyle &style)
{
    format.merge(style.format);
    format.setProperty(ParagraphStyleNameProperty, style.name);
}

QString textStyleName(const QTextCharFormat &format)
{
    // A format that no style was applied to gives an empty string.
    return format.stringProperty(TextStyleNameProperty);
}

QString paragraphStyleName(const QTextBlockFormat &format)
{
    return format.stringProperty(ParagraphStyleNameProperty);
}

namespace {
NamedTextStyle textStyle(const QString &name, bool bold, bool italic, bool underline, QColor colour,
                         bool link)
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(10);
    // Attributes not asked for are left unset instead of being set to normal, so they take no part
    // in a later merge. An invalid colour likewise sets no foreground.
    if (bold)
        f.setFontWeight(QFont::Bold);
    if (italic)
        f.setFontItalic(true);
    if (underline)
        f.setFontUnderline(true);
    if (colour.isValid())
        f.setForeground(colour);
    // Marks the text as an anchor without giving it a target.
    if (link)
        f.setAnchor(true);
    return {name, f};
}
} // namespace

StyleSheet hotTipEditorStyles()
{
    StyleSheet s;
    s.textStyles = {
        textStyle(QStringLiteral("Normal text"), false, false, false, QColor(), false),
        textStyle(QStringLiteral("Heading"), true, false, false, QColor(0x00, 0x00, 0xff), false),
        textStyle(QStringLiteral("Subheading"), true, false, false, QColor(0x00, 0x00, 0x80), false),
        textStyle(QStringLiteral("Keywords"), false, true, false, QColor(0x80, 0x00, 0x00), false),
        textStyle(QStringLiteral("Jump 1"), false, false, true, QColor(0x00, 0x80, 0x00), true),
        textStyle(QStringLiteral("Jump 2"), false, false, true, QColor(0x00, 0x80, 0x00), true),
    };
    // Left without any property: Qt treats a block with no alignment as left-aligned.
    QTextBlockFormat left;
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    s.paragraphStyles = {{QStringLiteral("Paragraph Style"), left}, {QStringLiteral("Centered"), centred}};
    return s;
}

} // namespace kv::richtext
