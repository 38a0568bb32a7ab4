// Spelling while typing, without widgets: which words of a line are asked
// about, the word under the caret, the workstation's dictionary folders and
// the remembered answers.
#include <spelling/livespelling.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::spelling;

namespace {

// Cuts each span out of the text again, so a wrong start or length from checkableWords() shows up
// as a wrong word in the comparison.
QStringList wordsOf(const QString &text)
{
    QStringList words;
    for (const WordSpan &w : checkableWords(text))
        words << text.mid(w.start, w.length);
    return words;
}

// Knows the words it was given and counts the questions.
class ListChecker : public SpellChecker {
public:
    explicit ListChecker(QStringList words) : m_words(std::move(words)) {}
    bool check(const QString &word) override
    {
        // Counted before the lookup, so questions about known and unknown words alike raise the
        // figure that the cache test reads.
        ++asked;
        return m_words.contains(word);
    }
    QStringList suggest(const QString &) override { return {}; }
    kv::Result<void> addWord(const QString &word) override
    {
        // From here on check() answers true for this word, which is how the cache test notices
        // whether a question reached the checker again.
        m_words << word;
        return {};
    }
    int asked = 0;

private:
    QStringList m_words;
};

} // namespace

TEST(LiveSpelling, WordsOfALine)
{
    // An apostrophe counts inside a word but not at its end. A token with a digit, a mail address
    // or a web address drops out whole, so "3rd" leaves no "rd" behind.
    const struct {
        const char *text;
        QStringList words;
    } cases[] = {
        {"The printer's tray", {"The", "printer's", "tray"}},
        {"  leading and trailing  ", {"leading", "and", "trailing"}},
        {"model X200 on 3rd floor", {"model", "on", "floor"}},
        {"mail help@example.org or see https://example.org/help now", {"mail", "or", "see", "now"}},
        {"visit www.example.org today", {"visit", "today"}},
        {"quotes' end'", {"quotes", "end"}},
        {"Grüße, señor", {"Grüße", "señor"}},
        {"", {}},
        {"12 34 -- !!", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wordsOf(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST(LiveSpelling, TheWordUnderTheCaret)
{
    // "tset" covers positions 8 to 11, hence the span {8, 4}.
    const QString text = QStringLiteral("fix the tset now");
    EXPECT_EQ(checkableWordAt(text, 9), (WordSpan{8, 4}));
    EXPECT_EQ(checkableWordAt(text, 8), (WordSpan{8, 4})) << "at its start";
    // Position 12 is the blank after the last letter, where the caret stands when the word has
    // just been typed.
    EXPECT_EQ(checkableWordAt(text, 12), (WordSpan{8, 4})) << "right after its end";
    EXPECT_EQ(checkableWordAt(text, 0), (WordSpan{0, 3}));
    // "a" ends at 1 and "b" starts at 3, so a caret at 2 touches neither.
    EXPECT_FALSE(checkableWordAt(QStringLiteral("a  b"), 2)) << "between words";
    EXPECT_FALSE(checkableWordAt(QString(), 0));
}

TEST(LiveSpelling, DictionaryFoldersOfAWorkstation)
{
    // The comparison covers the order too, since the folders are searched from first to last.
    EXPECT_EQ(dictionaryFolders(QStringLiteral("/opt/kv/bin"), QStringLiteral("/srv/kelvaro")),
              (QStringList{QStringLiteral("/opt/kv/bin"), QStringLiteral("/opt/Dictionaries"), QStringLiteral("/opt/kv/bin/bin"),
                           QStringLiteral("/srv/kelvaro/EmailTemplates")}));
    // An empty second argument drops the EmailTemplates entry: 4 - 1 = 3.
    EXPECT_EQ(dictionaryFolders(QStringLiteral("/opt/kv/bin"), QString()).size(), 3);

    // A folder's own American dictionary comes before the system's.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QFile::copy does not create folders, so this one has to exist before the pair is copied in.
    QDir(dir.path()).mkpath(QStringLiteral("EmailTemplates"));
    // With no folders given, the search goes straight to the system's dictionaries. The result is
    // a base path to which ".aff" and ".dic" are appended below.
    auto system = findDictionary({}, {QStringLiteral("en_US")});
    ASSERT_TRUE(system.ok()) << "hunspell-en-us is not installed";
    for (const char *ext : {".aff", ".dic"})
        ASSERT_TRUE(QFile::copy(*system + QLatin1String(ext), dir.filePath(QStringLiteral("EmailTemplates/American")) + QLatin1String(ext)));
    // "none" was not created, so the copied pair is the one dictionary to be found in the listed
    // folders.
    auto checker = openMainDictionary(dictionaryFolders(dir.filePath(QStringLiteral("none")), dir.path()));
    ASSERT_TRUE(checker.ok()) << checker.error().toStdString();
    EXPECT_TRUE((*checker)->check(QStringLiteral("printer")));
}

TEST(LiveSpelling, EachWordIsAskedOnceUntilOneIsAdded)
{
    ListChecker checker({QStringLiteral("known")});
    // The cache puts its questions to this very checker object, as the counter read below shows;
    // the checker is declared first and so outlives it.
    CachedSpelling spelling(checker);
    EXPECT_FALSE(spelling.misspelled(QStringLiteral("known")));
    EXPECT_TRUE(spelling.misspelled(QStringLiteral("Kelvaro")));
    EXPECT_TRUE(spelling.misspelled(QStringLiteral("Kelvaro")));
    EXPECT_FALSE(spelling.misspelled(QStringLiteral("known")));
    // Four questions about two words reach the checker twice: a "misspelled" answer is remembered
    // just like a "known" one.
    EXPECT_EQ(checker.asked, 2);
    ASSERT_TRUE(spelling.addWord(QStringLiteral("Kelvaro")));
    EXPECT_FALSE(spelling.misspelled(QStringLiteral("Kelvaro"))) << "an added word is asked again";
    // Adding the word asks nothing itself; the one question after it makes 2 + 1 = 3.
    EXPECT_EQ(checker.asked, 3);
}
