// The editor's commands on a document: list levels, hyperlinks, table
// borders and cells, find and replace, fonts, and the spelling check over
// Debian's American English dictionary.
#include <templates/editcommands.h>
#include <templates/spellsession.h>

#include <spelling/spellchecker.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace kv::authoring;

namespace {

void guiApplication()
{
    static int argc = 1;
    static char name[] = "tst_editcommands";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

// A cursor at the start of the block holding `text`.
QTextCursor at(QTextDocument &document, const QString &text)
{
    QTextCursor c = document.find(text);
    c.setPosition(c.selectionStart());
    return c;
}

int levelOf(const QTextDocument &document, const QString &text)
{
    const QTextBlock block = document.find(text).block();
    return block.textList() ? block.textList()->format().indent() : 0;
}

class EditCommands : public ::testing::Test {
protected:
    void SetUp() override { guiApplication(); }
};

} // namespace

TEST_F(EditCommands, ListLevelsNestAndComeBack)
{
    QTextDocument d;
    d.setHtml(QStringLiteral("<ul><li>one</li><li>two</li><li>three</li></ul><p>plain</p>"));
    QTextCursor c = at(d, QStringLiteral("two"));
    changeListLevel(c, 1);
    EXPECT_EQ(levelOf(d, QStringLiteral("one")), 1);
    EXPECT_EQ(levelOf(d, QStringLiteral("two")), 2);
    EXPECT_EQ(d.find(QStringLiteral("two")).block().textList()->format().style(), QTextListFormat::ListCircle);
    // The next paragraph taken to the same level joins that list.
    c = at(d, QStringLiteral("three"));
    changeListLevel(c, 1);
    EXPECT_EQ(d.find(QStringLiteral("three")).block().textList(), d.find(QStringLiteral("two")).block().textList());
    // Back one level, and out of the list from the first level.
    c = at(d, QStringLiteral("two"));
    changeListLevel(c, -1);
    EXPECT_EQ(levelOf(d, QStringLiteral("two")), 1);
    c = at(d, QStringLiteral("one"));
    changeListLevel(c, -1);
    EXPECT_EQ(levelOf(d, QStringLiteral("one")), 0);
    // A plain paragraph becomes a bulleted item; numbers keep numbering at depth.
    c = at(d, QStringLiteral("plain"));
    changeListLevel(c, 1);
    EXPECT_EQ(levelOf(d, QStringLiteral("plain")), 1);
    QTextDocument n;
    n.setHtml(QStringLiteral("<ol><li>a</li><li>b</li></ol>"));
    c = at(n, QStringLiteral("b"));
    changeListLevel(c, 1);
    EXPECT_EQ(n.find(QStringLiteral("b")).block().textList()->format().style(), QTextListFormat::ListLowerAlpha);
    // A selection over several items moves them all in one undo step.
    QTextDocument s;
    s.setHtml(QStringLiteral("<ul><li>x</li><li>y</li><li>z</li></ul>"));
    c = at(s, QStringLiteral("y"));
    c.setPosition(s.find(QStringLiteral("z")).selectionEnd(), QTextCursor::KeepAnchor);
    changeListLevel(c, 1);
    EXPECT_EQ(levelOf(s, QStringLiteral("y")), 2);
    EXPECT_EQ(levelOf(s, QStringLiteral("z")), 2);
    s.undo();
    EXPECT_EQ(levelOf(s, QStringLiteral("y")), 1);
    EXPECT_EQ(levelOf(s, QStringLiteral("z")), 1);
}

TEST_F(EditCommands, HyperlinksAreMadeEditedAndRemoved)
{
    QTextDocument d;
    d.setPlainText(QStringLiteral("See our site today"));
    QTextCursor c = d.find(QStringLiteral("our site"));
    ASSERT_TRUE(setHyperlink(c, {QStringLiteral("www.example.test"), QString()}));
    EXPECT_TRUE(d.toHtml().contains(QStringLiteral("href=\"http://www.example.test\""))) << d.toHtml().toStdString();
    // With the cursor inside the link, the whole link is found and edited.
    QTextCursor inside = at(d, QStringLiteral("site"));
    inside.movePosition(QTextCursor::NextCharacter);
    auto link = hyperlinkAt(inside);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->address, QStringLiteral("http://www.example.test"));
    EXPECT_EQ(link->text, QStringLiteral("our site"));
    ASSERT_TRUE(setHyperlink(inside, {QStringLiteral("https://help.example.test/a?b=1&c=2"), QStringLiteral("the help desk")}));
    EXPECT_EQ(d.toPlainText(), QStringLiteral("See the help desk today"));
    EXPECT_TRUE(d.toHtml().contains(QStringLiteral("https://help.example.test/a?b=1&amp;c=2")));
    // Only web and mail addresses: nothing else is linked.
    struct Case {
        const char *address;
        bool taken;
    } cases[] = {{"mailto:help@example.test", true}, {"ftp://files.example.test", true},
                 {"javascript:alert(1)", false},    {"file:///etc/passwd", false},
                 {"http://", false}};
    for (const Case &k : cases) {
        QTextCursor any = d.find(QStringLiteral("today"));
        EXPECT_EQ(setHyperlink(any, {QString::fromLatin1(k.address), QString()}), k.taken) << k.address;
    }
    // Removing keeps the text.
    QTextCursor again = at(d, QStringLiteral("help desk"));
    again.movePosition(QTextCursor::NextCharacter);
    ASSERT_TRUE(setHyperlink(again, {QString(), QStringLiteral("the help desk")}));
    EXPECT_EQ(d.toPlainText(), QStringLiteral("See the help desk today"));
    EXPECT_FALSE(d.toHtml().contains(QStringLiteral("help.example.test")));
    // No selection and no link: the text is inserted as a link.
    QTextCursor end(&d);
    end.movePosition(QTextCursor::End);
    ASSERT_TRUE(setHyperlink(end, {QStringLiteral("example.test"), QStringLiteral(" here")}));
    EXPECT_TRUE(d.toPlainText().endsWith(QStringLiteral(" here")));
}

