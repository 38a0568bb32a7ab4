/*
 * Walks a document word by word and stops at each problem until it is answered. next() resumes at
 * m_position and keeps what it finds in m_current; an answer acts on that problem, moves
 * m_position behind the word and clears m_current. Each problem needs its answer before next() is
 * called again, since m_previousWord already holds the word. Positions are absolute, so the text
 * must not be edited elsewhere between a problem and its answer.
 */
#include "spellsession.h"

#include <QDir>
#include <QSettings>
#include <QTextBlock>
#include <QTextBoundaryFinder>

namespace kv::authoring {

namespace {

bool internetAddress(const QString &word)
{
    return word.contains(QStringLiteral("://")) || word.startsWith(QStringLiteral("www."), Qt::CaseInsensitive) ||
           word.contains(QLatin1Char('@'));
}

bool allCapitals(const QString &word)
{
    // A word without letters does not count as capitals, though it has no small letter either.
    bool letter = false;
    for (QChar c : word) {
        if (c.isLower())
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

bool dualCapitals(const QString &word)
{
    // The third letter must be small: "THe" matches, while "THE" and "TH" do not.
    return word.size() >= 3 && word.at(0).isUpper() && word.at(1).isUpper() && word.at(2).isLower();
}

} // namespace

SpellOptions SpellOptions::load(const QString &path)
{
    // The members' initial values serve as the fallbacks below, so a missing file or key leaves
    // the default.
    SpellOptions o;
    const QSettings s(path, QSettings::IniFormat);
    o.ignoreInternetAddresses = s.value(QStringLiteral("Spelling/IgnoreInternetAddresses"), o.ignoreInternetAddresses).toBool();
    o.ignoreAbbreviations = s.value(QStringLiteral("Spelling/IgnoreAbbreviations"), o.ignoreAbbreviations).toBool();
    o.checkRepeatedWords = s.value(QStringLiteral("Spelling/RepeatedWords"), o.checkRepeatedWords).toBool();
    o.checkDualCapitals = s.value(QStringLiteral("Spelling/DualCapitals"), o.checkDualCapitals).toBool();
    return o;
}

Result<void> SpellOptions::save(const QString &path) const
{
    QSettings s(path, QSettings::IniFormat);
    s.setValue(QStringLiteral("Spelling/IgnoreInternetAddresses"), ignoreInternetAddresses);
    s.setValue(QStringLiteral("Spelling/IgnoreAbbreviations"), ignoreAbbreviations);
    s.setValue(QStringLiteral("Spelling/RepeatedWords"), checkRepeatedWords);
    s.setValue(QStringLiteral("Spelling/DualCapitals"), checkDualCapitals);
    // Writes the file now; without it a failed write would not yet show in status().
    s.sync();
    if (s.status() != QSettings::NoError)
        return makeError(ErrorKind::Io, QStringLiteral("The spelling options could not be saved in %1.").arg(path));
    return {};
}

SpellSession::SpellSession(QTextDocument &document, spelling::SpellChecker &checker, SpellOptions options)
    : m_document(document), m_checker(checker), m_options(options)
{
}

// The order of the tests matters. Ignored words pass before anything else, and a repetition is
// looked for before capitals are let through, so "THE THE" is still reported. The dictionary is
// asked last.
std::optional<SpellSession::Problem> SpellSession::check(const QString &word, int position, const QString &previous)
{
    // The match is exact: ignoring "foo" does not cover "Foo".
    if (m_ignored.contains(word))
        return std::nullopt;
    bool hasLetter = false;
    for (QChar c : word) {
        if (c.isDigit())
            return std::nullopt; // part numbers and dates are not words
        hasLetter = hasLetter || c.isLetter();
    }
    if (!hasLetter)
        return std::nullopt;
    if (m_options.ignoreInternetAddresses && internetAddress(word))
        return std::nullopt;
    if (m_options.checkRepeatedWords && !previous.isEmpty() && previous.compare(word, Qt::CaseInsensitive) == 0)
        return Problem{word, Kind::Repeated, {}, position};
    // A single capital letter is no abbreviation and goes on to the dictionary.
    if (m_options.ignoreAbbreviations && word.size() > 1 && allCapitals(word))
        return std::nullopt;
    if (m_options.checkDualCapitals && dualCapitals(word)) {
        // "THe" becomes "the", then gets its first letter back: "The".
        QString fixed = word.toLower();
        fixed[0] = word.at(0);
        return Problem{word, Kind::DualCapitals, {fixed}, position};
    }
    if (m_checker.check(word))
        return std::nullopt;
    return Problem{word, Kind::Misspelled, m_checker.suggest(word), position};
}

std::optional<SpellSession::Problem> SpellSession::next()
{
    m_current.reset();
    for (QTextBlock block = m_document.findBlock(m_position); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
        int from = qMax(0, m_position - block.position());
        words.setPosition(from);
        // A resume point inside a word goes back to the word's start; the test against m_position
        // below then passes over that word.
        if (!words.isAtBoundary())
            words.toPreviousBoundary();
        int start = words.position();
        while (start >= 0 && start < text.size()) {
            const int end = words.toNextBoundary();
            if (end < 0)
                break;
            // The reasons belong to the boundary just reached, so this is true when the piece from
            // start to end is a word.
            if (words.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
                // An address is one word: take it whole up to the next blank.
                int wordEnd = end;
                // The finder breaks "me@host" at the sign, so the piece is stretched to the next
                // blank and tested as a whole. If that is no address, the stretch is dropped.
                if (m_options.ignoreInternetAddresses) {
                    while (wordEnd < text.size() && !text.at(wordEnd).isSpace())
                        ++wordEnd;
                    const QString whole = text.mid(start, wordEnd - start);
                    if (!internetAddress(whole))
                        wordEnd = end;
                }
                QString word = text.mid(start, wordEnd - start);
                // Only the end is cut, so position stays right, and a later change leaves the
                // quotes in the document.
                while (word.endsWith(QLatin1Char('\'')))
                    word.chop(1);
                const int position = block.position() + start;
                if (position >= m_position) {
                    const QString previous = m_previousWord;
                    m_previousWord = word;
                    if (auto problem = check(word, position, previous)) {
                        // A word changed by "Change All" is changed where it is met.
                        if (problem->kind == Kind::Misspelled && m_changeAll.contains(word)) {
                            m_current = problem;
                            // change() edits the document, which makes text and the finder stale.
                            // The walk therefore starts afresh from the new m_position instead of
                            // going on in this loop.
                            change(m_changeAll.value(word));
                            return next();
                        }
                        m_current = problem;
                        return m_current;
                    }
                }
                if (wordEnd != end) {
                    words.setPosition(wordEnd);
                    start = wordEnd;
                    continue;
                }
            } else if (!text.mid(start, end - start).trimmed().isEmpty()) {
                // Punctuation between words breaks a repetition ("end. End").
                m_previousWord.clear();
            }
            start = end;
        }
        // The length counts the block's separator, so this is the start of the next block. After
        // the last block no block is found there, and further calls return nullopt. Clearing the
        // previous word keeps a repetition from reaching across paragraphs.
        m_position = block.position() + block.length();
        m_previousWord.clear();
    }
    return std::nullopt;
}

QTextCursor SpellSession::currentWord() const
{
    // Needs a current problem; the callers test m_current first.
    QTextCursor c(&m_document);
    c.setPosition(m_current->position);
    c.setPosition(m_current->position + int(m_current->word.size()), QTextCursor::KeepAnchor);
    return c;
}

void SpellSession::change(const QString &replacement)
{
    if (!m_current)
        return;
    QTextCursor c = currentWord();
    if (m_current->kind == Kind::Repeated && replacement.isEmpty()) {
        // Deleting a repeated word takes the blank before it too.
        c.setPosition(m_current->position);
        // For "the the" the second word is at 4 and 3 long, so 3 to 7 is selected and "the"
        // remains.
        c.movePosition(QTextCursor::PreviousCharacter);
        c.setPosition(m_current->position + int(m_current->word.size()), QTextCursor::KeepAnchor);
    }
    c.insertText(replacement);
    // The walk goes on behind the new text, so a replacement is not checked itself, but the same
    // word following it counts as repeated.
    m_position = c.position();
    m_previousWord = replacement;
    ++m_changes;
    m_current.reset();
}

void SpellSession::changeAll(const QString &replacement)
{
    if (!m_current)
        return;
    // Stored before change() clears m_current. Later places are changed by next() when it meets
    // them, not here.
    m_changeAll.insert(m_current->word, replacement);
    change(replacement);
}

void SpellSession::ignore()
{
    if (!m_current)
        return;
    // m_previousWord keeps the ignored word, so a repetition right after it is still found.
    m_position = m_current->position + int(m_current->word.size());
    m_current.reset();
}

void SpellSession::ignoreAll()
{
    if (!m_current)
        return;
    m_ignored.insert(m_current->word);
    ignore();
}

Result<void> SpellSession::add()
{
    if (!m_current)
        return {};
    auto added = m_checker.addWord(m_current->word);
    // The walk moves on even when the word could not be stored; the caller learns of that from the
    // result.
    ignore();
    return added;
}

} // namespace kv::authoring
