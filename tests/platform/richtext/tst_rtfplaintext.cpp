// The plain-text extraction used for searching and previews.

#include "guiapp.h"

#include <richtext/rtfplaintext.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

using namespace kv::richtext;

namespace {

// Runs rtfToPlainText over small RTF samples and compares the text it returns, as UTF-8, with the
// text expected. A table of inputs drives one parameterised test, and each row becomes a test of
// its own, named after the row. Two more tests stand beside the table: one for the optional length
// limit, and one that feeds writeRtf's output back through the extraction and compares it with the
// document's own plain text.
struct Case {
    const char *name;
    // Holds raw bytes rather than a QString, so a row can carry a lone code-page byte such as
    // \x80, which is not valid UTF-8.
    QByteArray rtf;
    const char *text;
};

// In the hidden-text row the two spaces are the one before the second \v and the one after \v0,
// whose own delimiter space is dropped. In the font row the same byte e1 gives a Greek alpha under
// \f0 and "á" under \f1.
const Case cases[] = {
    {"paragraphs and line breaks", "{\\rtf1 one\\par two\\line three\\par}", "one\ntwo\nthree\n"},
    {"tabs", "{\\rtf1 a\\tab b}", "a\tb"},
    {"unicode alternative of \\upr", "{\\rtf1 a{\\upr{b\\'3f}{\\*\\ud{b\\u946?}}}c}", "ab\xce\xb2" "c"},
    {"hidden text is not text", "{\\rtf1 shown{\\v hidden\\u8364?\\{} \\v shown\\v0  again}", "shown  again"},
    {"escaped characters", "{\\rtf1 \\{x\\} \\\\ y}", "{x} \\ y"},
    {"header tables are not text",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}{\\stylesheet{\\s1 Heading;}}{\\info{\\title T}}body}",
     "body"},
    {"unknown starred groups are skipped", "{\\rtf1 a{\\*\\unknownthing hidden {nested}}b}", "ab"},
    {"unknown plain words are ignored", "{\\rtf1 a\\foo12 b}", "ab"},
    {"hyperlink shows its result only",
     "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt here}}.}", "see here."},
    {"pictures are not text", "{\\rtf1 a{\\pict\\pngblip 89504e47}b}", "ab"},
    {"list markers are not text", "{\\rtf1{\\listtext 1.\\tab}item{\\pntext \\'b7\\tab}x}", "itemx"},
    {"table cells and rows", "{\\rtf1\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell\\row after}", "a\tb\t\nafter"},
    {"unicode with fallbacks", "{\\rtf1\\uc1 \\u8364? \\uc2\\u946 xy!}", "\xe2\x82\xac \xce\xb2!"},
    {"code page of the document", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0}", "\xd0\x9f\xd1\x80"},
    {"code page of the font", "{\\rtf1{\\fonttbl{\\f0\\fcharset161 G;}{\\f1 W;}}\\f0\\'e1\\f1\\'e1}", "\xce\xb1\xc3\xa1"},
    {"special characters", "{\\rtf1\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~}",
     "\xe2\x80\x94\xe2\x80\x93\xe2\x80\xa2\xe2\x80\x98\xe2\x80\x99\xe2\x80\x9c\xe2\x80\x9d\xc2\xa0"},
    {"not RTF passes through as Windows-1252", "plain \x80 text", "plain \xe2\x82\xac text"},
};

class PlainText : public ::testing::TestWithParam<Case> {};

TEST_P(PlainText, extractsTheText)
{
    EXPECT_EQ(rtfToPlainText(GetParam().rtf).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Inputs, PlainText, ::testing::ValuesIn(cases), [](const auto &info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores, so "tables, rows" would become
    // "tables__rows". Two rows must not become equal this way. The cast is needed because isalnum
    // is undefined for negative char values.
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(PlainTextPreview, stopsAtTheLimit)
{
    const QByteArray rtf = "{\\rtf1 " + QByteArray("word ").repeated(10000) + "}";
    // The limit counts characters of extracted text, not bytes of RTF: 5 + 5 + 2 = 12.
    EXPECT_EQ(rtfToPlainText(rtf, 12), "word word wo");
    EXPECT_EQ(rtfToPlainText("not rtf at all", 3), "not");
}

// What the writer stores, the extraction reads back as the document's text.
TEST(PlainTextOfWrittenRtf, matchesTheDocument)
{
    kvtest::ensureGuiApplication();
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QString::fromUtf8("Überschrift — “quoted” 日本 {braces} \\ back"), bold);
    c.insertBlock();
    c.insertText("second\tline");
    c.insertText(QString(QChar::LineSeparator) + "third");
    QString expected = doc.toPlainText();
    // The extraction gives '\n' for a line break inside a paragraph, so the expected text must use
    // it too.
    expected.replace(QChar::LineSeparator, QLatin1Char('\n'));
    EXPECT_EQ(rtfToPlainText(writeRtf(doc)).toStdString(), expected.toStdString());
}

} // namespace
