// RTF written by other programs (in the shapes WordPad, Word and the
// knowledge-base and scheduler windows write) reads into the expected text
// and formatting; the plain-text extraction agrees with the document and,
// for the words it can show, with unrtf.

#include "docdump.h"
#include "fixtures.h"
#include "guiapp.h"

#include <richtext/richtextstyles.h>
#include <richtext/rtfplaintext.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTextImageFormat>
#include <QUrl>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace kv::richtext;

namespace {

// Base names in the data folder. Each needs both a .rtf file and a .txt file with the expected
// text.
const char *const fixtureNames[] = {"richedit-wordpad", "word-2003", "codepages", "hottip-styles", "scheduler-log",
                                    "sticky-note-richedit"};

// The parameter is a name from fixtureNames, so each TEST_P below runs once per file pair.
class Fixture : public ::testing::TestWithParam<const char *> {
protected:
    // The application object is ensured before any document is made, because QTextDocument needs
    // one for its fonts. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        kvtest::ensureGuiApplication();
        rtf = kvtest::readDataFile(QString::fromLatin1(GetParam()) + ".rtf");
        expected = QString::fromUtf8(kvtest::readDataFile(QString::fromLatin1(GetParam()) + ".txt"));
        // readDataFile gives empty bytes for a file it cannot open, so these two checks turn a
        // missing fixture into a failure instead of a comparison of two empty texts.
        ASSERT_FALSE(rtf.isEmpty());
        ASSERT_FALSE(expected.isEmpty());
    }
    QByteArray rtf;
    QString expected;
};

