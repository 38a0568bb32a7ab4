/*
 * Picks the words of a line that are worth checking, works out where the spelling files and
 * dictionaries lie, and remembers the checker's verdicts. The caret look-up runs the same split as
 * the whole line, so both agree on what a word is. CachedSpelling sits between an editor and the
 * checker, which is asked only for words not yet in the hash.
 */
#include "livespelling.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

namespace kv::spelling {

namespace {

// The blank-separated token around [start, end) is an address.
bool insideAddress(const QString &text, int start, int end)
{
    // The word finder splits an address at signs such as "@", so the span is widened to the blanks
    // around it: "site" in "joe@site" is judged as "joe@site".
    int from = start;
    while (from > 0 && !text.at(from - 1).isSpace())
        --from;
    int to = end;
    while (to < text.size() && !text.at(to).isSpace())
        ++to;
    const QString token = text.mid(from, to - from);
    return token.contains(QLatin1Char('@')) || token.contains(QStringLiteral("://")) ||
           token.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
}

QString userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

} // namespace

QString spellConfigPath()
{
    return QDir(userFolder()).filePath(QStringLiteral("Spell.cfg"));
}

QString userWordListPath()
{
    QString user = qEnvironmentVariable("USER");
    // Removing the slash keeps the result a single file name: "a/b" becomes "ab".
    user.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
    if (user.isEmpty() || user.startsWith(QLatin1Char('.')))
        user = QStringLiteral("user");
    return QDir(userFolder()).filePath(user + QStringLiteral(".adu"));
}

QList<WordSpan> checkableWords(const QString &text)
{
    QList<WordSpan> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = 0;
    while (start >= 0 && start < text.size()) {
        const int end = finder.toNextBoundary();
        if (end < 0)
            break;
        // Boundaries also enclose blanks and punctuation; only one that closes a word has this
        // flag.
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            int length = end - start;
            // A closing quote is not part of the word: "dogs'" is checked as "dogs".
            while (length > 0 && text.at(start + length - 1) == QLatin1Char('\''))
                --length;
            bool letter = false;
            bool digit = false;
            for (int i = start; i < start + length; ++i) {
                letter = letter || text.at(i).isLetter();
                digit = digit || text.at(i).isDigit();
            }
            if (letter && !digit && !insideAddress(text, start, start + length))
                words.append({start, length});
        }
        start = end;
    }
    return words;
}

std::optional<WordSpan> checkableWordAt(const QString &text, int position)
{
    // Both ends count: in "one two", position 3 still finds "one" and position 4 finds "two".
    for (const WordSpan &w : checkableWords(text))
        if (position >= w.start && position <= w.start + w.length)
            return w;
    return std::nullopt;
}

QStringList dictionaryFolders(const QString &programFolder, const QString &serverFolder)
{
    const QDir program(programFolder);
    // From "/opt/app/bin" the second folder is "/opt/Dictionaries".
    QStringList folders{programFolder, QDir::cleanPath(program.filePath(QStringLiteral("../../Dictionaries"))),
                        program.filePath(QStringLiteral("bin"))};
    if (!serverFolder.isEmpty())
        folders << QDir(serverFolder).filePath(QStringLiteral("EmailTemplates"));
    return folders;
}

Result<std::unique_ptr<SpellChecker>> openMainDictionary(const QStringList &folders, const QString &userWords)
{
    // "en_US" must stay last, as findDictionary tries only the last name in the system folder.
    auto base = findDictionary(folders, {QStringLiteral("American"), QStringLiteral("en_US")});
    if (!base)
        return base.failure();
    auto checker = HunspellChecker::open(*base, userWords);
    if (!checker)
        return checker.failure();
    return std::unique_ptr<SpellChecker>(std::move(*checker));
}

bool CachedSpelling::misspelled(const QString &word)
{
    // A stored false means misspelled, so a missing entry is told apart by the iterator, not by
    // the value.
    auto known = m_known.constFind(word);
    if (known != m_known.constEnd())
        return !*known;
    const bool right = m_checker.check(word);
    m_known.insert(word, right);
    return !right;
}

Result<void> CachedSpelling::addWord(const QString &word)
{
    Result<void> added = m_checker.addWord(word);
    // Forgotten even when adding failed, because the checker may have learnt the word before its
    // file could not be written.
    m_known.remove(word);
    return added;
}

} // namespace kv::spelling
