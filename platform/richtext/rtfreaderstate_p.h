#pragma once

// Internal state of the RTF reader, shared by the token loop (rtfreader.cpp)
// and the part that puts finished paragraphs into the document
// (rtfdocumentbuilder.cpp).

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextOption>

#include <cstdint>
#include <vector>

namespace kv::richtext::detail {

enum class Underline : uint8_t { None, Single, Dotted, Double, Word, Wave, Dash };
enum class VAlign : uint8_t { Normal, Super, Sub };
enum class ListKind : uint8_t { None, Bullet, Circle, Square, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

// Character properties in force at one point of the text. Indices refer to
// the font, colour, style and link tables of the reader.
struct CharState {
    int font = -1; // -1: the document's default font (\deff)
    int size = 24; // half points
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false; // \v: not shown, not read as text
    Underline underline = Underline::None;
    VAlign valign = VAlign::Normal;
    uint8_t caps = 0; // 1 all capitals, 2 small capitals
    int fg = 0; // colour table index, 0 = automatic
    int bg = 0;
    int charStyle = -1;
    int link = -1;
    bool operator==(const CharState &) const = default;
};

// Which properties a stylesheet entry sets, so that applying a style leaves
// the others alone.
enum CharBits : uint32_t {
    CbFont = 1, CbSize = 2, CbBold = 4, CbItalic = 8, CbUnderline = 16, CbStrike = 32,
    CbVAlign = 64, CbFg = 128, CbBg = 256, CbCaps = 512,
};
enum ParaBits : uint32_t { PbAlign = 1, PbLi = 2, PbRi = 4, PbFi = 8, PbSb = 16, PbSa = 32, PbTabs = 64, PbSl = 128 };

struct ParaState {
    int align = 0; // 0 left, 1 centre, 2 right, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0; // twips
    int sl = 0;          // line spacing, twips; < 0 exact, > 0 at least
    bool slMult = false; // sl is a multiple of single spacing (240 = single)
    QList<QTextOption::Tab> tabs;               // positions in pixels
    QTextOption::TabType pendingTabType = QTextOption::LeftTab;
    int ls = 0; // list override number, 0 = none
    int ilvl = 0;
    ListKind pnKind = ListKind::None; // older paragraph numbering (\pn)
    bool inTable = false;
    int paraStyle = -1;
};

struct FontDef {
    QString name;
    int codePage = 0; // 0: the document's page
};

struct StyleDef {
    QString name;
    bool isChar = false;
    CharState ch;
    uint32_t charMask = 0;
    ParaState para;
    uint32_t paraMask = 0;
};

struct ListLevelDef {
    int nfc = 0;
    int startAt = 1;
    QString text;
};

struct ListDef {
    int id = 0;
    std::vector<ListLevelDef> levels;
};

struct ListOverrideDef {
    int listId = 0;
    int ls = 0;
};

// The tables read from the document's header, used when formats are built.
struct ReaderTables {
    QHash<int, FontDef> fonts;
    int defaultFont = 0;
    QList<QColor> colours; // index 0 = automatic (invalid colour)
    QHash<int, StyleDef> paraStyles;
    QHash<int, StyleDef> charStyles;
    std::vector<ListDef> lists;
    std::vector<ListOverrideDef> overrides;
    QStringList links;

    // The kind of list an \\ls number and level stand for; looked up once per
    // pair, so long lists with many paragraphs stay linear.
    ListKind listKind(int ls, int ilvl) const;

private:
    mutable QHash<qint64, ListKind> m_listKinds;
};

// A run of text in one character state, or one picture.
struct Piece {
    CharState ch;
    QString text;
    QString imageName; // set for a picture
    double imageWidth = 0, imageHeight = 0;
};

struct Paragraph {
    ParaState para;
    std::vector<Piece> pieces;
};

} // namespace kv::richtext::detail