// Lines of the extraction, without the trailing blanks and tabs that cell and
// paragraph ends leave.
QStringList lines(const QString &text)
{
    QStringList out;
    // The loop variable is a copy because it is shortened in place. For "a\t \n\n" the split gives
    // "a\t ", "" and "", which become "a", "" and "", and after the last loop only "a".
    for (QString line : text.split(QLatin1Char('\n'))) {
        while (line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\t')))
            line.chop(1);
        out << line;
    }
    // Only empty lines at the end go. Those between paragraphs stay, so a lost or added blank line
    // inside the text is still noticed.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

TEST_P(Fixture, plainTextMatchesTheExpectedText)
{
    QString text = rtfToPlainText(rtf);
    // U+FFFC stands for an embedded object such as a picture. It is dropped so that the expected
    // file holds plain words only.
    text.replace(QChar(0xFFFC), QString());
    EXPECT_EQ(lines(text).join('\n').toStdString(), lines(expected).join('\n').toStdString());
}

TEST_P(Fixture, documentHoldsTheSameText)
{
    QTextDocument doc;
    const auto read = readRtf(rtf, doc);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // The document splits table cells into blocks where the extraction uses tabs.
    QString fromDoc = doc.toPlainText();
    fromDoc.replace(QChar(QChar::ObjectReplacementCharacter), QString());
    fromDoc.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    QString fromText = rtfToPlainText(rtf);
    // Turning tabs into line breaks on both sides makes a table row comparable: "a\tb" from the
    // extraction and two cell blocks "a" and "b" both become two lines. The price is that this
    // test cannot tell a tab from a line break.
    fromText.replace(QLatin1Char('\t'), QLatin1Char('\n'));
    fromDoc.replace(QLatin1Char('\t'), QLatin1Char('\n'));
    fromText.replace(QChar(0xFFFC), QString());
    QStringList a = lines(fromDoc);
    QStringList b = lines(fromText);
    // Empty lines are dropped everywhere, not just at the end, since the blocks around tables and
    // in empty cells have no fixed counterpart in the extraction. What is compared is the order
    // and content of the lines that hold text.
    a.removeAll(QString());
    b.removeAll(QString());
    EXPECT_EQ(a.join('\n').toStdString(), b.join('\n').toStdString());
}

// The text unrtf shows for an RTF file (its body, without its header lines).
QString unrtfText(const QString &path)
{
    // A missing program and a timeout both give an empty string, so callers look for the program
    // first and can then treat an empty result as a failure.
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty())
        return QString();
    QProcess p;
    p.setWorkingDirectory(QDir::tempPath());
    p.start(unrtf, {"--nopict", "--text", path});
    // Waits at most 20 seconds, so a hanging unrtf cannot block the test run. On a timeout the
    // QProcess destructor ends the program.
    if (!p.waitForFinished(20000))
        return QString();
    // Latin-1 maps each byte to one character, so decoding cannot fail whatever unrtf prints. Only
    // ASCII words are compared later.
    QString theirs = QString::fromLatin1(p.readAllStandardOutput());
    // Everything up to the dashes is header, and the 17 added steps over the matched dashes
    // themselves. If there is no such line, the whole output is kept.
    const qsizetype bodyStart = theirs.indexOf("-----------------");
    if (bodyStart >= 0)
        theirs = theirs.mid(bodyStart + 17);
    return theirs;
}

// Reduces a text to its set of runs of three or more ASCII letters, so order, repetition and
// layout do not count but case does. "Café crème 12 jobs" gives "Caf" and "jobs", as "cr" and "me"
// are too short; with the accented letters dropped, "Caf crme" gives "Caf" and "crme". That
// difference is why the tests below allow for such fragments.
QSet<QString> asciiWords(const QString &text)
{
    static const QRegularExpression word("[A-Za-z]{3,}");
    QSet<QString> set;
    for (auto it = word.globalMatch(text); it.hasNext();)
        set.insert(it.next().captured());
    return set;
}

// unrtf drops characters outside ASCII in text mode and keeps footnotes and
// picture file names; every other word it shows must be in our text.
TEST_P(Fixture, agreesWithUnrtfOnTheWordsItShows)
{
    // Checked here so that a machine without unrtf skips the test, while an empty result from an
    // installed unrtf fails it.
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    const QString theirs = unrtfText(kvtest::richTextDataDir() + "/" + GetParam() + ".rtf");
    ASSERT_FALSE(theirs.isEmpty());
    auto words = asciiWords;
    // The difference goes one way only: words that we show and unrtf does not are no failure here.
    // The sets subtracted below are tied to the fixtures' wording, so a new fixture may need new
    // entries.
    QSet<QString> missing = words(theirs) - words(rtfToPlainText(rtf));
    // Footnotes are not body text for us; unrtf prints them inline.
    missing -= QSet<QString>{"Footnote", "text", "not", "body", "picture", "data", "found", "dimensions",
                             "are", "depth", "pict"};
    // unrtf breaks words at the non-ASCII letters it drops (Caf|crme).
    missing -= QSet<QString>{"Caf", "crme", "bre", "stepsand", "notes"};
    // unrtf does not skip the \uc3 fallback of a \u inside a group.
    missing -= QSet<QString>{"abc"};
    EXPECT_TRUE(missing.isEmpty()) << QStringList(missing.values()).join(", ").toStdString();
}

// What our writer writes, another reader reads: unrtf shows the same words
// for the rewritten file as our reader finds in the document.
TEST_P(Fixture, unrtfReadsWhatWeWrite)
{
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok());
    // The folder and the file in it are deleted when this object goes out of scope, so it must
    // outlive the unrtf run.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile out(dir.filePath("written.rtf"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(writeRtf(doc));
    // Closing flushes the buffered bytes to disk. Without it, unrtf, a separate process, could
    // read a shortened file.
    out.close();
    const QString theirs = unrtfText(out.fileName());
    ASSERT_FALSE(theirs.isEmpty());
    // Our side comes from the document that was written, not from the original RTF, so text the
    // reader leaves out on purpose does not count against the writer.
    const QSet<QString> ours = asciiWords(doc.toPlainText());
    QSet<QString> onlyTheirs = asciiWords(theirs) - ours;
    // Unlike the other direction this one has no list of allowed words: each document word of
    // three or more ASCII letters must show up in unrtf's output.
    QSet<QString> onlyOurs = ours - asciiWords(theirs);
    // unrtf breaks words at the non-ASCII letters it drops.
    onlyTheirs -= QSet<QString>{"Caf", "crme", "bre", "stepsand", "notes"};
    // unrtf reports pictures in words of its own.
    onlyTheirs -= QSet<QString>{"picture", "data", "found", "dimensions", "are", "depth"};
    EXPECT_TRUE(onlyTheirs.isEmpty()) << "unrtf only: " << QStringList(onlyTheirs.values()).join(", ").toStdString();
    EXPECT_TRUE(onlyOurs.isEmpty()) << "ours only: " << QStringList(onlyOurs.values()).join(", ").toStdString();
}

