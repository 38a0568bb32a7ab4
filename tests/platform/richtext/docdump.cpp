/*
 * Turns a text document into lines of plain text that can be compared with an expected list. Each
 * block gives one line with its table position and paragraph format, followed by an indented line
 * for each run of equally described text. Formats are written as short comma-separated marks in a
 * fixed order, mostly leaving out what has its default value, so equal formatting gives equal
 * text. Differences that have no mark here do not show in the result.
 */
#include "docdump.h"

#include <richtext/richtextstyles.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace kvtest {

namespace {
// Rounding to one decimal hides small differences left by unit conversions: 12.04 becomes "12" and
// 12.06 becomes "12.1".
QString number(double v) { return QString::number(std::round(v * 10) / 10); }

QString charDescription(const QTextCharFormat &f, const QTextDocument &doc)
{
    QStringList p;
    // A run without a family or size of its own is described with the document's defaults, so it
    // reads the same as one that sets those values explicitly.
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    p << (families.isEmpty() ? doc.defaultFont().family() : families.first());
    p << number(f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF()) + QStringLiteral("pt");
    if (f.fontWeight() >= QFont::DemiBold) p << QStringLiteral("b");
    if (f.fontItalic()) p << QStringLiteral("i");
    if (f.underlineStyle() != QTextCharFormat::NoUnderline) p << QStringLiteral("u%1").arg(int(f.underlineStyle()));
    if (f.fontStrikeOut()) p << QStringLiteral("s");
    if (f.fontCapitalization() != QFont::MixedCase) p << QStringLiteral("caps%1").arg(int(f.fontCapitalization()));
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) p << QStringLiteral("super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) p << QStringLiteral("sub");
    // Colours are given only when a brush is set, which keeps an explicit black apart from text
    // that has no colour.
    if (f.foreground().style() != Qt::NoBrush) p << QStringLiteral("fg=") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush) p << QStringLiteral("bg=") + f.background().color().name();
    if (f.isAnchor()) p << QStringLiteral("href=") + f.anchorHref();
    const QString style = kv::richtext::textStyleName(f);
    if (!style.isEmpty()) p << QStringLiteral("cs=") + style;
    if (f.isImageFormat()) {
        const QTextImageFormat img = f.toImageFormat();
        p << QStringLiteral("image %1x%2").arg(number(img.width()), number(img.height()));
    }
    return p.join(QLatin1Char(','));
}

QString blockDescription(const QTextBlock &b, const QTextDocument &doc)
{
    const QTextBlockFormat f = b.blockFormat();
    QStringList p;
    // Left alignment and no alignment both leave no mark, because neither matches the three cases
    // below.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter) p << QStringLiteral("center");
    else if (a & Qt::AlignRight) p << QStringLiteral("right");
    else if (a & Qt::AlignJustify) p << QStringLiteral("justify");
    // Margin and indent level are added up: a margin of 10 and one level at an indent width of 40
    // give left=50, the same as a margin of 50 alone.
    const double left = f.leftMargin() + f.indent() * doc.indentWidth();
    if (left != 0) p << QStringLiteral("left=") + number(left);
    if (f.rightMargin() != 0) p << QStringLiteral("right=") + number(f.rightMargin());
    if (f.textIndent() != 0) p << QStringLiteral("first=") + number(f.textIndent());
    if (f.topMargin() != 0) p << QStringLiteral("before=") + number(f.topMargin());
    if (f.bottomMargin() != 0) p << QStringLiteral("after=") + number(f.bottomMargin());
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        p << QStringLiteral("line%1=%2").arg(f.lineHeightType()).arg(number(f.lineHeight()));
    for (const QTextOption::Tab &t : f.tabPositions())
        p << QStringLiteral("tab%1@%2").arg(int(t.type)).arg(number(t.position));
    // The mark holds the list style, its indent and the item's position. itemNumber counts from
    // zero, hence the added one.
    if (const QTextList *l = b.textList())
        p << QStringLiteral("list%1/%2#%3").arg(int(l->format().style())).arg(l->format().indent()).arg(l->itemNumber(b) + 1);
    const QString style = kv::richtext::paragraphStyleName(f);
    if (!style.isEmpty()) p << QStringLiteral("ps=") + style;
    return p.join(QLatin1Char(','));
}
} // namespace

QStringList dumpDocument(const QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QString where;
        QTextCursor c(b);
        // The cursor at the start of the block finds the table around it, or null outside tables.
        // Rows and columns are counted from zero.
        if (QTextTable *t = c.currentTable()) {
            const QTextTableCell cell = t->cellAt(b.position());
            where = QStringLiteral("[table %1x%2 %3,%4").arg(t->rows()).arg(t->columns()).arg(cell.row()).arg(cell.column());
            if (cell.format().background().style() != Qt::NoBrush)
                where += QStringLiteral(" shaded ") + cell.format().background().color().name();
            where += QStringLiteral("] ");
        }
        lines << QStringLiteral("P ") + where + blockDescription(b, document);
        QString runText;
        QString runFormat;
        // A null runFormat means that no run is open, so calling this at the start of a block or
        // for an empty one adds no line. Passing both texts to one arg call keeps a "%2" inside
        // the document's text from being replaced.
        auto endRun = [&] {
            if (!runFormat.isNull())
                lines << QStringLiteral("  '%1' {%2}").arg(runText, runFormat);
            runText.clear();
            runFormat = QString();
        };
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QString text = f.text();
            text.replace(QChar::LineSeparator, QLatin1String("<br>"));
            text.replace(QChar::ObjectReplacementCharacter, QLatin1String("<obj>"));
            const QString format = charDescription(f.charFormat(), document);
            // Neighbouring fragments with the same description are joined, so a split caused by a
            // property without a mark does not show: 'ab' and 'cd' come out as 'abcd'.
            if (format != runFormat)
                endRun();
            runFormat = format;
            runText += text;
        }
        // The last run has no following change of format to close it and would be lost without
        // this call.
        endRun();
    }
    return lines;
}

} // namespace kvtest
