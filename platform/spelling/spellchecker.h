#pragma once

// Spelling: one interface over the dictionaries, and the Hunspell checker
// behind it. A checker knows the words of its main dictionary and of the
// user's own word list; words the user adds are kept in that list, one word a
// line, and stay for the next run.

#include <core/result.h>

#include <QString>
#include <QStringList>

#include <memory>

namespace kv::spelling {

class SpellChecker {
public:
    virtual ~SpellChecker() = default;
    // True when the word is spelt right (or the user added it).
    virtual bool check(const QString &word) = 0;
    // Suggestions for a word, best first.
    virtual QStringList suggest(const QString &word) = 0;
    // Adds the word to the user's list (kept on disk when the checker has one).
    virtual Result<void> addWord(const QString &word) = 0;
};

// Where a main dictionary (an ".aff" and ".dic" pair) is looked for: each of
// `folders`, for each of `names` in order; then the system's dictionary folder
// for the last name. The path without its extension; NotFound names the names.
Result<QString> findDictionary(const QStringList &folders, const QStringList &names);

class HunspellChecker : public SpellChecker {
public:
    ~HunspellChecker() override;
    // Opens the dictionary `basePath` (".aff" and ".dic" beside each other)
    // and the user's word list `userWords` (made when the first word is
    // added; empty: added words last for this run only).
    static Result<std::unique_ptr<HunspellChecker>> open(const QString &basePath, const QString &userWords = {});

    bool check(const QString &word) override;
    QStringList suggest(const QString &word) override;
    Result<void> addWord(const QString &word) override;

private:
    HunspellChecker() = default;
    QByteArray encode(const QString &word) const;
    QString decode(const char *text) const;

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    bool m_utf8 = true;
    QString m_userWords;
};

} // namespace kv::spelling
