// The Hunspell checker over Debian's American English dictionary: words,
// suggestions, the user's own words kept on disk, and where a dictionary is
// found.
#include <spelling/spellchecker.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::spelling;

namespace {

// Gives the base path without an extension, or an empty string when there is no such dictionary.
// gtest's ASSERT macros need a void function, so the caller has to judge the empty result.
QString systemDictionary()
{
    auto found = findDictionary({}, {QStringLiteral("en_US")});
    return found ? *found : QString();
}

} // namespace

TEST(HunspellChecker, KnowsWordsAndSuggests)
{
    const QString base = systemDictionary();
    ASSERT_FALSE(base.isEmpty()) << "hunspell-en-us is not installed";
    auto checker = HunspellChecker::open(base);
    ASSERT_TRUE(checker.ok()) << checker.error().toStdString();
    // Empty text and text with a line break count as right, so neither is reported as an error.
    struct Case {
        const char *word;
        bool right;
    } cases[] = {{"printer", true}, {"Printer", true}, {"don't", true}, {"recieve", false}, {"prnter", false},
                 {"", true}, {"two\nlines", true}};
    for (const Case &c : cases)
        EXPECT_EQ((*checker)->check(QString::fromUtf8(c.word)), c.right) << c.word;
    EXPECT_TRUE((*checker)->suggest(QStringLiteral("recieve")).contains(QStringLiteral("receive")));
    // Text that check() lets pass because of its line break gets no suggestions either.
    EXPECT_TRUE((*checker)->suggest(QStringLiteral("two\nlines")).isEmpty());
}

TEST(HunspellChecker, AddedWordsAreKeptForTheNextRun)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet; keeping the first word has to create it.
    const QString words = dir.filePath(QStringLiteral("sub/ann.adu"));
    {
        // The inner scope ends this checker before the file is read, as the end of a program run
        // would.
        auto checker = HunspellChecker::open(systemDictionary(), words);
        ASSERT_TRUE(checker.ok());
        EXPECT_FALSE((*checker)->check(QStringLiteral("Kelvaro")));
        ASSERT_TRUE((*checker)->addWord(QStringLiteral("Kelvaro")).ok());
        ASSERT_TRUE((*checker)->addWord(QStringLiteral("Quenlix")).ok());
        EXPECT_TRUE((*checker)->check(QStringLiteral("Kelvaro")));
        // The file holds one word to a line, so a word with a line break would come back as two.
        // It is refused and leaves no trace in the bytes compared below.
        EXPECT_FALSE((*checker)->addWord(QStringLiteral("two\nwords")).ok());
    }
    QFile file(words);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Words stand in the order they were added, each closed by a single line feed.
    EXPECT_EQ(file.readAll(), QByteArray("Kelvaro\nQuenlix\n"));
    // This checker was not given the words, so it can know them through the file alone.
    auto again = HunspellChecker::open(systemDictionary(), words);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE((*again)->check(QStringLiteral("Quenlix")));
}

TEST(FindDictionary, FoldersInOrderThenTheSystemsOwn)
{
    QTemporaryDir first, second;
    const QString system = systemDictionary();
    for (const QString &ext : {QStringLiteral(".aff"), QStringLiteral(".dic")}) {
        ASSERT_TRUE(QFile::copy(system + ext, second.filePath(QStringLiteral("American") + ext)));
        ASSERT_TRUE(QFile::copy(system + ext, second.filePath(QStringLiteral("en_US") + ext)));
    }
    // Only half a pair in the first folder: it does not count.
    QFile half(first.filePath(QStringLiteral("American.aff")));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.close();
    const QStringList names{QStringLiteral("American"), QStringLiteral("en_US")};
    // The first folder has no complete pair and is passed over. The second has both names, and
    // "American" wins because it comes first in the list of names.
    EXPECT_EQ(findDictionary({first.path(), second.path()}, names).valueOr(QString()), second.filePath(QStringLiteral("American")));
    // Without a complete pair in the folder the search falls through to the system and ends at the
    // same base that systemDictionary() found.
    EXPECT_EQ(findDictionary({first.path()}, names).valueOr(QString()), system);
    auto none = findDictionary({first.path()}, {QStringLiteral("Klingon")});
    ASSERT_FALSE(none.ok());
    EXPECT_TRUE(none.failedWith(kv::ErrorKind::NotFound));
    // An .aff file without its .dic is not enough to open a checker.
    EXPECT_FALSE(HunspellChecker::open(first.filePath(QStringLiteral("American"))).ok());
}
