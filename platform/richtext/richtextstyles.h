#pragma once

#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace kv::richtext {

// The name of a named text style travels on QTextCharFormat, the name of a
// named paragraph style on QTextBlockFormat, as these user properties. The RTF
// writer turns them into stylesheet entries (\cs and \s) and the reader sets
// them back, so an editor can show "Heading" rather than "bold, blue".
enum StyleProperty : int {
    TextStyleNameProperty = QTextFormat::UserProperty + 0x4b00,
    ParagraphStyleNameProperty = QTextFormat::UserProperty + 0x4b01,
};

// One named text style: its name and the character formatting it stands for.
struct NamedTextStyle {
    QString name;
    QTextCharFormat format;
};

// One named paragraph style: its name and the paragraph formatting it stands for.
struct NamedParagraphStyle {
    QString name;
    QTextBlockFormat format;
};

// The named styles of a document or of an editor. Text styles and paragraph
// styles are separate lists; a name is unique within its list.
struct StyleSheet {
    QList<NamedTextStyle> textStyles;
    QList<NamedParagraphStyle> paragraphStyles;

    const NamedTextStyle *textStyle(const QString &name) const;
    const NamedParagraphStyle *paragraphStyle(const QString &name) const;
    // Adds the styles of `other` whose names are not here yet (the editor's
    // "styles found in loaded RTF are added as needed").
    void mergeMissing(const StyleSheet &other);
};

// Applies a named text style to a character format: its formatting and its name.
void applyTextStyle(QTextCharFormat &format, const NamedTextStyle &style);
// Applies a named paragraph style to a block format: its formatting and its name.
void applyParagraphStyle(QTextBlockFormat &format, const NamedParagraphStyle &style);

QString textStyleName(const QTextCharFormat &format);
QString paragraphStyleName(const QTextBlockFormat &format);

// The styles of the knowledge-base tip editor: text styles "Normal text",
// "Heading", "Subheading", "Keywords", "Jump 1", "Jump 2" and paragraph styles
// "Paragraph Style" and "Centered", in that order (indices are stored by callers).
StyleSheet hotTipEditorStyles();

} // namespace kv::richtext
