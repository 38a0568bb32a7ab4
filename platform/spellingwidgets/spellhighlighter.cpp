/*
 * Underlines misspelled words in a text document and offers replacements on the editor's context
 * menu. Qt calls highlightBlock for the blocks that need it, while a right click moves the caret
 * and fills a fresh menu for the word there. Both ask the same CachedSpelling, so the menu and the
 * underlining share their verdicts.
 */
#include "spellhighlighter.h"

#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace kv::spelling {

SpellHighlighter::SpellHighlighter(QTextDocument *document, SpellChecker &checker)
    : QSyntaxHighlighter(document), m_spelling(checker)
{
}

void SpellHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat wrong;
    wrong.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wrong.setUnderlineColor(Qt::red);
    // Qt clears the block's formats before each call, so a corrected word loses its underline
    // without further work.
    for (const WordSpan &w : checkableWords(text))
        if (m_spelling.misspelled(text.mid(w.start, w.length)))
            setFormat(w.start, w.length, wrong);
}

void fillSuggestionMenu(QMenu &menu, QTextEdit &editor, SpellHighlighter &highlighter)
{
    menu.clear();
    const QTextCursor caret = editor.textCursor();
    const QTextBlock block = caret.block();
    const auto word = checkableWordAt(block.text(), caret.positionInBlock());
    if (!word)
        return;
    const QString text = block.text().mid(word->start, word->length);
    if (!highlighter.spelling().misspelled(text))
        return;
    // Spans count from the block's start: a word at 4 in a block at 120 begins at document
    // position 124.
    const int from = block.position() + word->start;
    const int length = word->length;
    const QStringList suggestions = highlighter.spelling().suggest(text);
    for (const QString &s : suggestions) {
        QAction *a = menu.addAction(s);
        // The positions are fixed when the menu is filled, so it must be refilled once the text
        // has changed.
        QObject::connect(a, &QAction::triggered, &editor, [&editor, from, length, a] {
            QTextCursor c(editor.document());
            c.setPosition(from);
            c.setPosition(from + length, QTextCursor::KeepAnchor);
            c.insertText(a->text().remove(QLatin1Char('&')));
        });
    }
    if (suggestions.isEmpty())
        menu.addAction(QStringLiteral("(no suggestions)"))->setEnabled(false);
    menu.addSeparator();
}

SpellHighlighter *attachLiveSpelling(QTextEdit &editor, SpellChecker &checker)
{
    auto *highlighter = new SpellHighlighter(editor.document(), checker);
    // Without this policy the editor would not emit the signal connected below.
    editor.setContextMenuPolicy(Qt::CustomContextMenu);
    // With the highlighter as context object, the connection ends when it is deleted.
    QObject::connect(&editor, &QWidget::customContextMenuRequested, highlighter, [&editor, highlighter](const QPoint &at) {
        // The caret goes to the word clicked, as the menu speaks of it.
        editor.setTextCursor(editor.cursorForPosition(at));
        QMenu menu(&editor);
        fillSuggestionMenu(menu, editor, *highlighter);
        if (!menu.isEmpty())
            menu.exec(editor.viewport()->mapToGlobal(at));
    });
    return highlighter;
}

} // namespace kv::spelling
