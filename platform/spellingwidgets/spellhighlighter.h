#pragma once

// Spelling checked while the user types: words the dictionaries do not know
// are underlined with a red wave, and the editor's context menu offers the
// checker's suggestions for the word under the caret.

#include <spelling/livespelling.h>

#include <QSyntaxHighlighter>

class QMenu;
class QTextEdit;

namespace kv::spelling {

class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(QTextDocument *document, SpellChecker &checker);

    CachedSpelling &spelling() { return m_spelling; }

protected:
    void highlightBlock(const QString &text) override;

private:
    CachedSpelling m_spelling;
};

// Rebuilds `menu` for the caret of `editor`: when the caret is on a
// misspelled word, one entry a suggestion (choosing one replaces the word
// by the entry's caption without its "&") or a disabled "(no suggestions)",
// then a separator; otherwise the menu is left empty.
void fillSuggestionMenu(QMenu &menu, QTextEdit &editor, SpellHighlighter &highlighter);

// Checks `editor` as it is typed in, and shows the suggestions on its
// context menu (nothing when the caret is on a word spelt right). The
// highlighter belongs to the editor's document.
SpellHighlighter *attachLiveSpelling(QTextEdit &editor, SpellChecker &checker);

} // namespace kv::spelling
