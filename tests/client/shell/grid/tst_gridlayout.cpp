// Layout lines: parsing, the caption, width and render rules, and writing the
// layout back exactly as other programs expect to read it.

#include <grid/gridlayout.h>

#include <gtest/gtest.h>

using namespace kv::grid;

namespace {

// One layout line and what each accessor must give for it. The caption is the raw text between the
// equals sign and the first semicolon, a "!IMG2" ending included; the menu and header texts are
// derived from it.
struct LineCase {
    const char *name;
    const char *line;
    const char *field, *caption, *menu, *header;
    int width;
    // The number behind "!IMG", or -1 when what follows "!IMG" is not a number.
    int headerImage; // -2 text header
    // True as soon as the caption holds a "!", even without an image: "Alert!wide" still loses its
    // header text and gets the fixed width.
    bool fixed;
    bool visible;
    const char *kind;
    const char *args;
};

// A width of 25 has two sources here: a "!" in the caption overrides the stored width (SYSFLAG
// stores 75), and a missing or non-numeric width falls back to it. Only the visible token "1"
// shows a column; "true", an empty token and a missing one hide it. Whatever follows a second
// equals sign is lost, so "1=junk;9" still reads as visible.
const LineCase kLines[] = {
    {"plain", "INQNO=Inquiry #;60;String;1;1", "INQNO", "Inquiry #", "Inquiry #", "Inquiry #", 60, -2, false, true, "string", ""},
    {"imageint0", "Flag_Id=Flag;35;imageint0[0];1", "Flag_Id", "Flag", "Flag", "Flag", 35, -2, false, true, "imageint0", "0"},
    {"image header", "SYSFLAG=Read Flag!IMG2;75;imagebool[-1,2];1", "SYSFLAG", "Read Flag!IMG2", "Read Flag", "", 25, 2, true, true, "imagebool", "-1,2"},
    {"image header not a number", "A=Alert!IMGx;75;String;1", "A", "Alert!IMGx", "Alert", "", 25, -1, true, true, "string", ""},
    {"other text behind bang", "A=Alert!wide;75;String;1", "A", "Alert!wide", "Alert", "", 25, -2, true, true, "string", ""},
    {"width not a number", "A=Cap;x;String;1", "A", "Cap", "Cap", "Cap", 25, -2, false, true, "string", ""},
    {"visible true is hidden", "A=Cap;40;String;true", "A", "Cap", "Cap", "Cap", 40, -2, false, false, "string", ""},
    {"visible empty is hidden", "A=Cap;40;String;;3", "A", "Cap", "Cap", "Cap", 40, -2, false, false, "string", ""},
    {"missing tokens", "A=Cap", "A", "Cap", "Cap", "Cap", 25, -2, false, false, "", ""},
    {"second equals cuts", "A=Cap;40;String;1=junk;9", "A", "Cap", "Cap", "Cap", 40, -2, false, true, "string", ""},
    {"kind case ignored", "W=Who;110;WhoWhatWhen[14,USERLOCKEDOPERID,WhenSched];1;7", "W", "Who", "Who", "Who", 110, -2, false, true, "whowhatwhen", "14,USERLOCKEDOPERID,WhenSched"},
};

} // namespace

