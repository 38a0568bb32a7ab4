#pragma once

// What an editor that checks spelling while the user types needs without
// widgets: the words of a line that are worth asking the dictionaries about,
// the word under the caret, and the main dictionary of a workstation.

#include "spellchecker.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kv::spelling {

struct WordSpan {
    int start = 0;
    int length = 0;
    friend bool operator==(const WordSpan &, const WordSpan &) = default;
};

// The words of one line: letters with apostrophes inside; a word with a
// digit in it, and the parts of a web or e-mail address, are left out.
QList<WordSpan> checkableWords(const QString &text);
// The checkable word that holds `position` (or ends right at it).
std::optional<WordSpan> checkableWordAt(const QString &text, int position);

// The user's spelling files: "Spell.cfg" (the checking options) and the word
// list "<user>.adu" in the program's folder of the user's configuration.
QString spellConfigPath();
QString userWordListPath();

// Where a workstation's main dictionary is looked for: the program's folder,
// "../../Dictionaries" and "bin" beside it, then the server folder's
// "EmailTemplates" (Debian's own folder comes last, by findDictionary).
QStringList dictionaryFolders(const QString &programFolder, const QString &serverFolder);
// The American dictionary ("American" or "en_US") of those folders, with the
// user's word list.
Result<std::unique_ptr<SpellChecker>> openMainDictionary(const QStringList &folders, const QString &userWords = {});

// Answers for the words of a document as it is typed: each word is asked
// once, then remembered until the checker learns a word.
class CachedSpelling {
public:
    explicit CachedSpelling(SpellChecker &checker) : m_checker(checker) {}
    bool misspelled(const QString &word);
    QStringList suggest(const QString &word) { return m_checker.suggest(word); }
    Result<void> addWord(const QString &word);
    SpellChecker &checker() { return m_checker; }

private:
    SpellChecker &m_checker;
    QHash<QString, bool> m_known;
};

} // namespace kv::spelling
