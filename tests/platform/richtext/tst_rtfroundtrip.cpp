// Document -> RTF -> document keeps the text and the formatting a rich-text
// editor produces.

#include "docdump.h"
#include "guiapp.h"

#include <richtext/richtextstyles.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextBlock>
#include <QTextTable>
#include <QUrl>

#include <functional>

using namespace kv::richtext;

namespace {

// Builds documents in code, writes them with writeRtf, reads the bytes into a second document and
// compares the two through kvtest::dumpDocument. A table of build functions feeds one
// parameterised test that goes through expectRoundTrip, which also writes the copy again and
// compares the bytes. Separate tests cover what needs checks of its own: pictures, nested tables,
// insertion at a caret, RTF held in a QString, and a very large stylesheet.
QTextCharFormat fmt(std::function<void(QTextCharFormat &)> setup)
{
    QTextCharFormat f;
    setup(f);
    return f;
}

// Both writes take the same options, since the sheet in them can change the bytes. As a void
// helper it can use ASSERT_TRUE, but a failure there ends only this function and not the test that
// called it.
void expectRoundTrip(const QTextDocument &original, const RtfWriteOptions &options = {})
{
    const QByteArray rtf = writeRtf(original, options);
    QTextDocument copy;
    const auto read = readRtf(rtf, copy);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(kvtest::dumpDocument(copy).join('\n').toStdString(), kvtest::dumpDocument(original).join('\n').toStdString())
        << "RTF was:\n" << rtf.toStdString();
    // A second trip writes the same bytes: nothing drifts.
    EXPECT_EQ(writeRtf(copy, options).toStdString(), rtf.toStdString());
}

struct Case {
    const char *name;
    // Gets a cursor at the start of an empty document. Each lambda has a type of its own, and
    // std::function lets them share one array.
    std::function<void(QTextCursor &)> build;
};

const Case cases[] = {
    {"plain paragraphs", [](QTextCursor &c) {
         c.insertText("First paragraph.");
         c.insertBlock();
         // Braces and the backslash are RTF syntax, so they come back as text only if the writer
         // escapes them and the reader undoes it.
         c.insertText("Second, with braces {} and a backslash \\ in it.");
     }},
    {"character formatting", [](QTextCursor &c) {
         c.insertText("bold", fmt([](auto &f) { f.setFontWeight(QFont::Bold); }));
         c.insertText(" italic", fmt([](auto &f) { f.setFontItalic(true); }));
         c.insertText(" under", fmt([](auto &f) { f.setFontUnderline(true); }));
         c.insertText(" strike", fmt([](auto &f) { f.setFontStrikeOut(true); }));
         // A wave is an underline style of its own, distinct from the plain underline that
         // setFontUnderline(true) gives.
         c.insertText(" wave", fmt([](auto &f) { f.setUnderlineStyle(QTextCharFormat::WaveUnderline); }));
         c.insertText(" caps", fmt([](auto &f) { f.setFontCapitalization(QFont::AllUppercase); }));
         c.insertText(" small caps", fmt([](auto &f) { f.setFontCapitalization(QFont::SmallCaps); }));
         c.insertText(" up", fmt([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
         c.insertText(" down", fmt([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
         // Several properties on one run, where the runs before it set one each.
         c.insertText(" all", fmt([](auto &f) {
                          f.setFontWeight(QFont::Bold);
                          f.setFontItalic(true);
                          f.setFontUnderline(true);
                      }));
     }},
    {"fonts, sizes and colours", [](QTextCursor &c) {
         c.insertText("Arial 10", fmt([](auto &f) {
                          f.setFontFamilies({"Arial"});
                          f.setFontPointSize(10);
                      }));
         c.insertText(" Courier 8.5", fmt([](auto &f) {
                          f.setFontFamilies({"Courier New"});
                          // RTF counts font sizes in half points, so 8.5 can be stored exactly, as
                          // 17.
                          f.setFontPointSize(8.5);
                      }));
         c.insertText(" red", fmt([](auto &f) { f.setForeground(QColor(255, 0, 0)); }));
         c.insertText(" on yellow", fmt([](auto &f) { f.setBackground(QColor(255, 255, 0)); }));
         c.insertText(" navy on silver", fmt([](auto &f) {
                          f.setForeground(QColor(0, 0, 128));
                          f.setBackground(QColor(192, 192, 192));
                      }));
     }},
    {"paragraph alignment, indents, spacing", [](QTextCursor &c) {
         QTextBlockFormat b;
         b.setAlignment(Qt::AlignHCenter);
         // A new document already has one empty block. Formatting that block, instead of inserting
         // one, avoids an empty paragraph at the top.
         c.setBlockFormat(b);
         c.insertText("centred");
         // Starts from a fresh format, or the settings of the paragraph before would carry over
         // into this one.
         b = QTextBlockFormat();
         b.setAlignment(Qt::AlignRight);
         b.setRightMargin(20);
         c.insertBlock(b);
         c.insertText("right");
         b = QTextBlockFormat();
         b.setAlignment(Qt::AlignJustify);
         b.setLeftMargin(40);
         // The first line starts 20 to the left of the other lines, at 40 - 20 = 20 from the
         // margin.
         b.setTextIndent(-20);
         b.setTopMargin(6);
         b.setBottomMargin(12);
         c.insertBlock(b);
         c.insertText("justified, hanging indent, space before and after");
         b = QTextBlockFormat();
         // Indent counts steps and is a property apart from the left margin in pixels used above,
         // so the two must not be mixed up on the way back.
         b.setIndent(2);
         c.insertBlock(b);
         c.insertText("indented twice");
         b = QTextBlockFormat();
         // For ProportionalHeight the number is a percentage, so 150 means one and a half lines;
         // for the two heights below it is pixels.
         b.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
         c.insertBlock(b);
         c.insertText("one and a half lines");
         // The format is not reset here, because setLineHeight replaces both the value and the
         // kind of height, and nothing else was set on it.
         b.setLineHeight(20, QTextBlockFormat::FixedHeight);
         c.insertBlock(b);
         c.insertText("exactly 20 pixels");
         b.setLineHeight(30, QTextBlockFormat::MinimumHeight);
         c.insertBlock(b);
         c.insertText("at least 30 pixels");
     }},
    {"tabs and line breaks", [](QTextCursor &c) {
         QTextBlockFormat b;
         QTextOption::Tab right;
         right.position = 300;
         right.type = QTextOption::RightTab;
         // Keeps the default type, a left tab, so the paragraph has one stop of each kind, in
         // ascending order of position.
         QTextOption::Tab left;
         left.position = 100;
         b.setTabPositions({left, right});
         c.setBlockFormat(b);
         c.insertText("a\tb\tc");
         // LineSeparator breaks the line without ending the block, so the copy must still have one
         // paragraph here and not two.
         c.insertText(QString(QChar::LineSeparator) + "after a line break");
     }},
    {"bullets and numbering", [](QTextCursor &c) {
         c.insertText("Before the lists");
         c.insertBlock();
         // createList turns the block the cursor is in into the first item, so the empty block is
         // inserted before it and "Before the lists" stays outside.
         QTextList *bullets = c.createList(QTextListFormat::ListDisc);
         c.insertText("first bullet");
         // insertBlock without a format copies the current one, list membership included, so the
         // new paragraph becomes the next item.
         c.insertBlock();
         c.insertText("second bullet");
         QTextListFormat nested;
         nested.setStyle(QTextListFormat::ListCircle);
         nested.setIndent(2);
         c.insertBlock();
         // The block just inserted still belongs to the bullets; createList moves it into a list
         // of its own at indent 2.
         c.createList(nested);
         c.insertText("nested");
         // An explicit empty format leaves the list. Plain insertBlock() would make "between"
         // another nested item.
         c.insertBlock(QTextBlockFormat());
         c.insertText("between");
         c.insertBlock();
         c.createList(QTextListFormat::ListDecimal);
         c.insertText("one");
         c.insertBlock();
         c.insertText("two");
         // Ends the decimal list, and the next line starts a roman one with no ordinary paragraph
         // between them, so neighbouring lists must stay apart.
         c.insertBlock(QTextBlockFormat());
         c.createList(QTextListFormat::ListUpperRoman);
         c.insertText("roman");
         c.insertBlock(QTextBlockFormat());
         c.createList(QTextListFormat::ListLowerAlpha);
         c.insertText("alpha");
         Q_UNUSED(bullets);
     }},
    {"unicode", [](QTextCursor &c) {
         c.insertText(QString::fromUtf8("Windows-1252: café € “quotes” — dash; "
                                        "beyond: Ελληνικά Русский 日本語 עברית 😀; nbsp\u00a0and soft\u00adhyphen"));
     }},
    {"hyperlinks", [](QTextCursor &c) {
         c.insertText("See ");
         c.insertText("the site", fmt([](auto &f) {
                          f.setAnchor(true);
                          // The '?', '&' and '=' have to pass through the link's field instruction
                          // unchanged.
                          f.setAnchorHref("https://example.com/a?b=1&c=2");
                          f.setForeground(QColor(0, 0, 255));
                          f.setFontUnderline(true);
                      }));
         c.insertText(" or ");
         // This link sets no colour or underline, so the case covers a bare link beside a styled
         // one.
         c.insertText("mail", fmt([](auto &f) {
                          f.setAnchor(true);
                          f.setAnchorHref("mailto:help@example.com");
                      }));
         c.insertText(".");
     }},
    {"table", [](QTextCursor &c) {
         c.insertText("Before");
         QTextTableFormat tf;
         tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 200)});
         QTextTable *t = c.insertTable(2, 2, tf);
         t->cellAt(0, 0).firstCursorPosition().insertText("Name", fmt([](auto &f) { f.setFontWeight(QFont::Bold); }));
         t->cellAt(0, 1).firstCursorPosition().insertText("Value");
         for (int col = 0; col < 2; ++col) {
             // Starts from the cell's present format, so setFormat adds the shading without
             // dropping what the cell already had.
             QTextCharFormat shaded = t->cellAt(0, col).format();
             shaded.setBackground(QColor(0xdd, 0xee, 0xff));
             t->cellAt(0, col).setFormat(shaded);
         }
         t->cellAt(1, 0).firstCursorPosition().insertText("two");
         QTextCursor cell = t->cellAt(1, 1).firstCursorPosition();
         cell.insertText("lines");
         // Gives the cell two paragraphs, so a paragraph end inside a cell must not be taken for
         // the end of the cell.
         cell.insertBlock();
         cell.insertText("in a cell");
         // insertTable leaves the cursor inside the first cell. Without this move "After" would
         // land in the table instead of in the paragraph below it.
         c.movePosition(QTextCursor::End);
         c.insertText("After");
     }},
    {"named styles", [](QTextCursor &c) {
         const StyleSheet styles = hotTipEditorStyles();
         QTextBlockFormat b;
         // The lookup returns a pointer that is dereferenced at once, so each style named in this
         // case must exist in the editor's sheet.
         applyParagraphStyle(b, *styles.paragraphStyle("Centered"));
         c.setBlockFormat(b);
         QTextCharFormat heading;
         applyTextStyle(heading, *styles.textStyle("Heading"));
         c.insertText("Printer will not print", heading);
         QTextBlockFormat p;
         applyParagraphStyle(p, *styles.paragraphStyle("Paragraph Style"));
         c.insertBlock(p);
         QTextCharFormat sub;
         applyTextStyle(sub, *styles.textStyle("Subheading"));
         // Three text styles follow each other inside one paragraph, so they have to be kept per
         // run and not per paragraph.
         c.insertText("Symptoms", sub);
         QTextCharFormat normal;
         applyTextStyle(normal, *styles.textStyle("Normal text"));
         c.insertText(" The job stays in the queue. ", normal);
         QTextCharFormat keywords;
         applyTextStyle(keywords, *styles.textStyle("Keywords"));
         c.insertText("PRINTER, QUEUE", keywords);
     }},
};

class RoundTrip : public ::testing::TestWithParam<Case> {
protected:
    // Runs before each case builds its document, because fonts and text documents rely on a
    // QGuiApplication.
    void SetUp() override { kvtest::ensureGuiApplication(); }
};

TEST_P(RoundTrip, keepsTextAndFormatting)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    GetParam().build(cursor);
    RtfWriteOptions options;
    // The same sheet the "named styles" case takes its styles from; the other cases are written
    // with it too, though they name no style.
    options.styles = hotTipEditorStyles();
    expectRoundTrip(doc, options);
}

INSTANTIATE_TEST_SUITE_P(Documents, RoundTrip, ::testing::ValuesIn(cases),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             // Turns "fonts, sizes and colours" into "fonts__sizes_and_colours",
                             // since a test name takes no spaces or punctuation.
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Returns a red picture with a blue top-left quarter as PNG bytes; for 20 x 10 the blue part is 10
// x 5.
QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A QImage made from a size has uninitialised pixels, so it is filled before anything is drawn
    // on it.
    image.fill(Qt::red);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&image).fillRect(0, 0, w / 2, h / 2, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pictures travel as PNG or JPEG bytes; the bytes and the shown size survive.
TEST(RtfPictures, pngAndJpegSurviveARoundTrip)
{
    kvtest::ensureGuiApplication();
    QTextDocument doc;
    const QByteArray png = pngBytes(20, 10);
    QImage source(16, 16, QImage::Format_RGB32);
    source.fill(Qt::green);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "JPEG");
    doc.addResource(QTextDocument::ImageResource, QUrl("mem:png"), png);
    doc.addResource(QTextDocument::ImageResource, QUrl("mem:jpeg"), jpeg);
    // Stored as a QImage and not as encoded bytes, so the writer has to encode this one itself.
    doc.addResource(QTextDocument::ImageResource, QUrl("mem:qimage"), source);
    QTextCursor c(&doc);
    c.insertText("png ");
    QTextImageFormat img;
    img.setName("mem:png");
    // Twice the natural 20 x 10, so the shown size cannot be mistaken for the size held in the
    // PNG.
    img.setWidth(40);
    img.setHeight(20);
    c.insertImage(img);
    c.insertText(" jpeg ");
    // A fresh format, or the 40 x 20 of the first picture would apply here as well.
    img = QTextImageFormat();
    img.setName("mem:jpeg");
    c.insertImage(img);
    c.insertText(" qimage ");
    img = QTextImageFormat();
    img.setName("mem:qimage");
    c.insertImage(img);

    const QByteArray rtf = writeRtf(doc);
    EXPECT_TRUE(rtf.contains("\\pngblip"));
    EXPECT_TRUE(rtf.contains("\\jpegblip"));
    QTextDocument copy;
    ASSERT_TRUE(readRtf(rtf, copy).ok());
    QStringList names;
    // Walks the first block only: text and pictures were all inserted into one paragraph, so the
    // names come out in the order of insertion.
    for (auto it = copy.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            names << it.fragment().charFormat().toImageFormat().name();
    // Must stop the test on failure, because names[0] to names[2] are read below.
    ASSERT_EQ(names.size(), 3);
    // Equal bytes mean the picture was carried over as it was, not decoded and encoded again.
    EXPECT_EQ(copy.resource(QTextDocument::ImageResource, QUrl(names[0])).toByteArray(), png);
    EXPECT_EQ(copy.resource(QTextDocument::ImageResource, QUrl(names[1])).toByteArray(), jpeg);
    QImage third;
    // There are no original bytes to compare with here, so the picture is decoded and checked by
    // its size.
    ASSERT_TRUE(third.loadFromData(copy.resource(QTextDocument::ImageResource, QUrl(names[2])).toByteArray()));
    EXPECT_EQ(third.size(), QSize(16, 16));
    // A picture shown at its natural size gets that size written out.
    EXPECT_EQ(kvtest::dumpDocument(copy).join('\n').toStdString(),
              kvtest::dumpDocument(doc).join('\n').replace("image 0x0", "image 16x16").toStdString());
}

// RTF tables here do not nest: a table inside a cell comes back as the
// paragraphs of its cells, in order, inside the outer cell.
TEST(RtfTables, nestedTableIsFlattenedIntoItsCell)
{
    kvtest::ensureGuiApplication();
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTable *outer = c.insertTable(1, 2);
    QTextCursor cell = outer->cellAt(0, 0).firstCursorPosition();
    cell.insertText("outer");
    cell.insertBlock();
    QTextTable *inner = cell.insertTable(2, 1);
    inner->cellAt(0, 0).firstCursorPosition().insertText("inner one");
    inner->cellAt(1, 0).firstCursorPosition().insertText("inner two");
    outer->cellAt(0, 1).firstCursorPosition().insertText("right");
    QTextDocument copy;
    ASSERT_TRUE(readRtf(writeRtf(doc), copy).ok());
    // Finds the table through the text of the outer right-hand cell. If the text is missing or not
    // in a table, the result is null and the next line stops the test.
    QTextTable *table = QTextCursor(copy.find("right")).currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 2);
    QStringList left;
    const QTextTableCell first = table->cellAt(0, 0);
    for (QTextBlock b = first.firstCursorPosition().block(); b.isValid() && b.position() < first.lastPosition(); b = b.next())
        left << b.text();
    // Inserting a table leaves empty paragraphs around it, so only the paragraphs with text and
    // their order are compared.
    left.removeAll(QString());
    EXPECT_EQ(left, (QStringList{"outer", "inner one", "inner two"}));
}

// Inserting a template body at the caret keeps the text around it.
TEST(RtfInsert, insertsAtTheCursorAsOneEdit)
{
    kvtest::ensureGuiApplication();
    QTextDocument body;
    QTextCursor bc(&body);
    bc.insertText("inserted", fmt([](auto &f) { f.setFontWeight(QFont::Bold); }));
    const QByteArray rtf = writeRtf(body);

    QTextDocument doc;
    doc.setPlainText("before after");
    QTextCursor c(&doc);
    // Position 7 lies just behind "before ", which is seven characters long.
    c.setPosition(7);
    ASSERT_TRUE(insertRtf(rtf, c).ok());
    EXPECT_EQ(doc.toPlainText(), "before insertedafter");
    // setPlainText clears the undo history, so the insertion is all there is to undo. One call
    // must take back the whole of it, or part of the inserted text would remain.
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), "before after");
}

// A memo read back as a QString turns into the bytes it was written as.
TEST(RtfStoredText, storedTextGivesBackTheBytes)
{
    kvtest::ensureGuiApplication();
    QTextDocument doc;
    QTextCursor(&doc).insertText(QString::fromUtf8("café Ωmega"));
    const QByteArray rtf = writeRtf(doc);
    // fromLatin1 maps each byte to the character of the same value, so no byte is lost and the
    // step can be reversed.
    const QString stored = QString::fromLatin1(rtf);
    EXPECT_EQ(rtfBytesFromStoredText(stored), rtf);
    // Bytes read as Latin-1 by the database layer still mean Windows-1252.
    QTextDocument euro;
    // Byte 0x80 becomes U+0080 in the QString and has to come out as byte 0x80 again, which
    // Windows-1252 reads as the euro sign.
    ASSERT_TRUE(readRtf(rtfBytesFromStoredText(QString::fromLatin1("{\\rtf1 5 \x80}")), euro).ok());
    EXPECT_EQ(euro.toPlainText(), QString::fromUtf8("5 €"));
    QTextDocument copy;
    // Here the QString holds a real Omega, U+03A9, which does not fit into one byte and must still
    // reach the reader as that letter.
    ASSERT_TRUE(readRtf(rtfBytesFromStoredText(QString::fromUtf8("{\\rtf1 caf\xc3\xa9 \xce\xa9}")), copy).ok());
    EXPECT_EQ(copy.toPlainText(), QString::fromUtf8("café Ω"));
}

} // namespace