TEST_F(EditCommands, BordersAndCells)
{
    QTextDocument d;
    QTextCursor c(&d);
    EXPECT_FALSE(applyBorders(c, BorderChoice::On)); // not in a table
    QTextTable *table = c.insertTable(2, 3);
    c = table->cellAt(0, 1).firstCursorPosition();
    ASSERT_TRUE(applyBorders(c, BorderChoice::Off));
    EXPECT_EQ(table->format().border(), 0);
    ASSERT_TRUE(applyBorders(c, BorderChoice::On));
    EXPECT_EQ(table->format().border(), 1);
    ASSERT_TRUE(applyBorders(c, BorderChoice::Top));
    EXPECT_EQ(table->cellAt(0, 1).format().toTableCellFormat().topBorder(), 1);
    EXPECT_EQ(table->cellAt(0, 0).format().toTableCellFormat().topBorder(), 0);
    // A selection of cells takes the side on every one of them.
    QTextCursor cells = table->cellAt(0, 0).firstCursorPosition();
    cells.setPosition(table->cellAt(1, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    ASSERT_TRUE(cells.hasComplexSelection());
    ASSERT_TRUE(applyBorders(cells, BorderChoice::Left));
    for (auto [r, col] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}})
        EXPECT_EQ(table->cellAt(r, col).format().toTableCellFormat().leftBorder(), 1) << r << col;
    EXPECT_EQ(table->cellAt(0, 2).format().toTableCellFormat().leftBorder(), 0);
    ASSERT_TRUE(applyBorders(c, BorderChoice::InnerAndOuter));
    EXPECT_EQ(table->cellAt(1, 2).format().toTableCellFormat().bottomBorder(), 1);
    // Split undoes a merge; a single cell does not split.
    EXPECT_FALSE(splitCell(c));
    table->mergeCells(0, 0, 1, 2);
    QTextCursor merged = table->cellAt(0, 0).firstCursorPosition();
    ASSERT_TRUE(splitCell(merged));
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 1);
}

