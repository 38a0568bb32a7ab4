/*
 * Turns RTF text into paragraphs, table cells, links and pictures in a QTextDocument. A loop takes
 * tokens one at a time and acts on the state of the innermost open group, which an opening brace
 * copies and a closing brace drops, so formatting ends with its group. That state also names a
 * destination, which decides whether text becomes document content, a table entry, picture data or
 * nothing. Raw bytes are gathered and decoded before the state can change. Fonts, colours and
 * styles land in shared tables, and a style or field instruction must have been read before the
 * words that use it.
 */
#include "rtfparser_p.h"

#include "rtfcodepage.h"
#include "rtfdocumentbuilder_p.h"
#include "rtffields_p.h"
#include "rtfkeywords_p.h"
#include "rtfstylesheet_p.h"
#include "rtftokenizer.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <new>
#include <string>

namespace kv::richtext::detail {

namespace {

constexpr int MaxTwips = 31680; // 22 inches, the widest page RTF writers produce
constexpr int MaxUcSkip = 16;
constexpr int MaxSkipOnUnicode = MaxUcSkip;

// Where text of a group goes. A group inherits the value from its parent, so nested groups inside
// a picture or font table stay in it. Text is dropped in StyleSheet, ListTable, List, ListLevel,
// ListOverrideTable, ListOverride and PnDef, which are steered by control words alone.
enum class Dest : uint8_t {
    Normal, FontTable, ColorTable, StyleSheet, StyleEntry, Pict, FieldInst, ListTable, List,
    ListLevel, LevelText, ListOverrideTable, ListOverride, PnDef,
};

// State that braces save and restore. It is copied whole on '{', so a new member is inherited by
// nested groups unless groupStart resets it.
struct GroupState {
    Dest dest = Dest::Normal;
    CharState ch;
    ParaState para;
    // The masks record which properties were named explicitly. They are read when a style entry
    // closes, so that the style later overrides just those properties and leaves the others of the
    // text alone.
    uint32_t charMask = 0;
    uint32_t paraMask = 0;
    int uc = 1;
    // Index into m_fieldInstructions, or -1 outside a field. The instruction group and the result
    // group both inherit it from the \field group, which is how the result finds its instruction.
    int field = -1;
    // \upr holds two versions of its text: an ANSI group for old readers
    // and a {\*\ud ...} group with Unicode. Only the second is read.
    bool isUpr = false;
    // While this is set, deliver drops the text. Groups nested in the ANSI version inherit it, so
    // they are dropped too.
    bool uprAnsi = false;
};

struct PictureData {
    enum Kind { None, Png, Jpeg, Other } kind = None;
    QByteArray data;
    int w = 0, h = 0, goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    // First hex digit of a byte whose second digit has not arrived yet, or -1. It lives here
    // because a pair may be split between two tokens.
    int highNibble = -1;
};

int clampTwips(int v) { return std::clamp(v, -MaxTwips, MaxTwips); }

// Reads one RTF text into a DocumentBuilder. Exceptions (only bad_alloc) are
// caught by readRtf.
class Reader {
public:
    Reader(QTextDocument &document, const RtfReadOptions &options)
        : m_document(document), m_options(options), m_builder(document, m_tables)
    {
        m_tables.colours.append(QColor());
    }

    RtfReadInfo run(QByteArrayView data);

private:
    // Needs a non-empty stack. The root state is never popped: groupEnd stops at size 1 and
    // skipDestination refuses to act there, so this also works after the main loop. The reference
    // is valid until the next push or pop.
    GroupState &top() { return m_stack.back(); }
    int codePageOf(const GroupState &s) const;

    void groupStart();
    void groupEnd();
    void word(const RtfToken &t);
    bool destinationWord(Kw kw, int p);
    void formattingWord(Kw kw, const RtfToken &t);
    void symbol(char c);
    void text(std::string_view bytes);
    void hexByte(int value);
    void binary(std::string_view bytes);

    void appendBytes(const char *bytes, size_t size, int codePage);
    void flushBytes();
    void deliver(const QString &s);
    void deliver(QChar c) { deliver(QString(c)); }
    void endParagraph();
    void startDestination(Dest d) { top().dest = d; }
    bool skipDestination();
    void finishPicture();
    void finishFont();
    void startField();
    void fieldResult();
    void applyStyle(const StyleDef &style, bool paragraph);

    QTextDocument &m_document;
    const RtfReadOptions &m_options;
    // Must stay declared before m_builder, because members are constructed in declaration order
    // and the builder's constructor is handed this object.
    ReaderTables m_tables;
    DocumentBuilder m_builder;
    std::vector<GroupState> m_stack;
    int m_ignoredDepth = 0; // nesting inside a skipped group or beyond maxGroupDepth
    bool m_starred = false;
    bool m_groupJustOpened = false;
    bool m_rootClosed = false;
    int m_skip = 0; // fallback characters still to skip after \u
    int m_codePage = DefaultCodePage;

    std::string m_bytes;
    int m_bytesCodePage = DefaultCodePage;

    Paragraph m_paragraph;
    QList<int> m_cellx;
    QList<int> m_cellShading; // colour index per \cellx, 0 = none
    int m_pendingShading = 0;