// GoogleTest accepts only letters, digits and underscores in test names, so "word-2003" becomes
// "word_2003".
INSTANTIATE_TEST_SUITE_P(Files, Fixture, ::testing::ValuesIn(fixtureNames), [](const auto &info) {
    std::string n = info.param;
    for (char &c : n)
        if (c == '-')
            c = '_';
    return n;
});

// Fills the caller's document in place and returns its address; the caller keeps ownership. EXPECT
// is used because the ASSERT macros need a function returning void, so after a failed read the
// calling test goes on, with info left as it was.
QTextDocument *load(QTextDocument &doc, const char *name, RtfReadInfo *info = nullptr)
{
    kvtest::ensureGuiApplication();
    const auto read = readRtf(kvtest::readDataFile(QString::fromLatin1(name) + ".rtf"), doc);
    EXPECT_TRUE(read.ok());
    if (read.ok() && info)
        *info = read.value();
    return &doc;
}

// Gives the format of the first character of the first match; the search ignores case. A text that
// is not found records a failure but does not stop the test.
QTextCharFormat formatAt(const QTextDocument &doc, const QString &text)
{
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor c(found);
    // charFormat() describes the character before the cursor. For a match starting at 10 the
    // cursor must stand at 11; at 10 it would report the character in front of the match.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

// The paragraph holding the first match. The search does not cross paragraphs, and a text that is
// not found gives an invalid block without recording a failure here.
QTextBlock blockWith(const QTextDocument &doc, const QString &text)
{
    return doc.find(text).block();
}

TEST(RtfFixtureFormatting, richEditBulletsColoursAndTabs)
{
    QTextDocument doc;
    load(doc, "richedit-wordpad");
    const QTextBlock title = blockWith(doc, "Printer troubleshooting");
    EXPECT_TRUE(title.blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_EQ(formatAt(doc, "Printer").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, "Printer").fontPointSize(), 14);
    EXPECT_EQ(formatAt(doc, "Printer").fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_TRUE(formatAt(doc, "driver").fontItalic());
    // formatAt reads the first matched character, here the blank, so the italics must already have
    // ended before it.
    EXPECT_FALSE(formatAt(doc, " is ").fontItalic());
    EXPECT_TRUE(formatAt(doc, "outdated").fontUnderline());
    EXPECT_EQ(formatAt(doc, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(doc, "blue").foreground().color(), QColor(0, 0, 255));
    // NoBrush means that no colour is set, which differs from explicit black: the text after a
    // coloured run must return to the default colour.
    EXPECT_EQ(formatAt(doc, " ink").foreground().style(), Qt::NoBrush);

    const QTextBlock first = blockWith(doc, "Restart the spooler");
    const QTextBlock second = blockWith(doc, "Clear the queue");
    ASSERT_NE(first.textList(), nullptr);
    // Equal pointers mean that both paragraphs are items of one list, not two lists of one item
    // each.
    EXPECT_EQ(first.textList(), second.textList());
    EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(first.text(), "Restart the spooler"); // the \pntext marker is not text
    EXPECT_EQ(blockWith(doc, "net stop").textList(), nullptr);
    EXPECT_EQ(blockWith(doc, "net stop").blockFormat().leftMargin(), 48);
    EXPECT_EQ(formatAt(doc, "net stop").fontFamilies().toStringList(), QStringList{"Courier New"});

    const QList<QTextOption::Tab> tabs = blockWith(doc, "Left").blockFormat().tabPositions();
    // Must be fatal, since the next lines index both entries.
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0].position, 96);
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
}

TEST(RtfFixtureFormatting, wordStylesListsFieldsTablesAndPictures)
{
    QTextDocument doc;
    RtfReadInfo info;
    load(doc, "word-2003", &info);
    // These checks would also pass on an empty document; the lookups further down show that the
    // body was read.
    EXPECT_FALSE(doc.toPlainText().contains("Page header text"));
    EXPECT_FALSE(doc.toPlainText().contains("Footnote text"));
    EXPECT_FALSE(doc.toPlainText().contains("Escalation notes\nSupport")); // the info group

    EXPECT_EQ(paragraphStyleName(blockWith(doc, "Escalation notes").blockFormat()), "heading 1");
    EXPECT_EQ(formatAt(doc, "Escalation").fontPointSize(), 16);
    const QTextCharFormat link = formatAt(doc, "the article");
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), "http://support.example.com/kb?id=42");
    EXPECT_EQ(textStyleName(link), "Hyperlink");
    EXPECT_EQ(link.foreground().color(), QColor(0, 0, 255));
    // The link must end with the field's result and not run on into the text after it.
    EXPECT_FALSE(formatAt(doc, "for the steps").isAnchor());

    const QTextBlock item = blockWith(doc, "Restart");
    ASSERT_NE(item.textList(), nullptr);
    EXPECT_EQ(item.textList()->format().style(), QTextListFormat::ListDecimal);
    // itemNumber() counts from zero, so 1 makes this the second item of its list.
    EXPECT_EQ(item.textList()->itemNumber(item), 1);
    EXPECT_EQ(item.text(), "Restart");

    QTextCursor inTable = doc.find("MAIL01");
    QTextTable *table = inTable.currentTable();
    // currentTable() is null when the cursor is not in a table, and the checks below use the
    // pointer.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    // Rows and columns count from zero, so this is the last cell of the 2 by 2 table.
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), "12 jobs");
    EXPECT_EQ(formatAt(doc, "Server").fontWeight(), QFont::Bold);

    // Records that the loop met an image at all. Without it, a document that lost its picture
    // would pass because nothing was checked.
    bool picture = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat img = it.fragment().charFormat().toImageFormat();
                // 15 twips make one unit, as 1440 twips and 96 units both make an inch: 60 / 15 =
                // 4 and 45 / 15 = 3.
                EXPECT_EQ(img.width(), 4);  // 60 twips
                EXPECT_EQ(img.height(), 3); // 45 twips
                QImage image;
                // The format carries only a name and a size; the encoded bytes are a document
                // resource stored under that name. Decoding them shows that the picture data
                // itself came through.
                EXPECT_TRUE(image.loadFromData(doc.resource(QTextDocument::ImageResource, QUrl(img.name())).toByteArray()));
                EXPECT_EQ(image.size(), QSize(4, 3));
                picture = true;
            }
    EXPECT_TRUE(picture) << "the \\shppict PNG is read and the \\nonshppict metafile is not";
}

