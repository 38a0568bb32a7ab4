#pragma once
// The default style of new templates and signatures as it is kept in a
// GlobalSettings row (TempStyle, SigStyle), the named colours it may use, and
// the HTML texts a new template or signature starts from.
#include <QString>
#include <QStringList>

namespace kv::authoring {

// A colour as the style text keeps it: a 32-bit value 00BBGGRR.
using ColorValue = quint32;

// The three values of a style. Empty members are absent from the stored text.
struct TemplateStyle {
    QString fontFamily;
    QString fontSize;  // "8pt" ... "36pt"
    QString fontColor; // a colour identifier ("clNavy") or "$" and eight hex digits
};

// The font sizes a style may name, in list order.
QStringList styleFontSizes();

// The identifiers of the named colours, in list order.
QStringList namedColorIdentifiers();
// The value of an identifier ("clNavy", any case); false when it names no colour.
bool colorFromIdentifier(const QString &identifier, ColorValue *value);
// The identifier of a value, or "$" with eight upper-case hex digits when it has none.
QString colorToIdentifier(ColorValue value);
// RRGGBB (upper-case hex) of a value: the lowest byte is red.
QString webColor(ColorValue value);
// A value from RRGGBB text (with or without '#'); false when it is not six hex digits.
bool colorFromWeb(const QString &text, ColorValue *value);

// The stored text: three lines each ended by CR LF, the first quoted.
QString buildStyleText(const TemplateStyle &style);
// Splits a delimited list as the style row is read: items separated by commas
// and, outside double quotes, by blanks and line breaks; quotes removed ("" in
// a quoted item is one quote).
QStringList splitDelimitedText(const QString &text);
// The style held by a stored text; a missing row reads as an empty style.
TemplateStyle parseStyleText(const QString &text);

// The document a new template is stored with (fifteen lines ended by CR LF).
// A style without a colour (or with one that names no colour) gives 000100.
QString newTemplateDocument(const TemplateStyle &style);
// The document a new signature is stored with.
QString newSignatureDocument();

} // namespace kv::authoring