TEST_F(EditCommands, TheTableMenuInsertsDeletesMergesAndSplits)
{
    QTextDocument d;
    QTextCursor c(&d);
    EXPECT_FALSE(applyTableCommand(c, TableCommand::InsertRow)); // not in a table
    insertTable(c);
    QTextTable *table = c.currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->cellAt(c).row(), 0); // the cursor went into the first cell
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    c.insertText(QStringLiteral("first"));
    ASSERT_TRUE(applyTableCommand(c, TableCommand::InsertRow));
    ASSERT_TRUE(applyTableCommand(c, TableCommand::InsertColumn));
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    // The new row and column come after the cursor's cell, which keeps its text.
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("first"));
    // Merging needs a selection of cells; split takes the merge back.
    EXPECT_FALSE(applyTableCommand(c, TableCommand::MergeCells));
    QTextCursor cells = table->cellAt(1, 0).firstCursorPosition();
    cells.setPosition(table->cellAt(1, 2).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    ASSERT_TRUE(applyTableCommand(cells, TableCommand::MergeCells));
    EXPECT_EQ(table->cellAt(1, 0).columnSpan(), 3);
    QTextCursor merged = table->cellAt(1, 0).firstCursorPosition();
    ASSERT_TRUE(applyTableCommand(merged, TableCommand::SplitCell));
    EXPECT_EQ(table->cellAt(1, 0).columnSpan(), 1);
    QTextCursor inRow = table->cellAt(2, 2).firstCursorPosition();
    ASSERT_TRUE(applyTableCommand(inRow, TableCommand::DeleteRow));
    ASSERT_TRUE(applyTableCommand(c, TableCommand::DeleteColumn));
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
}

TEST_F(EditCommands, IndentMovesParagraphsAndListLevels)
{
    QTextDocument d;
    d.setHtml(QStringLiteral("<p>plain</p><ul><li>item</li></ul>"));
    QTextCursor plain = at(d, QStringLiteral("plain"));
    changeIndent(plain, 1);
    changeIndent(plain, 1);
    EXPECT_EQ(d.find(QStringLiteral("plain")).block().blockFormat().indent(), 2);
    EXPECT_EQ(d.find(QStringLiteral("plain")).block().textList(), nullptr); // stays a paragraph
    changeIndent(plain, -1);
    changeIndent(plain, -1);
    changeIndent(plain, -1); // not below the margin
    EXPECT_EQ(d.find(QStringLiteral("plain")).block().blockFormat().indent(), 0);
    QTextCursor item = at(d, QStringLiteral("item"));
    changeIndent(item, 1);
    EXPECT_EQ(levelOf(d, QStringLiteral("item")), 2);
    changeIndent(item, -1);
    EXPECT_EQ(levelOf(d, QStringLiteral("item")), 1);
}

TEST_F(EditCommands, GridLinesAreListedForTablesWithoutBorders)
{
    QTextDocument d;
    d.setTextWidth(400);
    QTextCursor c(&d);
    QTextTableFormat none;
    none.setBorder(0);
    none.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    QTextTable *hidden = c.insertTable(2, 3, none);
    hidden->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    c.movePosition(QTextCursor::End);
    QTextTableFormat framed;
    framed.setBorder(1);
    c.insertTable(1, 1, framed);
    const QList<QRectF> cells = invisibleGridCells(d);
    ASSERT_EQ(cells.size(), 6); // the framed table draws its own lines
    for (const QRectF &cell : cells)
        EXPECT_TRUE(cell.isValid());
    // Left to right in a row, top to bottom across rows.
    EXPECT_LT(cells[0].left(), cells[1].left());
    EXPECT_LT(cells[0].top(), cells[3].top());
    EXPECT_EQ(d.toHtml().contains(QStringLiteral("dashed")), false); // the document is not changed
}

TEST_F(EditCommands, FindAndReplace)
{
    QTextDocument d;
    d.setPlainText(QStringLiteral("Cat and cat, concatenate the CAT."));
    QTextCursor c(&d);
    // Whole words and case, wrapping around once.
    ASSERT_TRUE(findNext(d, c, QStringLiteral("cat"), {true, false, false}));
    EXPECT_EQ(c.selectionStart(), 8);
    ASSERT_TRUE(findNext(d, c, QStringLiteral("cat"), {true, false, false}));
    EXPECT_EQ(c.selectionStart(), 16); // inside "concatenate"
    ASSERT_TRUE(findNext(d, c, QStringLiteral("cat"), {true, true, false}));
    EXPECT_EQ(c.selectionStart(), 8); // wrapped
    QTextCursor none(&d);
    EXPECT_FALSE(findNext(d, none, QStringLiteral("dog"), {}));
    EXPECT_FALSE(none.hasSelection());
    EXPECT_FALSE(findNext(d, none, QString(), {}));
    // Backwards from the end.
    QTextCursor back(&d);
    back.movePosition(QTextCursor::End);
    ASSERT_TRUE(findNext(d, back, QStringLiteral("cat"), {false, true, true}));
    EXPECT_EQ(back.selectedText(), QStringLiteral("CAT"));
    // Replace the current match, then all: a replacement holding the text is not met again.
    QTextCursor r(&d);
    findNext(d, r, QStringLiteral("and"), {});
    EXPECT_TRUE(replaceCurrent(d, r, QStringLiteral("AND"), QStringLiteral("or"), {}));
    EXPECT_EQ(replaceAll(d, QStringLiteral("cat"), QStringLiteral("cats"), {false, true, false}), 3);
    EXPECT_EQ(d.toPlainText(), QStringLiteral("cats or cats, concatenate the cats."));
    EXPECT_EQ(replaceAll(d, QString(), QStringLiteral("x"), {}), 0);
    d.undo(); // replace all is one step
    EXPECT_EQ(d.toPlainText(), QStringLiteral("Cat or cat, concatenate the CAT."));
}