    // Number of the font being defined in the font table. The font of body text is in
    // GroupState::ch instead.
    int m_currentFont = 0;
    QString m_fontName;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourSeen = false;
    // Size of m_stack at which the open style entry's own group is on top, or 0 when none is open.
    // It tells the end of the entry from the end of a group nested in it; m_pictDepth does the
    // same for pictures.
    size_t m_styleEntryDepth = 0;
    StyleDef m_style;
    int m_styleNumber = 0;
    bool m_styleIsOther = false;
    std::vector<QString> m_fieldInstructions;
    size_t m_pictDepth = 0;
    PictureData m_pict;
    int m_pictureCount = 0;
    int m_pnTarget = -1;
};

// Picks the code page for raw bytes. Inside the font table the font being defined counts, so that
// a name is decoded with that font's own charset; elsewhere it is the text's font, or the default
// font if none was set. A font without a known code page falls back to the document's.
int Reader::codePageOf(const GroupState &s) const
{
    const int font = s.dest == Dest::FontTable ? m_currentFont : (s.ch.font >= 0 ? s.ch.font : m_tables.defaultFont);
    const auto it = m_tables.fonts.constFind(font);
    if (it != m_tables.fonts.constEnd() && it->codePage > 0)
        return it->codePage;
    return m_codePage;
}

RtfReadInfo Reader::run(QByteArrayView data)
{
    m_stack.reserve(64);
    m_stack.push_back(GroupState{});
    RtfTokenizer tokenizer(data);
    // The opening brace of the document is its root group; it is the state
    // pushed above, so the tokenizer's first GroupStart is consumed here.
    RtfToken t = tokenizer.next();
    while (!m_rootClosed) {
        t = tokenizer.next();
        if (t.type == RtfToken::End)
            break;
        // Neighbouring Text and Hex tokens are gathered so that a multi-byte character, such as
        // \'82\'a0 in code page 932, is decoded as one. Other tokens may change the font,
        // destination or group, so the gathered bytes must be delivered first, under the state
        // they were read in.
        if (t.type != RtfToken::Text && t.type != RtfToken::Hex)
            flushBytes();
        // A skipped group has no entry on m_stack, so its closing brace must be used up here and
        // not reach groupEnd. For {\info{\author X}} the depth goes 1 at \info, 2 at the inner
        // brace, then 1, then 0, and reading goes on in the parent group.
        if (m_ignoredDepth > 0) {
            if (t.type == RtfToken::GroupStart)
                ++m_ignoredDepth;
            else if (t.type == RtfToken::GroupEnd)
                --m_ignoredDepth;
            continue;
        }
        switch (t.type) {
        case RtfToken::GroupStart: groupStart(); break;
        case RtfToken::GroupEnd: groupEnd(); break;
        case RtfToken::Word: word(t); break;
        case RtfToken::Symbol: symbol(t.symbol); break;
        case RtfToken::Text: text(t.word); break;
        case RtfToken::Hex: hexByte(t.param); break;
        case RtfToken::Binary: binary(t.word); break;
        case RtfToken::End: break;
        }
    }
    // Input that stops without a closing brace leaves the loop before the flush there, so its last
    // text is still waiting.
    flushBytes();
    // Text after the last \par becomes a final paragraph. When nothing is waiting none is made, so
    // a document ending in \par gets no extra empty one.
    if (!m_paragraph.pieces.empty()) {
        m_paragraph.para = top().para;
        if (top().para.inTable)
            m_builder.cellParagraph(std::move(m_paragraph));
        else
            m_builder.paragraph(std::move(m_paragraph));
    }
    m_builder.finish();
    RtfReadInfo info;
    info.styles = styleSheetFrom(m_tables);
    info.codePage = m_codePage;
    return info;
}

void Reader::groupStart()
{
    m_skip = 0;
    m_starred = false;
    // The root counts as one level, so a limit of 3 allows two groups inside it. Deeper groups are
    // skipped with their content rather than merged into the parent, and since nothing is pushed,
    // the depth count alone must find their end.
    if (int(m_stack.size()) >= m_options.maxGroupDepth) {
        m_ignoredDepth = 1;
        return;
    }
    GroupState next = top();
    if (next.isUpr) {
        next.isUpr = false;
        next.uprAnsi = true; // until the group turns out to be \*\ud
    }
    // A group directly inside the style sheet is one style. It starts from defaults and empty
    // masks, so that nothing set before the style sheet seeps into the style. The number starts at
    // 0, which an entry without \s or \cs keeps.
    if (next.dest == Dest::StyleSheet) {
        next.dest = Dest::StyleEntry;
        next.ch = CharState{};
        next.para = ParaState{};
        next.charMask = next.paraMask = 0;
        m_style = StyleDef{};
        m_styleNumber = 0;
        m_styleIsOther = false;
        // The size the stack will have after the push below. With the style sheet at size 2, the
        // entry is at 3, and a group nested in the entry, at 4, will not close the style.
        m_styleEntryDepth = m_stack.size() + 1;
    }
    m_stack.push_back(std::move(next));
    m_groupJustOpened = true;
}

void Reader::groupEnd()
{
    m_skip = 0;
    m_starred = false;
    m_groupJustOpened = false;
    // The root's closing brace ends the reading; run takes no further token. The state is kept
    // because run still needs it for the last paragraph.
    if (m_stack.size() <= 1) {
        m_rootClosed = true;
        return;
    }
    const GroupState &closing = top();
    switch (closing.dest) {
    case Dest::StyleEntry:
        // Formatting set in a group nested inside the entry is gone by now, so the style takes
        // what the entry's own group holds.
        if (m_stack.size() == m_styleEntryDepth) {
            m_style.ch = closing.ch;
            m_style.charMask = closing.charMask;
            m_style.para = closing.para;
            m_style.paraMask = closing.paraMask;
            // The name ends at the first semicolon: "heading 1;" is stored as "heading 1".
            m_style.name = m_style.name.section(QLatin1Char(';'), 0, 0).trimmed();
            // Entries marked \ds or \ts are read like others but not stored, as they would
            // otherwise take a number in the paragraph style table.
            if (!m_styleIsOther) {
                auto &table = m_style.isChar ? m_tables.charStyles : m_tables.paraStyles;
                table.insert(m_styleNumber, m_style);
            }
            m_styleEntryDepth = 0;
        }
        break;
    case Dest::FontTable:
        finishFont();
        break;
    case Dest::Pict:
        // Nested groups inherit the Pict destination, so the destination alone does not show that
        // the picture is complete.
        if (m_stack.size() == m_pictDepth)
            finishPicture();
        break;
    default:
        break;
    }
    // Popping comes last: the closing state is used through a reference above, and finishPicture
    // expects the picture's group on top with its parent just below.
    m_stack.pop_back();
}

// Drops the current group with everything up to its closing brace, and returns whether it did. The
// state is popped at once, so after a success references to the old top are dangling and callers
// must return without using them.
bool Reader::skipDestination()
{
    // Only a destination word that opens its group may drop the group;
    // anywhere else the word is ignored.
    if (!m_groupJustOpened || m_stack.size() <= 1)
        return false;
    m_stack.pop_back();
    m_ignoredDepth = 1;
    return true;
}

// Copies the properties the style names onto the current state; the others keep their values. Link
// and hidden are not part of a style and stay as they are. A paragraph style brings its character
// formatting too, while a character style leaves the paragraph alone. Tabs are replaced as a list,
// not merged.
void Reader::applyStyle(const StyleDef &style, bool paragraph)
{
    GroupState &s = top();
    const CharState &c = style.ch;
    const uint32_t m = style.charMask;
    if (m & CbFont) s.ch.font = c.font;
    if (m & CbSize) s.ch.size = c.size;
    if (m & CbBold) s.ch.bold = c.bold;
    if (m & CbItalic) s.ch.italic = c.italic;
    if (m & CbUnderline) s.ch.underline = c.underline;
    if (m & CbStrike) s.ch.strike = c.strike;
    if (m & CbVAlign) s.ch.valign = c.valign;
    if (m & CbFg) s.ch.fg = c.fg;
    if (m & CbBg) s.ch.bg = c.bg;
    if (m & CbCaps) s.ch.caps = c.caps;
    if (!paragraph)
        return;
    const ParaState &p = style.para;
    const uint32_t pm = style.paraMask;
    if (pm & PbAlign) s.para.align = p.align;
    if (pm & PbLi) s.para.li = p.li;
    if (pm & PbRi) s.para.ri = p.ri;
    if (pm & PbFi) s.para.fi = p.fi;
    if (pm & PbSb) s.para.sb = p.sb;
    if (pm & PbSa) s.para.sa = p.sa;
    if (pm & PbTabs) s.para.tabs = p.tabs;
    // One mask bit covers both spacing values, since \sl cannot be interpreted without \slmult.
    if (pm & PbSl) {
        s.para.sl = p.sl;
        s.para.slMult = p.slMult;
    }
}

// Handles a control word in stages: fallback skipping, starred words, document-wide and character
// words, then words that open a destination. What remains goes to destinationWord, and to
// formattingWord if the destination has no use for it.
void Reader::word(const RtfToken &t)
{
    const bool starred = m_starred;
    m_starred = false;
    const bool justOpened = m_groupJustOpened;
    m_groupJustOpened = false;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    const Kw kw = lookupKeyword(t.word);
    const int p = t.param;
    GroupState &s = top();

    // \* marks a destination that a reader may drop if it does not know it. The words listed here
    // are understood and go on as if unstarred; any other one takes its group with it.
    if (starred) {
        switch (kw) {
        case Kw::Ud:
        case Kw::Cs: case Kw::Pn: case Kw::ShpPict: case Kw::ListTable: case Kw::ListOverrideTable:
        case Kw::FldInst: case Kw::Ds: case Kw::Ts: case Kw::Pict:
            break;
        default:
            m_groupJustOpened = justOpened;
            skipDestination();
            return;
        }
    }

    switch (kw) {
    // An unknown word without a star is ignored, but the text of its group is still read.
    case Kw::Unknown:
    case Kw::Rtf:
        return;
    case Kw::Ansi: m_codePage = 1252; return;
    case Kw::Mac: m_codePage = 10000; return;
    case Kw::Pc: m_codePage = 437; return;
    case Kw::Pca: m_codePage = 850; return;
    case Kw::AnsiCpg:
        if (t.hasParam && p > 0 && p < 100000)
            m_codePage = p;
        return;
    case Kw::Deff: m_tables.defaultFont = p; return;
    // Kept in the group state, so the old count returns when the group closes.
    case Kw::Uc: s.uc = std::clamp(p, 0, MaxUcSkip); return;
    case Kw::U: {
        if (!t.hasParam)
            return; // not a \uN at all
        // N is a signed 16-bit value; anything outside is a broken writer.
        const bool valid = p >= -32768 && p <= 65535;
        deliver(QChar(valid ? char16_t(p < 0 ? p + 65536 : p) : char16_t(0xFFFD)));
        m_skip = std::min(s.uc, MaxSkipOnUnicode);
        return;
    }
    case Kw::SkipDestination:
    case Kw::Info:
    case Kw::ListText:
    case Kw::PnText:
    case Kw::NonShpPict:
        // skipDestination reads this flag, which was cleared at the start of the method, so it has
        // to be put back first.
        m_groupJustOpened = justOpened;
        skipDestination();
        return;
    default:
        break;
    }

    // A destination word changes where text goes only when it opens its
    // group; a stray one in the body would otherwise swallow the rest.
    const bool opensGroup = justOpened && m_stack.size() > 1;
    switch (kw) {
    case Kw::FontTbl:
    case Kw::ColorTbl:
    case Kw::StyleSheet:
    case Kw::ListTable:
    case Kw::ListOverrideTable:
    case Kw::FldInst:
    case Kw::Pict:
    case Kw::Pn:
    case Kw::List:
    case Kw::ListLevel:
    case Kw::LevelText:
    case Kw::ListOverride:
        if (!opensGroup)
            return;
        break;
    default:
        break;
    }

    switch (kw) {
    case Kw::FontTbl: startDestination(Dest::FontTable); return;
    case Kw::ColorTbl:
        startDestination(Dest::ColorTable);
        // The constructor put one invalid colour at index 0 for files without a table. It must go,
        // or every index of the real table would be off by one.
        m_tables.colours.clear();
        m_colourSeen = false;
        m_red = m_green = m_blue = 0;
        return;
    case Kw::StyleSheet: startDestination(Dest::StyleSheet); return;
    case Kw::ListTable: startDestination(Dest::ListTable); return;
    case Kw::ListOverrideTable: startDestination(Dest::ListOverrideTable); return;
    case Kw::ShpPict: return;
    case Kw::Upr: s.isUpr = true; return;
    case Kw::Ud: s.uprAnsi = false; return;
    case Kw::Field: startField(); return;
    case Kw::FldInst:
        // An instruction outside a field has no slot to be stored in, so the group is skipped
        // instead of showing up as text.
        if (s.field >= 0)
            startDestination(Dest::FieldInst);
        else {
            m_groupJustOpened = justOpened;
            skipDestination();
        }
        return;
    case Kw::FldRslt: fieldResult(); return;
    case Kw::Pict:
        startDestination(Dest::Pict);
        m_pict = PictureData{};
        m_pictDepth = m_stack.size();
        return;
    default:
        break;
    }

    if (destinationWord(kw, p))
        return;
    formattingWord(kw, t);
}

// Words inside the header tables, pictures and list definitions. Returns
// false for words that format text (also those describing a style).
bool Reader::destinationWord(Kw kw, int p)
{
    GroupState &s = top();
    switch (s.dest) {
    case Dest::FontTable:
        if (kw == Kw::F) {
            // Stores a name still waiting under the previous number, before the number changes.
            finishFont();
            m_currentFont = p;
            // Creates the entry, so the number is known even if no name or charset follows.
            m_tables.fonts[p];
        } else if (kw == Kw::FCharset) {
            m_tables.fonts[m_currentFont].codePage = codePageForCharset(p);
        } else if (kw == Kw::Cpg && p > 0 && p < 100000) {
            m_tables.fonts[m_currentFont].codePage = p;
        }
        return true;
    case Dest::ColorTable:
        if (kw == Kw::Red || kw == Kw::Green || kw == Kw::Blue) {
            const int v = std::clamp(p, 0, 255);
            (kw == Kw::Red ? m_red : kw == Kw::Green ? m_green : m_blue) = v;
            // Tells an explicit black, \red0\green0\blue0, from an empty entry, which means the
            // automatic colour.
            m_colourSeen = true;
        }
        return true;
    case Dest::StyleEntry:
        // Inside a style entry these words give the style its number. In the body the same words
        // apply a style, which formattingWord does.
        if (kw == Kw::S) {
            m_styleNumber = p;
            m_style.isChar = false;
            return true;
        }
        if (kw == Kw::Cs) {
            m_styleNumber = p;
            m_style.isChar = true;
            return true;
        }
        if (kw == Kw::Ds || kw == Kw::Ts) {
            m_styleIsOther = true;
            return true;
        }
        break; // formatting words describe the style
    case Dest::Pict:
        switch (kw) {
        case Kw::PngBlip: m_pict.kind = PictureData::Png; break;
        case Kw::JpegBlip: m_pict.kind = PictureData::Jpeg; break;
        case Kw::OtherBlip: m_pict.kind = PictureData::Other; break;
        case Kw::PicW: m_pict.w = std::clamp(p, 0, 100000); break;
        case Kw::PicH: m_pict.h = std::clamp(p, 0, 100000); break;
        case Kw::PicWGoal: m_pict.goalW = std::clamp(p, 0, MaxTwips * 4); break;
        case Kw::PicHGoal: m_pict.goalH = std::clamp(p, 0, MaxTwips * 4); break;
        case Kw::PicScaleX: m_pict.scaleX = std::clamp(p, 1, 1000); break;
        case Kw::PicScaleY: m_pict.scaleY = std::clamp(p, 1, 1000); break;
        default: break;
        }
        return true;
    case Dest::ListTable:
        if (kw == Kw::List) {
            m_tables.lists.emplace_back();
            startDestination(Dest::List);
        }
        return true;
    case Dest::List:
    case Dest::ListLevel:
        if (m_tables.lists.empty())
            return true;
        if (kw == Kw::ListId && s.dest == Dest::List) {
            m_tables.lists.back().id = p;
        } else if (kw == Kw::ListLevel && s.dest == Dest::List) {
            // Nine levels match the 0 to 8 that \ilvl is clamped to.
            if (m_tables.lists.back().levels.size() < 9)
                m_tables.lists.back().levels.emplace_back();
            startDestination(Dest::ListLevel);
        } else if (s.dest == Dest::ListLevel && !m_tables.lists.back().levels.empty()) {
            ListLevelDef &level = m_tables.lists.back().levels.back();
            if (kw == Kw::LevelNfc)
                level.nfc = p;
            else if (kw == Kw::LevelStartAt)
                level.startAt = p;
            else if (kw == Kw::LevelText) {
                level.text.clear();
                startDestination(Dest::LevelText);
            }
        }
        return true;
    case Dest::LevelText:
        return true;
    case Dest::ListOverrideTable:
    case Dest::ListOverride:
        if (kw == Kw::ListOverride) {
            m_tables.overrides.emplace_back();
            startDestination(Dest::ListOverride);
        } else if (s.dest == Dest::ListOverride && !m_tables.overrides.empty()) {
            if (kw == Kw::ListId)
                m_tables.overrides.back().listId = p;
            else if (kw == Kw::Ls)
                m_tables.overrides.back().ls = p;
        }
        return true;
    case Dest::PnDef: {
        // The numbering described in a \pn group belongs to the paragraph around it, so it is
        // written into the enclosing group's state. An index is kept, not a pointer, because
        // groups opened inside \pn may reallocate the stack.
        if (m_pnTarget < 0 || m_pnTarget >= int(m_stack.size()))
            return true;
        ParaState &target = m_stack[size_t(m_pnTarget)].para;
        switch (kw) {
        case Kw::PnLvlBlt: target.pnKind = ListKind::Bullet; break;
        case Kw::PnLvlBody:
        case Kw::PnLvl:
            // A numeral kind chosen earlier is kept; decimal is just the start value.
            // \pnlvlbody\pnucrm thus goes from None to Decimal to UpperRoman, while after
            // \pnlvlblt the numeral words leave Bullet in place.
            if (target.pnKind == ListKind::None || target.pnKind == ListKind::Bullet)
                target.pnKind = ListKind::Decimal;
            break;
        case Kw::PnLvlCont: target.pnKind = ListKind::None; break;
        case Kw::PnDec: if (target.pnKind != ListKind::Bullet) target.pnKind = ListKind::Decimal; break;
        case Kw::PnLcltr: if (target.pnKind != ListKind::Bullet) target.pnKind = ListKind::LowerAlpha; break;
        case Kw::PnUcltr: if (target.pnKind != ListKind::Bullet) target.pnKind = ListKind::UpperAlpha; break;
        case Kw::PnLcrm: if (target.pnKind != ListKind::Bullet) target.pnKind = ListKind::LowerRoman; break;
        case Kw::PnUcrm: if (target.pnKind != ListKind::Bullet) target.pnKind = ListKind::UpperRoman; break;
        default: break;
        }
        return true;
    }
    case Dest::FieldInst:
        return true;
    case Dest::Normal:
    case Dest::StyleSheet:
        break;
    }

    return false;
}

// Words that format characters and paragraphs, and the special characters.
void Reader::formattingWord(Kw kw, const RtfToken &t)
{
    const int p = t.param;
    // A toggle without a number switches on: \b and \b1 are on, \b0 is off.
    const bool on = !t.hasParam || p != 0;
    GroupState &s = top();

    if (kw == Kw::Pn) {
        // The \pn group is at size - 1, so this is its parent. word lets \pn through only if it
        // opened a group below the root, so the index is at least 0.
        m_pnTarget = int(m_stack.size()) - 2;
        startDestination(Dest::PnDef);
        return;
    }

    switch (kw) {
    // characters
    case Kw::Plain: {
        // The link comes from the surrounding field and not from character formatting, so \plain
        // inside a link's text must not end it.
        const int link = s.ch.link;
        s.ch = CharState{};
        s.ch.link = link;
        return;
    }
    case Kw::F: s.ch.font = p; s.charMask |= CbFont; return;
    // Font sizes are in half points, so the value used for a missing number, 24, is 12 points.
    case Kw::Fs: s.ch.size = t.hasParam ? std::clamp(p, 2, 3276) : 24; s.charMask |= CbSize; return;
    case Kw::B: s.ch.bold = on; s.charMask |= CbBold; return;
    case Kw::I: s.ch.italic = on; s.charMask |= CbItalic; return;
    case Kw::V: s.ch.hidden = on; return;
    case Kw::Caps: s.ch.caps = on ? 1 : 0; s.charMask |= CbCaps; return;
    case Kw::Scaps: s.ch.caps = on ? 2 : 0; s.charMask |= CbCaps; return;
    case Kw::Strike: case Kw::StrikeD: s.ch.strike = on; s.charMask |= CbStrike; return;
    case Kw::Ul: s.ch.underline = on ? Underline::Single : Underline::None; s.charMask |= CbUnderline; return;
    case Kw::UlD: s.ch.underline = on ? Underline::Dotted : Underline::None; s.charMask |= CbUnderline; return;
    case Kw::UlDb: s.ch.underline = on ? Underline::Double : Underline::None; s.charMask |= CbUnderline; return;
    case Kw::UlW: s.ch.underline = on ? Underline::Word : Underline::None; s.charMask |= CbUnderline; return;
    case Kw::UlWave: s.ch.underline = on ? Underline::Wave : Underline::None; s.charMask |= CbUnderline; return;
    case Kw::UlDash: s.ch.underline = on ? Underline::Dash : Underline::None; s.charMask |= CbUnderline; return;
    case Kw::UlNone: s.ch.underline = Underline::None; s.charMask |= CbUnderline; return;
    case Kw::Super: s.ch.valign = on ? VAlign::Super : VAlign::Normal; s.charMask |= CbVAlign; return;
    case Kw::Sub: s.ch.valign = on ? VAlign::Sub : VAlign::Normal; s.charMask |= CbVAlign; return;
    case Kw::NoSuperSub: s.ch.valign = VAlign::Normal; s.charMask |= CbVAlign; return;
    case Kw::Cf: s.ch.fg = std::max(0, p); s.charMask |= CbFg; return;
    case Kw::Highlight: case Kw::Cb: s.ch.bg = std::max(0, p); s.charMask |= CbBg; return;
    case Kw::Cs:
        // The style is copied into the state at this point, so formatting words after it win. An
        // unknown number changes nothing.
        if (const auto it = m_tables.charStyles.constFind(p); it != m_tables.charStyles.constEnd()) {
            applyStyle(*it, false);
            s.ch.charStyle = p;
        }
        return;
    // paragraphs
    case Kw::Pard: {
        // Resets everything about the paragraph, including table membership, tabs and numbering,
        // so \intbl has to be repeated after it.
        s.para = ParaState{};
        return;
    }
    case Kw::S:
        if (const auto it = m_tables.paraStyles.constFind(p); it != m_tables.paraStyles.constEnd()) {
            applyStyle(*it, true);
            s.para.paraStyle = p;
        }
        return;
    case Kw::Ql: s.para.align = 0; s.paraMask |= PbAlign; return;
    case Kw::Qc: s.para.align = 1; s.paraMask |= PbAlign; return;
    case Kw::Qr: s.para.align = 2; s.paraMask |= PbAlign; return;
    case Kw::Qj: s.para.align = 3; s.paraMask |= PbAlign; return;
    case Kw::Li: s.para.li = clampTwips(p); s.paraMask |= PbLi; return;
    case Kw::Ri: s.para.ri = clampTwips(p); s.paraMask |= PbRi; return;
    case Kw::Fi: s.para.fi = clampTwips(p); s.paraMask |= PbFi; return;
    case Kw::Sb: s.para.sb = std::clamp(p, 0, MaxTwips); s.paraMask |= PbSb; return;
    case Kw::Sa: s.para.sa = std::clamp(p, 0, MaxTwips); s.paraMask |= PbSa; return;
    case Kw::Sl: s.para.sl = clampTwips(p); s.paraMask |= PbSl; return;
    case Kw::SlMult: s.para.slMult = on; s.paraMask |= PbSl; return;
    case Kw::Tqr: s.para.pendingTabType = QTextOption::RightTab; return;
    case Kw::Tqc: s.para.pendingTabType = QTextOption::CenterTab; return;
    case Kw::Tqdec: s.para.pendingTabType = QTextOption::DelimiterTab; return;
    case Kw::Tx:
        if (s.para.tabs.size() < 64) {
            QTextOption::Tab tab;
            // There are 1440 twips to an inch, so dividing by 15 gives pixels at 96 per inch:
            // \tx720 becomes 48.
            tab.position = std::clamp(p, 0, MaxTwips) / 15.0;
            tab.type = s.para.pendingTabType;
            if (tab.type == QTextOption::DelimiterTab)
                tab.delimiter = QLatin1Char('.');
            s.para.tabs.append(tab);
        }
        // An alignment word applies to the next \tx alone. It is used up even when the tab limit
        // was reached.
        s.para.pendingTabType = QTextOption::LeftTab;
        s.paraMask |= PbTabs;
        return;
    case Kw::Ls: s.para.ls = std::max(0, p); return;
    case Kw::Ilvl: s.para.ilvl = std::clamp(p, 0, 8); return;
    case Kw::InTbl: s.para.inTable = true; return;
    case Kw::Par:
    case Kw::Sect:
        endParagraph();
        return;
    case Kw::Line: deliver(QChar(QChar::LineSeparator)); return;
    case Kw::Tab: deliver(QChar(u'\t')); return;
    case Kw::Cell:
        // \cell and \row inside a header table or other destination must not touch the document's
        // table.
        if (s.dest != Dest::Normal)
            return;
        m_builder.cellParagraph(std::move(m_paragraph));
        m_paragraph = Paragraph{};
        m_builder.endCell();
        return;
    case Kw::Row:
        if (s.dest != Dest::Normal)
            return;
        // Text after the last \cell is handed over before the row ends, so it is not carried into
        // whatever follows the table.
        if (!m_paragraph.pieces.empty()) {
            m_builder.cellParagraph(std::move(m_paragraph));
            m_paragraph = Paragraph{};
        }
        m_builder.endRow(m_cellx, m_cellShading);
        return;
    case Kw::Trowd:
        // The cell edges are cleared here and not at \row, so a row without its own \trowd uses
        // the definition before it.
        m_cellx.clear();
        m_cellShading.clear();
        m_pendingShading = 0;
        return;
    case Kw::ClCbPat: m_pendingShading = std::max(0, p); return;
    case Kw::Cellx:
        if (m_cellx.size() < 256) {
            m_cellx.append(std::clamp(p, 0, MaxTwips * 4));
            // Both lists grow together, so index i is the same cell in each.
            // \clcbpat2\cellx1000\cellx2000 gives edges 1000 and 2000 with shadings 2 and 0,
            // because the pending value is reset after use.
            m_cellShading.append(m_pendingShading);
        }
        m_pendingShading = 0;
        return;
    // Nested tables are flattened: their cells are separated by tabs and their rows by line
    // breaks, inside the text of the outer cell.
    case Kw::NestCell: deliver(QChar(u'\t')); return;
    case Kw::NestRow: deliver(QChar(QChar::LineSeparator)); return;
    case Kw::EmDash: deliver(QChar(0x2014)); return;
    case Kw::EnDash: deliver(QChar(0x2013)); return;
    case Kw::Bullet: deliver(QChar(0x2022)); return;
    case Kw::LQuote: deliver(QChar(0x2018)); return;
    case Kw::RQuote: deliver(QChar(0x2019)); return;
    case Kw::LDblQuote: deliver(QChar(0x201C)); return;
    case Kw::RDblQuote: deliver(QChar(0x201D)); return;
    case Kw::EmSpace: deliver(QChar(0x2003)); return;
    case Kw::EnSpace: deliver(QChar(0x2002)); return;
    case Kw::QmSpace: deliver(QChar(0x2005)); return;
    case Kw::Zwj: deliver(QChar(0x200D)); return;
    case Kw::Zwnj: deliver(QChar(0x200C)); return;
    case Kw::LtrMark: deliver(QChar(0x200E)); return;
    case Kw::RtlMark: deliver(QChar(0x200F)); return;
    default:
        return;
    }
}

void Reader::symbol(char c)
{
    const bool justOpened = m_groupJustOpened;
    m_groupJustOpened = false;
    if (c == '*') {
        m_starred = true;
        // The star comes between the brace and the destination word, so the mark that the group
        // was just opened has to survive it.
        m_groupJustOpened = justOpened;
        return;
    }
    m_starred = false;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (c) {
    // Escaped characters join the byte buffer and are decoded together with the text that follows
    // them.
    case '\\': case '{': case '}': {
        const char b = c;
        appendBytes(&b, 1, codePageOf(top()));
        return;
    }
    case '~': deliver(QChar(0x00A0)); return;
    case '-': deliver(QChar(0x00AD)); return;
    case '_': deliver(QChar(0x2011)); return;
    // A backslash before a line end means the same as \par.
    case '\n': endParagraph(); return;
    case '\t': deliver(QChar(u'\t')); return;
    default: return;
    }
}

void Reader::text(std::string_view bytes)
{
    m_starred = false;
    m_groupJustOpened = false;
    if (m_skip > 0) {
        const size_t n = std::min(bytes.size(), size_t(m_skip));
        bytes.remove_prefix(n);
        m_skip -= int(n);
    }
    if (bytes.empty())
        return;
    GroupState &s = top();
    switch (s.dest) {
    case Dest::Pict:
        for (char c : bytes) {
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            // Spaces and line breaks between hex digits are passed over. The digits 8 and 9 then
            // give 8 * 16 + 9 = 137, or 0x89.
            if (v < 0)
                continue;
            if (m_pict.highNibble < 0) {
                m_pict.highNibble = v;
            } else {
                m_pict.data.append(char(m_pict.highNibble * 16 + v));
                m_pict.highNibble = -1;
            }
        }
        return;
    case Dest::ColorTable:
        for (char c : bytes) {
            if (c != ';')
                continue;
            // In \colortbl;\red255\green0\blue0; the first semicolon comes before any component
            // and adds an invalid colour as index 0; the second adds red as index 1. Clearing the
            // components means that one left out counts as 0.
            m_tables.colours.append(m_colourSeen ? QColor(m_red, m_green, m_blue) : QColor());
            m_colourSeen = false;
            m_red = m_green = m_blue = 0;
        }
        return;
    case Dest::Normal:
    case Dest::FontTable:
    case Dest::StyleEntry:
    case Dest::FieldInst:
    case Dest::LevelText:
        appendBytes(bytes.data(), bytes.size(), codePageOf(s));
        return;
    default:
        return;
    }
}

void Reader::hexByte(int value)
{
    m_starred = false;
    m_groupJustOpened = false;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    const char b = char(value);
    const GroupState &s = top();
    // Picture data is written as plain hex digits or as a binary run, and colours as words, so an
    // escaped byte has no meaning in either.
    if (s.dest == Dest::Pict || s.dest == Dest::ColorTable)
        return;
    appendBytes(&b, 1, codePageOf(s));
}

void Reader::binary(std::string_view bytes)
{
    m_starred = false;
    m_groupJustOpened = false;
    // A binary run counts as a single fallback character, whatever its length.
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (top().dest == Dest::Pict)
        m_pict.data.append(bytes.data(), qsizetype(bytes.size()));
}

// Adds bytes to the waiting run. A run has one code page, so bytes in a different one first force
// the earlier ones out.
void Reader::appendBytes(const char *bytes, size_t size, int codePage)
{
    if (!m_bytes.empty() && codePage != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = codePage;
    m_bytes.append(bytes, size);
}

void Reader::flushBytes()
{
    if (m_bytes.empty())
        return;
    QString decoded;
    appendDecoded(decoded, m_bytesCodePage, m_bytes.data(), qsizetype(m_bytes.size()));
    // Must be emptied before deliver is called: deliver itself begins with a flush, and with bytes
    // still here the two would call each other without end.
    m_bytes.clear();
    deliver(decoded);
}

void Reader::deliver(const QString &text)
{
    if (text.isEmpty())
        return;
    // Bytes read earlier have to appear before this text.
    flushBytes();
    if (top().uprAnsi)
        return;
    // Control characters other than tab are not text in a document (a \'00
    // or \u1 in broken RTF), and U+FFFC, U+FDD0 and U+FDD1 are QTextDocument's
    // own markers for objects and frames: all are dropped, so that the text
    // cannot disturb the document's structure and a round trip keeps it.
    // U+2029 would split the paragraph behind the reader's back; it becomes
    // a line break.
    auto unwanted = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t') || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1;
    };
    QString cleaned;
    const QString *source = &text;
    // The first character that needs treatment triggers a cleaned copy of the whole string, so the
    // loop can stop. Ordinary text is not copied.
    for (QChar c : text) {
        if (unwanted(c) || c == QChar::ParagraphSeparator) {
            cleaned = text;
            cleaned.removeIf(unwanted);
            cleaned.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
            source = &cleaned;
            break;
        }
    }
    const QString &s = *source;
    if (s.isEmpty())
        return;
    GroupState &g = top();
    switch (g.dest) {
    case Dest::Normal: {
        if (g.ch.hidden)
            return;
        auto &pieces = m_paragraph.pieces;
        // Text joins the last piece if the formatting is equal, so {\b a}{\b b} gives one piece
        // "ab". A piece holding an image takes no text.
        if (pieces.empty() || !pieces.back().imageName.isEmpty() || !(pieces.back().ch == g.ch)) {
            pieces.emplace_back();
            pieces.back().ch = g.ch;
        }
        pieces.back().text.append(s);
        return;
    }
    case Dest::FontTable: {
        for (QChar c : s) {
            if (c == QLatin1Char(';'))
                finishFont();
            else
                m_fontName.append(c);
        }
        return;
    }
    case Dest::StyleEntry:
        if (m_style.name.size() < 256)
            m_style.name.append(s);
        return;
    case Dest::FieldInst:
        if (g.field >= 0 && size_t(g.field) < m_fieldInstructions.size()
            && m_fieldInstructions[size_t(g.field)].size() < 4096)
            m_fieldInstructions[size_t(g.field)].append(s);
        return;
    case Dest::LevelText:
        // The length byte and level placeholders of a level text are control characters and were
        // removed above: \'02\'00.; arrives as ".;".
        if (!m_tables.lists.empty() && !m_tables.lists.back().levels.empty())
            m_tables.lists.back().levels.back().text.append(s);
        return;
    default:
        return;
    }
}

// Called at a semicolon, at the next \f and at the end of a group, so whichever comes first stores
// the name. Later calls find it empty and do nothing. The first name for a number is kept.
void Reader::finishFont()
{
    const QString name = m_fontName.trimmed();
    m_fontName.clear();
    if (name.isEmpty())
        return;
    FontDef &font = m_tables.fonts[m_currentFont];
    if (font.name.isEmpty())
        font.name = name.left(128);
}

void Reader::endParagraph()
{
    GroupState &s = top();
    if (s.dest != Dest::Normal)
        return;
    // Paragraph formatting is taken as it stands at the end of the paragraph, not where its text
    // began.
    m_paragraph.para = s.para;
    if (s.para.inTable)
        m_builder.cellParagraph(std::move(m_paragraph));
    else
        m_builder.paragraph(std::move(m_paragraph));
    m_paragraph = Paragraph{};
}

void Reader::startField()
{
    if (m_fieldInstructions.size() >= 100000)
        return;
    // Slots are added and not removed, so the indexes held in group states stay valid. A field
    // nested in another gets its own slot, and the outer index returns when its group closes.
    m_fieldInstructions.emplace_back();
    top().field = int(m_fieldInstructions.size()) - 1;
}

// The result of a HYPERLINK field is a link to the field's address.
void Reader::fieldResult()
{
    GroupState &s = top();
    // The result is ordinary document text, shown even if the field is not a hyperlink or its
    // instruction is missing.
    s.dest = Dest::Normal;
    if (s.field < 0 || size_t(s.field) >= m_fieldInstructions.size())
        return;
    const QString href = hyperlinkTarget(m_fieldInstructions[size_t(s.field)]);
    if (href.isEmpty() || m_tables.links.size() >= 100000)
        return;
    m_tables.links.append(href);
    // Set in the result group's state, so the link ends with that group.
    s.ch.link = int(m_tables.links.size()) - 1;
}

void Reader::finishPicture()
{
    m_pictDepth = 0;
    // Only pictures whose data really is PNG or JPEG are kept: anything else
    // could be neither shown nor written back.
    const bool png = m_pict.kind == PictureData::Png && m_pict.data.startsWith("\x89PNG\r\n\x1a\n");
    const bool jpeg = m_pict.kind == PictureData::Jpeg && m_pict.data.startsWith("\xFF\xD8\xFF");
    if (!png && !jpeg)
        return;
    if (m_stack.size() < 2)
        return;
    // The picture belongs to the text of the group that holds it.
    const GroupState &outer = m_stack[m_stack.size() - 2];
    if (outer.dest != Dest::Normal)
        return;
    const QString name = QStringLiteral("rtfimage:%1").arg(++m_pictureCount);
    double width = 0, height = 0;
    if (m_pict.goalW > 0 && m_pict.goalH > 0) {
        // The goal size is in twips: 1440 at 50 percent gives 1440 * 50 / 100 / 15 = 48 pixels.
        // Both goals must be given, otherwise the size comes from the image data, and stays 0 if
        // that cannot be read.
        width = m_pict.goalW * m_pict.scaleX / 100.0 / 15.0;
        height = m_pict.goalH * m_pict.scaleY / 100.0 / 15.0;
    } else {
        QBuffer buffer(&m_pict.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (size.isValid()) {
            width = size.width() * m_pict.scaleX / 100.0;
            height = size.height() * m_pict.scaleY / 100.0;
        }
    }
    // The piece refers to the image by this name alone, so the data has to be registered in the
    // document under the same name, before m_pict is reset below.
    m_document.addResource(QTextDocument::ImageResource, QUrl(name), m_pict.data);
    Piece piece;
    piece.ch = outer.ch;
    piece.imageName = name;
    piece.imageWidth = width;
    piece.imageHeight = height;
    m_paragraph.pieces.push_back(std::move(piece));
    m_pict = PictureData{};
}

} // namespace

// Each call makes a new Reader, so no tables or state pass from one text to the next. The options
// are held by reference, which is enough because the Reader does not outlive the call.
RtfReadInfo parseRtf(QByteArrayView rtf, QTextDocument &document, const RtfReadOptions &options)
{
    Reader reader(document, options);
    return reader.run(rtf);
}

} // namespace kv::richtext::detail