TEST(RtfFixtureFormatting, hotTipStylesComeBackByName)
{
    QTextDocument doc;
    RtfReadInfo info;
    load(doc, "hottip-styles", &info);
    EXPECT_EQ(textStyleName(formatAt(doc, "Outlook will")), "Heading");
    EXPECT_EQ(textStyleName(formatAt(doc, "Cause")), "Subheading");
    EXPECT_EQ(textStyleName(formatAt(doc, "A damaged")), "Normal text");
    EXPECT_EQ(textStyleName(formatAt(doc, "OUTLOOK, PROFILE")), "Keywords");
    EXPECT_EQ(paragraphStyleName(blockWith(doc, "Outlook will").blockFormat()), "Centered");
    EXPECT_EQ(paragraphStyleName(blockWith(doc, "Cause").blockFormat()), "Paragraph Style");
    // A style applied without repeating its formatting still formats the text.
    const QTextCharFormat sheetOnly = formatAt(doc, "styled by");
    EXPECT_EQ(textStyleName(sheetOnly), "Heading");
    EXPECT_EQ(sheetOnly.fontWeight(), QFont::Bold);
    EXPECT_EQ(sheetOnly.foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(blockWith(doc, "styled by").blockFormat().alignment() & Qt::AlignHCenter);

    QStringList names;
    for (const NamedTextStyle &s : info.styles.textStyles)
        names << s.name;
    // Compares the order as well as the names.
    EXPECT_EQ(names, (QStringList{"Normal text", "Heading", "Subheading", "Keywords", "Jump 1"}));
    ASSERT_NE(info.styles.textStyle("Keywords"), nullptr);
    EXPECT_TRUE(info.styles.textStyle("Keywords")->format.fontItalic());
    EXPECT_EQ(info.styles.textStyle("Keywords")->format.foreground().color(), QColor(128, 0, 0));
    // The editor adds the styles it lacks.
    StyleSheet editor = hotTipEditorStyles();
    // Removes by position, so it depends on "Jump 1" being the fifth entry of the editor's sheet.
    editor.textStyles.removeAt(4); // "Jump 1"
    editor.mergeMissing(info.styles);
    EXPECT_NE(editor.textStyle("Jump 1"), nullptr);
    // The total checks that merging fills the gap without adding a second copy of styles both
    // sheets have.
    EXPECT_EQ(editor.textStyles.size(), 6);
}

TEST(RtfFixtureFormatting, schedulerLogColours)
{
    QTextDocument doc;
    load(doc, "scheduler-log");
    EXPECT_EQ(formatAt(doc, "** Log Created").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, "EIN").fontFamilies().toStringList(), QStringList{"Lucida Console"});
    EXPECT_EQ(formatAt(doc, "EIN").fontPointSize(), 8);
    EXPECT_EQ(formatAt(doc, "Connected").foreground().color(), QColor(192, 192, 192));
    EXPECT_EQ(formatAt(doc, "2 messages").foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt(doc, "Missing configuration").foreground().color(), QColor(255, 0, 0));
    // The last line must have no colour of its own, so the colours of earlier lines may not leak
    // into it.
    EXPECT_EQ(formatAt(doc, "** Log Closed").foreground().style(), Qt::NoBrush);
    // Empty blocks count too, so a spare paragraph at the end of the log would fail this.
    EXPECT_EQ(doc.blockCount(), 8);
}

TEST(RtfFixtureFormatting, stickyNoteFromARichEdit)
{
    QTextDocument doc;
    load(doc, "sticky-note-richedit");
    EXPECT_EQ(formatAt(doc, "Call back").foreground().color(), QColor(128, 0, 0));
    EXPECT_EQ(formatAt(doc, "Call back").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, "Call back").fontPointSize(), 8);
    EXPECT_TRUE(formatAt(doc, "ticket").fontItalic());
    EXPECT_TRUE(blockWith(doc, "10:15").blockFormat().alignment() & Qt::AlignHCenter);
    // The highlight is the background brush of the characters, separate from the paragraph's
    // alignment checked above.
    EXPECT_EQ(formatAt(doc, "10:15").background().color(), QColor(255, 255, 128));
    EXPECT_TRUE(blockWith(doc, "old number").blockFormat().alignment() & Qt::AlignRight);
    EXPECT_TRUE(formatAt(doc, "old number").fontStrikeOut());
}

} // namespace