TEST_F(EditCommands, FontOnTheWordAtTheCursor)
{
    QTextDocument d;
    d.setPlainText(QStringLiteral("alpha beta"));
    QTextCursor c = d.find(QStringLiteral("beta"));
    c.setPosition(c.selectionStart() + 1);
    QFont f(QStringLiteral("Courier New"), 14);
    f.setBold(true);
    applyFont(c, f);
    const QTextCharFormat beta = d.find(QStringLiteral("beta")).charFormat();
    EXPECT_EQ(beta.fontWeight(), QFont::Bold);
    EXPECT_EQ(beta.fontPointSize(), 14);
    EXPECT_NE(d.find(QStringLiteral("alpha")).charFormat().fontWeight(), QFont::Bold);
}

TEST_F(EditCommands, SpellingWalksTheDocumentAndCarriesOutTheAnswers)
{
    auto base = kv::spelling::findDictionary({}, {QStringLiteral("en_US")});
    ASSERT_TRUE(base.ok()) << "hunspell-en-us is not installed";
    QTemporaryDir dir;
    auto checker = kv::spelling::HunspellChecker::open(*base, dir.filePath(QStringLiteral("ann.adu")));
    ASSERT_TRUE(checker.ok());
    QTextDocument d;
    d.setPlainText(QStringLiteral("Please recieve the the parcel. See www.exmple.test or mail ann@exmple.test; NASA.\n"
                                  "THe Kelvaro desk will recieve it, and Kelvaro again."));
    SpellSession session(d, **checker);
    auto p = session.next();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->word, QStringLiteral("recieve"));
    EXPECT_EQ(p->kind, SpellSession::Kind::Misspelled);
    EXPECT_TRUE(p->suggestions.contains(QStringLiteral("receive")));
    session.changeAll(QStringLiteral("receive"));
    p = session.next();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->word, QStringLiteral("the"));
    EXPECT_EQ(p->kind, SpellSession::Kind::Repeated);
    session.change(QString()); // deletes the repeated word
    p = session.next();
    ASSERT_TRUE(p); // addresses and capitals were passed over
    EXPECT_EQ(p->word, QStringLiteral("THe"));
    EXPECT_EQ(p->kind, SpellSession::Kind::DualCapitals);
    EXPECT_EQ(p->suggestions, QStringList{QStringLiteral("The")});
    session.change(p->suggestions.first());
    p = session.next();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->word, QStringLiteral("Kelvaro"));
    ASSERT_TRUE(session.add().ok()); // the second "Kelvaro" is known now; "recieve" is changed as it is met
    EXPECT_FALSE(session.next());
    EXPECT_EQ(d.toPlainText(), QStringLiteral("Please receive the parcel. See www.exmple.test or mail ann@exmple.test; NASA.\n"
                                              "The Kelvaro desk will receive it, and Kelvaro again."));
    EXPECT_EQ(session.changes(), 4);
    // "Ignore All" passes over the word for the rest of the check.
    QTextDocument e;
    e.setPlainText(QStringLiteral("zorp and zorp"));
    SpellSession ignoring(e, **checker);
    ASSERT_TRUE(ignoring.next());
    ignoring.ignoreAll();
    EXPECT_FALSE(ignoring.next());
}

TEST(SpellOptions, KeptInTheUsersFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Spell.cfg"));
    SpellOptions o = SpellOptions::load(path);
    EXPECT_TRUE(o.ignoreInternetAddresses && o.ignoreAbbreviations && o.checkRepeatedWords && o.checkDualCapitals);
    o.checkRepeatedWords = false;
    ASSERT_TRUE(o.save(path).ok());
    EXPECT_FALSE(SpellOptions::load(path).checkRepeatedWords);
    EXPECT_TRUE(SpellOptions::load(path).checkDualCapitals);
}
