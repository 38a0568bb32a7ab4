// Malformed RTF gives a readable document or a clear error, never a crash or
// a hang; the extraction agrees with the reader on what the text is.

#include "guiapp.h"

#include <richtext/rtfplaintext.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

using namespace kv::richtext;

namespace {

// An empty text is not the same as nullptr: "" expects a successful read of a document without
// text. The input is a QByteArray with its own length so that it can hold NUL bytes.
struct Case {
    const char *name;
    QByteArray rtf;
    const char *text; // nullptr: readRtf reports an error
};

QByteArray repeat(const char *s, int n) { return QByteArray(s).repeated(n); }

// The table is built on the first call and lives until the program ends, so references and indexes
// into it stay valid.
const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"empty", "", nullptr},
        {"plain text", "hello world", nullptr},
        {"header only", "{\\rtf1", ""},
        {"unclosed group", "{\\rtf1 abc", "abc"},
        {"unclosed inner groups", "{\\rtf1 a{\\b b{\\i c", "abc"},
        {"extra closing braces", "{\\rtf1 a}}}} b", "a"},
        {"closing brace before text", "{\\rtf1 }after", ""},
        {"leading blanks and BOM", "\xEF\xBB\xBF  \r\n{\\rtf1 ok}", "ok"},
        {"truncated hex at end", "{\\rtf1 a\\'", "a"},
        {"one hex digit", "{\\rtf1 a\\'4}b", "a"},
        {"one hex digit before text", "{\\rtf1 a\\'4x}", "ax"},
        {"hex with bad digits", "{\\rtf1 a\\'zz}", "azz"},
        {"backslash at end", "{\\rtf1 a\\", "a"},
        {"\\u without number", "{\\rtf1 a\\u b}", "ab"},
        {"\\u with huge number", "{\\rtf1 a\\u99999999999999999 b}", "a\xef\xbf\xbd"},
        {"\\u negative huge", "{\\rtf1 a\\u-99999999999999999 b}", "a\xef\xbf\xbd"},
        {"huge font size", "{\\rtf1\\fs99999999999 big}", "big"},
        {"negative font size", "{\\rtf1\\fs-40 small}", "small"},
        {"huge indents", "{\\rtf1\\li2147483647\\fi-2147483648\\ri99999999999 x\\par}", "x"},
        {"huge \\bin", "{\\rtf1 a\\bin999999999 xyz}", "a"},
        {"negative \\bin", "{\\rtf1 a\\bin-5 xyz}", "axyz"},
        {"\\bin with braces inside", "{\\rtf1 a{\\pict\\bin4 }}{{b}c}", "ac"},
        {"huge \\uc", "{\\rtf1\\uc999999 \\u65 abcdefghijklmnopqrstuvwxyz}", "Aqrstuvwxyz"},
        {"very long control word", "{\\rtf1 \\" + repeat("a", 100000) + " x}", "x"},
        {"colour index out of range", "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf99999 a\\cf-3 b}", "ab"},
        {"font index missing", "{\\rtf1\\f99999 a}", "a"},
        {"list number without list table", "{\\rtf1\\ls5\\ilvl99 item\\par}", "item"},
        {"cell without a table", "{\\rtf1 a\\cell b\\cell\\row c}", "\na\nb\nc"},
        {"row alone", "{\\rtf1\\row\\row x}", "x"},
        {"intbl until the end", "{\\rtf1\\intbl a\\par b", "\na\nb\n"},
        {"many cells in one row", "{\\rtf1\\trowd" + repeat("\\cellx100", 300) + repeat("\\intbl c\\cell", 1000) + "\\row}", nullptr},
        {"garbage picture", "{\\rtf1 a{\\pict\\pngblip zzzz not hex}b}", "ab"},
        {"truncated png", "{\\rtf1 a{\\pict\\pngblip\\picwgoal99999999 89504e470d0a1a0a0000}b}", "a\xef\xbf\xbc" "b"},
        {"NUL bytes", QByteArray("{\\rtf1 a\0b\\'00c}", 16), "abc"},
        {"star at end", "{\\rtf1 a{\\*", "a"},
        {"star outside a group", "{\\rtf1 a\\*\\foo b}", "ab"},
        {"fldrslt without field", "{\\rtf1 {\\fldrslt x}}", "x"},
        {"field without result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"u\"}} y}", " y"},
        {"hyperlink with only switches", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\o \"tip\"}{\\fldrslt z}}}", "z"},
        {"unterminated font table", "{\\rtf1{\\fonttbl{\\f0 Arial", ""},
        {"stylesheet without names", "{\\rtf1{\\stylesheet{\\s1}{\\*\\cs2}{}}\\s1\\cs2 t}", "t"},
        {"list table garbage", "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext}}}{\\list\\listid}}{\\*\\listoverridetable{\\listoverride}}\\ls0 x}", "x"},
        {"legacy numbering outside a group", "{\\rtf1\\pnlvlblt\\pn x\\par}", "x"},
        {"document's own marker characters", "{\\rtf1 a\\u-4 ?b\\u-560 ?c\\u-559 ?d\\u8233 ?e}", "abcd\ne"},
        {"unicode alternative of \\upr", "{\\rtf1 a{\\upr{b\\'3f{x}}{\\*\\ud{b\\u946?{y}}}}c}", "ab\xce\xb2yc"},
        {"\\ud without \\upr", "{\\rtf1 a{\\*\\ud b}c}", "abc"},
        {"hidden text", "{\\rtf1 a{\\v b\\tab\\u8364?}c\\v d\\v0 e}", "ace"},
        {"destination words in the body", "{\\rtf1 a\\pict b\\fonttbl c\\colortbl d\\stylesheet e\\fldinst f}", "abcdef"},
    };
    return all;
}

