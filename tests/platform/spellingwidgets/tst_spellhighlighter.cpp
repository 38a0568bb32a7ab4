// Spelling checked in a real editor offscreen over Debian's American
// dictionary: unknown words are underlined, the context menu offers the
// suggestions for the caret's word and a chosen one replaces it.
#include <spellingwidgets/spellhighlighter.h>

#include <QApplication>
#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace kv::spelling;

namespace {

// Qt allows one application object per process and keeps referring to argc and argv, so all of
// them are static and outlive every test.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "tst_spellhighlighter";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::unique_ptr<SpellChecker> american()
{
    // An empty folder list leaves the system's own dictionary to be opened.
    auto checker = openMainDictionary({});
    EXPECT_TRUE(checker.ok()) << "hunspell-en-us is not installed";
    // A failed open becomes a null pointer, which the test stops at before using the checker.
    return checker ? std::move(*checker) : nullptr;
}

// The words of the first block drawn with the spelling underline.
QStringList underlined(QTextEdit &editor)
{
    QStringList words;
    const QTextBlock block = editor.document()->firstBlock();
    // The underlines lie in the formats of the block's layout; the document's own character
    // formats do not carry them.
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            words << block.text().mid(r.start, r.length);
    return words;
}

void caretAt(QTextEdit &editor, int position)
{
    // textCursor() returns a copy, so the moved cursor has to be set again to take effect.
    QTextCursor c = editor.textCursor();
    c.setPosition(position);
    editor.setTextCursor(c);
}

} // namespace

TEST(SpellHighlighter, UnknownWordsAreUnderlinedAndSuggestionsReplaceThem)
{
    // The application object must exist before the first widget is made.
    application();
    auto checker = american();
    ASSERT_NE(checker, nullptr);
    QTextEdit editor;
    SpellHighlighter *highlighter = attachLiveSpelling(editor, *checker);
    editor.setPlainText(QStringLiteral("Please recieve the tset printer XQZWQ at 9am"));
    // No event loop runs in between, so the underlines must be there as soon as the text is set.
    // "9am" contains a digit and is not checked.
    EXPECT_EQ(underlined(editor), (QStringList{QStringLiteral("recieve"), QStringLiteral("tset"), QStringLiteral("XQZWQ")}));
    EXPECT_EQ(editor.contextMenuPolicy(), Qt::CustomContextMenu);

    QMenu menu;
    // "Please " fills positions 0 to 6 and the wrong word 7 to 13, so 9 lies inside it.
    caretAt(editor, 9); // in "recieve"
    fillSuggestionMenu(menu, editor, *highlighter);
    QStringList captions;
    // A separator is written as "-", so its place among the suggestions can be checked like a
    // caption.
    for (QAction *a : menu.actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    ASSERT_TRUE(captions.contains(QStringLiteral("receive"))) << captions.join(u'|').toStdString();
    EXPECT_EQ(captions.last(), QStringLiteral("-"));
    // Triggering the entry replaces the caret's word in the editor; the rest of the line must stay
    // as it was.
    for (QAction *a : menu.actions())
        if (a->text() == QStringLiteral("receive"))
            a->trigger();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Please receive the tset printer XQZWQ at 9am"));
    EXPECT_FALSE(underlined(editor).contains(QStringLiteral("receive")));

    // A word spelt right: the menu stays empty.
    caretAt(editor, 2);
    // The menu still holds the entries of the first call and is not cleared here, so finding it
    // empty shows that filling it takes old entries off first.
    fillSuggestionMenu(menu, editor, *highlighter);
    EXPECT_TRUE(menu.isEmpty());
    // A word without suggestions.
    caretAt(editor, editor.toPlainText().indexOf(QStringLiteral("XQZWQ")) + 1);
    fillSuggestionMenu(menu, editor, *highlighter);
    const auto actions = menu.actions();
    // Whether Hunspell has a suggestion for this word depends on the installed dictionary, so both
    // outcomes are accepted: a disabled placeholder with a separator, or real entries.
    if (!actions.isEmpty() && actions.first()->text() == QStringLiteral("(no suggestions)")) {
        EXPECT_FALSE(actions.first()->isEnabled());
        ASSERT_EQ(actions.size(), 2);
        EXPECT_TRUE(actions.at(1)->isSeparator());
    } else {
        EXPECT_FALSE(actions.isEmpty()) << "a misspelled word always gets entries";
    }
    // Deleted by hand while the editor and the checker are both still alive.
    delete highlighter;
}