TEST(GridLayout, ParsesLinesTable)
{
    for (const LineCase &c : kLines) {
        SCOPED_TRACE(c.name);
        const TGridLayoutLine l = parseLayoutLine(QString::fromUtf8(c.line));
        EXPECT_EQ(l.field, QString::fromUtf8(c.field));
        EXPECT_EQ(l.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(l.menuCaption(), QString::fromUtf8(c.menu));
        EXPECT_EQ(l.headerText(), QString::fromUtf8(c.header));
        EXPECT_EQ(l.pixelWidth(), c.width);
        EXPECT_EQ(l.headerImage(), c.headerImage);
        EXPECT_EQ(l.fixedHeader(), c.fixed);
        EXPECT_EQ(l.isVisible(), c.visible);
        EXPECT_EQ(l.renderKind(), QString::fromUtf8(c.kind));
        // The kind is compared in lower case, but the arguments keep their spelling, as in
        // USERLOCKEDOPERID. A kind without brackets has no arguments and joins to an empty text.
        EXPECT_EQ(l.renderArgs().join(QLatin1Char(',')), QString::fromUtf8(c.args));
    }
}

// A written line has exactly four semicolons: tokens behind the position are cut, and missing ones
// are written empty.
TEST(GridLayout, FurtherTokensAreDroppedWhenWritten)
{
    EXPECT_EQ(parseLayoutLine(QStringLiteral("A=Cap;40;String;1;2;extra;more")).toText(), QStringLiteral("A=Cap;40;String;1;2"));
    EXPECT_EQ(parseLayoutLine(QStringLiteral("A=Cap")).toText(), QStringLiteral("A=Cap;;;;"));
}

TEST(GridLayout, WritesTheLayoutBackInLineOrder)
{
    // Columns INQNO (width 60, position 0) and DESCR (width 175, position 1)
    // and a hidden LDATE line.
    std::vector<TGridLayoutLine> lines = parseLayoutText(QStringLiteral(
        "INQNO=Inquiry #;60;String;1;1\r\nDESCR=Description;100;String;1;0\r\nLDATE=Modified On;75;String;0;0\r\n"));
    // Each entry is line index, width, position. {1, 175, 1} turns DESCR from 100 wide at position
    // 0 into 175 wide at position 1, while the lines themselves stay where they were.
    rewriteLayout(lines, {{0, 60, 0}, {1, 175, 1}});
    EXPECT_EQ(joinLayoutLines(lines), QStringLiteral("INQNO=Inquiry #;60;String;1;0\r\nDESCR=Description;175;String;1;1\r\n"
                                                     "LDATE=Modified On;75;String;0;0\r\n"));
}

TEST(GridLayout, WritingKeepsOwnTokensOfHiddenLines)
{
    std::vector<TGridLayoutLine> lines = parseLayoutText(QStringLiteral(
        "CREATION_DATE=Created On;75;String;0;\r\nSTATE=Who/What/When;110;whowhatwhen[14,USERLOCKEDOPERID,WhenSched];1;7"));
    // With no columns given every line becomes hidden: STATE goes from 1 to 0 but keeps width 110,
    // its render rule and position 7. The empty position of CREATION_DATE stays empty and does not
    // become 0.
    rewriteLayout(lines, {});
    EXPECT_EQ(joinLayoutLines(lines), QStringLiteral("CREATION_DATE=Created On;75;String;0;\r\n"
                                                     "STATE=Who/What/When;110;whowhatwhen[14,USERLOCKEDOPERID,WhenSched];0;7\r\n"));
}

// The text comes back unchanged because each stored line already has all four semicolons and ends
// in CR LF. "String" must keep its capital although the render kind reads as lower case.
TEST(GridLayout, RoundTripOfAStoredLayoutIsExact)
{
    const QString stored = QStringLiteral("Flag_Id=Flag;35;imageint0[0];1;0\r\nComplete=Complete;35;imagebool[-1,9];1;1\r\n"
                                          "DueDate=Due Date;75;imagedate[10,11,12];1;2\r\n"
                                          "SYSFLAG=Read Flag!IMG2;25;imagebool[-1,2];1;3\r\n"
                                          "NOTES=Notes;200;String;0;\r\n");
    EXPECT_EQ(joinLayoutLines(parseLayoutText(stored)), stored);
}

TEST(GridLayout, TabbedResourceStrings)
{
    EXPECT_EQ(tabbedLayoutToText(QStringLiteral("A=a;1;String;1\tB=b;2;String;0")),
              QStringLiteral("A=a;1;String;1\r\nB=b;2;String;0"));
    // The line break at the end adds no empty third line.
    EXPECT_EQ(splitLayoutText(QStringLiteral("A\r\nB\r\n")).size(), 2);
    EXPECT_EQ(splitLayoutText(QStringLiteral("A\nB")).size(), 2);
}

// The result holds layout line indexes from left to right. Positions 2, 0, 1 give {1, 2, 0}.
// Position 9 comes before 10, which bare text comparison would reverse.
TEST(GridLayout, AppliedOrderByPositionKeys)
{
    struct Case {
        const char *name;
        const char *layout;
        // May be shorter than the layout, since hidden lines and the earlier of two lines with the
        // same position are left out.
        std::vector<int> order;
    } cases[] = {
        {"by position", "A=a;1;S;1;2\r\nB=b;1;S;1;0\r\nC=c;1;S;1;1", {1, 2, 0}},
        {"same position: the later line wins", "A=a;1;S;1;3\r\nB=b;1;S;1;3", {1}},
        {"no position goes last", "A=a;1;S;1;\r\nB=b;1;S;1;5", {1, 0}},
        {"hidden lines make none", "A=a;1;S;0;0\r\nB=b;1;S;1;1", {1}},
        {"positions are keys of four digits as text", "A=a;1;S;1;10\r\nB=b;1;S;1;9", {1, 0}},
        {"not a number is 9999", "A=a;1;S;1;x\r\nB=b;1;S;1;2", {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appliedColumnOrder(parseLayoutText(QString::fromUtf8(c.layout))), c.order);
    }
}
