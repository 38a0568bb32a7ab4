/*
 * Converts the raw style tables of the reader into named Qt formats. Text styles and paragraph
 * styles go through the same steps: sort by number, skip entries without a name, keep the first of
 * several names that differ only in case, then copy the properties that the entry's mask marks as
 * set.
 */
#include "rtfstylesheet_p.h"

#include <QFont>
#include <QSet>

#include <algorithm>

namespace kv::richtext::detail {

StyleSheet styleSheetFrom(const ReaderTables &tables)
{
    StyleSheet sheet;
    // A QHash has no fixed order; sorting by style number gives the same sheet on each read and
    // decides which of two equal names wins.
    QList<int> charKeys = tables.charStyles.keys();
    std::sort(charKeys.begin(), charKeys.end());
    QList<int> paraKeys = tables.paraStyles.keys();
    std::sort(paraKeys.begin(), paraKeys.end());
    // Names already taken, folded as the sheet compares them: one look-up a
    // style instead of a walk over the sheet so far.
    QSet<QString> textNames;
    QSet<QString> paragraphNames;
    textNames.reserve(charKeys.size());
    paragraphNames.reserve(paraKeys.size());
    sheet.textStyles.reserve(charKeys.size());
    sheet.paragraphStyles.reserve(paraKeys.size());
    for (int key : charKeys) {
        // On a const QHash, operator[] returns a copy, which this reference keeps alive for the
        // loop body.
        const StyleDef &d = tables.charStyles[key];
        if (d.name.isEmpty())
            continue;
        if (const QString folded = d.name.toCaseFolded(); !textNames.contains(folded))
            textNames.insert(folded);
        else
            continue;
        QTextCharFormat f;
        // A style without its own font number looks up the default font, but the name is used only
        // if the mask has CbFont.
        const auto font = tables.fonts.constFind(d.ch.font >= 0 ? d.ch.font : tables.defaultFont);
        if ((d.charMask & CbFont) && font != tables.fonts.constEnd() && !font->name.isEmpty())
            f.setFontFamilies({font->name});
        // Sizes are kept in half points, so 21 gives 10.5 points.
        if (d.charMask & CbSize)
            f.setFontPointSize(d.ch.size / 2.0);
        // A style that sets bold to off adds no property here; the same holds for the other
        // switches below.
        if ((d.charMask & CbBold) && d.ch.bold)
            f.setFontWeight(QFont::Bold);
        if ((d.charMask & CbItalic) && d.ch.italic)
            f.setFontItalic(true);
        if ((d.charMask & CbUnderline) && d.ch.underline != Underline::None)
            f.setFontUnderline(true);
        if ((d.charMask & CbCaps) && d.ch.caps)
            f.setFontCapitalization(d.ch.caps == 1 ? QFont::AllUppercase : QFont::SmallCaps);
        if ((d.charMask & CbStrike) && d.ch.strike)
            f.setFontStrikeOut(true);
        // Index 0 is the automatic colour and sets nothing. The upper bound covers styles that
        // name an entry past the end of the colour table.
        if ((d.charMask & CbFg) && d.ch.fg > 0 && d.ch.fg < tables.colours.size() && tables.colours[d.ch.fg].isValid())
            f.setForeground(tables.colours[d.ch.fg]);
        if ((d.charMask & CbBg) && d.ch.bg > 0 && d.ch.bg < tables.colours.size() && tables.colours[d.ch.bg].isValid())
            f.setBackground(tables.colours[d.ch.bg]);
        sheet.textStyles.append({d.name, f});
    }
    for (int key : paraKeys) {
        const StyleDef &d = tables.paraStyles[key];
        if (d.name.isEmpty())
            continue;
        if (const QString folded = d.name.toCaseFolded(); !paragraphNames.contains(folded))
            paragraphNames.insert(folded);
        else
            continue;
        QTextBlockFormat f;
        if (d.paraMask & PbAlign) {
            // In the order of ParaState::align, and the clamp keeps other values inside the array.
            static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
            f.setAlignment(aligns[std::clamp(d.para.align, 0, 3)]);
        }
        // Twips to pixels at 96 per inch: 1440 / 96 = 15, so 720 twips give 48 pixels. Zero values
        // add no property.
        if ((d.paraMask & PbLi) && d.para.li)
            f.setLeftMargin(d.para.li / 15.0);
        if ((d.paraMask & PbRi) && d.para.ri)
            f.setRightMargin(d.para.ri / 15.0);
        if ((d.paraMask & PbFi) && d.para.fi)
            f.setTextIndent(d.para.fi / 15.0);
        if ((d.paraMask & PbSb) && d.para.sb)
            f.setTopMargin(d.para.sb / 15.0);
        if ((d.paraMask & PbSa) && d.para.sa)
            f.setBottomMargin(d.para.sa / 15.0);
        sheet.paragraphStyles.append({d.name, f});
    }
    return sheet;
}

} // namespace kv::richtext::detail