// The parameter is an index into cases(), not the case itself.
class Malformed : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override { kvtest::ensureGuiApplication(); }
};

TEST_P(Malformed, givesTheReadableTextOrAnError)
{
    const Case &c = cases()[GetParam()];
    QTextDocument doc;
    const auto read = readRtf(c.rtf, doc);
    // This entry has a nullptr text although its read succeeds, so it must be caught by name
    // before the error branch. Renaming the entry means changing this line too.
    if (QByteArray(c.name) == "many cells in one row") {
        // Cells beyond the widest supported row go into the last column.
        ASSERT_TRUE(read.ok());
        // The row defines 300 cells but fills 1000, and none of the text may be lost.
        EXPECT_EQ(doc.toPlainText().count("c"), 1000);
        return;
    }
    if (!c.text) {
        ASSERT_FALSE(read.ok());
        EXPECT_TRUE(read.error().contains("Not an RTF document"));
        // A rejected input must leave no partial content in the document.
        EXPECT_TRUE(doc.isEmpty());
        return;
    }
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(doc.toPlainText().toStdString(), QString::fromUtf8(c.text).toStdString());
    // Whatever was read can be written and read again.
    QTextDocument again;
    ASSERT_TRUE(readRtf(writeRtf(doc), again).ok());
    // Compared with the first document, not with the table, so the writer is judged on what was
    // actually read.
    EXPECT_EQ(again.toPlainText(), doc.toPlainText());
}

TEST_P(Malformed, extractionDoesNotFail)
{
    // For most entries returning at all is the test, as a crash or hang would show here.
    const Case &c = cases()[GetParam()];
    const QString text = rtfToPlainText(c.rtf);
    // Leaves only the inputs without an RTF header, whose extraction must be the input itself. The
    // row with too many cells also has a nullptr text but does start with the header.
    if (!c.text && !c.rtf.startsWith("{\\rtf")) {
        EXPECT_EQ(text, QString::fromLatin1(c.rtf));
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Malformed, ::testing::Range<size_t>(0, cases().size()), [](const auto &info) {
    std::string n = cases()[info.param].name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// A memo that is not RTF shows as its text, as a rich edit shows it.
TEST(NotRtf, readsAsPlainText)
{
    kvtest::ensureGuiApplication();
    QTextDocument doc;
    readRtfOrPlainText("line one\r\nline two \x80\rthree", doc);
    // "\r\n" and a lone "\r" each give one line break, and byte 0x80 reads as the euro sign, as in
    // Windows-1252.
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("line one\nline two €\nthree"));
    readRtfOrPlainText("{\\rtf1 {\\b bold}}", doc);
    // The same document is used again, so a read must replace the earlier content, not add to it.
    EXPECT_EQ(doc.toPlainText(), "bold");
    EXPECT_EQ(QTextCursor(doc.find("bold")).charFormat().fontWeight(), QFont::Bold);
}

// Nesting far beyond the limit is counted, not stacked: the content of the
// too-deep groups is dropped and the text around them stays.
TEST(MalformedNesting, deepNestingIsBounded)
{
    kvtest::ensureGuiApplication();
    // Deep enough to exhaust the stack if each group cost a nested call.
    const int depth = 200000;
    // The braces balance, so the depth count must come back exactly to the outer group for "
    // after" to be kept.
    const QByteArray rtf = "{\\rtf1 before" + repeat("{", depth) + "deep" + repeat("}", depth) + " after}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok());
    EXPECT_EQ(doc.toPlainText(), "before after");
    EXPECT_EQ(rtfToPlainText(rtf), "before after");

    // The same depth with no closing braces: the input ends while all the groups are still open.
    const QByteArray unclosed = "{\\rtf1 x" + repeat("{\\b ", depth);
    ASSERT_TRUE(readRtf(unclosed, doc).ok());
    EXPECT_EQ(doc.toPlainText(), "x");
}

// A long run of rows after one wide row is split into tables of bounded
// size instead of one table of rows x widest-row cells.
TEST(MalformedTables, manyRowsAfterAWideRowStayBounded)
{
    kvtest::ensureGuiApplication();
    // One row of 64 cells and 100000 rows of one cell would need 64 x 100001 = 6400064 cells as a
    // single table.
    const QByteArray rtf = "{\\rtf1 " + repeat("\\intbl w\\cell", 64) + "\\row" + repeat("\\intbl r\\cell\\row", 100000) + "}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok());
    EXPECT_EQ(doc.toPlainText().count('r'), 100000);
    EXPECT_EQ(doc.toPlainText().count('w'), 64);
}

TEST(MalformedNesting, limitIsAnOption)
{
    kvtest::ensureGuiApplication();
    RtfReadOptions options;
    // The outermost group counts as the first level: "a" is at depth 1, "b" at 2, "c" at 3, and
    // "d" at 4 is dropped. "e" is back at depth 1 and stays.
    options.maxGroupDepth = 3;
    QTextDocument doc;
    ASSERT_TRUE(readRtf("{\\rtf1 a{b{c{d}}}e}", doc, options).ok());
    EXPECT_EQ(doc.toPlainText(), "abce");
}

} // namespace