// A stylesheet of 40,000 named styles (and paragraphs using them) is read
// with every style once, names compared without regard to case as the sheet
// does, and written back with each paragraph pointing at its own style.
TEST(RtfStyleSheets, FortyThousandStylesReadAndWriteBack)
{
    const int styles = 40000;
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet";
    for (int i = 1; i <= styles; ++i)
        rtf += "{\\s" + QByteArray::number(i) + "\\qc Style " + QByteArray::number(i) + ";}";
    // Takes number 40001 and has no \qc, which shows below which of the two "Style 7" entries was
    // kept.
    rtf += "{\\s" + QByteArray::number(styles + 1) + " STYLE 7;}"; // the same name in another case
    // Character styles are numbered from 40002 to 40101, so they share no number with the
    // paragraph styles.
    for (int i = 1; i <= 100; ++i)
        rtf += "{\\*\\cs" + QByteArray::number(styles + 1 + i) + "\\additive\\b Char " + QByteArray::number(i) + ";}";
    rtf += "}";
    // Uses the styles 1, 98, 195 and so on up to 39965; the paragraph for style 98 reads "p98".
    for (int i = 1; i <= styles; i += 97)
        rtf += "\\pard\\s" + QByteArray::number(i) + " p" + QByteArray::number(i) + "\\par\n";
    rtf += "}";

    QTextDocument doc;
    const auto read = readRtf(rtf, doc);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // 40,001 entries were written but 40,000 are expected, because "STYLE 7" counts as the same
    // name as "Style 7".
    EXPECT_EQ(read->styles.paragraphStyles.size(), styles);
    EXPECT_EQ(read->styles.textStyles.size(), 100);
    ASSERT_NE(read->styles.paragraphStyle(QStringLiteral("style 39999")), nullptr);
    // Centred comes from the \qc of the first entry, so the later duplicate must not replace it.
    EXPECT_EQ(read->styles.paragraphStyle(QStringLiteral("Style 7"))->format.alignment(), Qt::AlignHCenter);

    StyleSheet merged = hotTipEditorStyles();
    merged.mergeMissing(read->styles);
    // Merging the same sheet again must add nothing, as each name is present by now.
    merged.mergeMissing(read->styles);
    // The 2 are the paragraph styles the editor's sheet brings along.
    EXPECT_EQ(merged.paragraphStyles.size(), 2 + styles);

    RtfWriteOptions options;
    options.styles = read->styles;
    const QByteArray written = writeRtf(doc, options);
    QTextDocument copy;
    const auto again = readRtf(written, copy);
    ASSERT_TRUE(again.ok());
    int checked = 0;
    for (QTextBlock b = copy.begin(); b.isValid(); b = b.next()) {
        if (b.text().isEmpty())
            continue;
        // Drops the leading "p", so "p98" must carry the style named "Style 98". Names are
        // compared and not numbers, so the writer may number styles as it likes.
        EXPECT_EQ(paragraphStyleName(b.blockFormat()), QStringLiteral("Style ") + b.text().mid(1)) << b.text().toStdString();
        ++checked;
    }
    // Guards against a loop that checked nothing: (40000 + 96) / 97 rounds up to 413 paragraphs.
    EXPECT_EQ(checked, (styles + 96) / 97);
}
