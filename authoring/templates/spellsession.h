#pragma once
// Checking the spelling of a whole document, without widgets: the words are
// walked from the start, each problem (a word the dictionaries do not know, a
// word repeated, a word with two capitals) is offered with suggestions, and
// the user's answer (change, change all, ignore, ignore all, add) is carried
// out on the document. The options are the user's own, kept in "Spell.cfg".
#include <spelling/livespelling.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace kv::authoring {

struct SpellOptions {
    bool ignoreInternetAddresses = true; // web and e-mail addresses are not checked
    bool ignoreAbbreviations = true;     // words in capitals are not checked
    bool checkRepeatedWords = true;      // "the the"
    bool checkDualCapitals = true;       // "THe"
    // The options kept in `path` (defaults when it is missing).
    static SpellOptions load(const QString &path);
    Result<void> save(const QString &path) const;
};

using spelling::spellConfigPath;
using spelling::userWordListPath;

class SpellSession {
public:
    enum class Kind { Misspelled, Repeated, DualCapitals };
    struct Problem {
        QString word;
        Kind kind = Kind::Misspelled;
        QStringList suggestions;
        int position = 0; // of the word in the document
    };

    SpellSession(QTextDocument &document, spelling::SpellChecker &checker, SpellOptions options = {});

    // The next problem after the last one answered; nullopt at the end.
    std::optional<Problem> next();
    const std::optional<Problem> &current() const { return m_current; }
    // The answers to the current problem.
    void change(const QString &replacement);
    void changeAll(const QString &replacement);
    void ignore();
    void ignoreAll();
    Result<void> add();
    int changes() const { return m_changes; }

private:
    std::optional<Problem> check(const QString &word, int position, const QString &previous);
    QTextCursor currentWord() const;

    QTextDocument &m_document;
    spelling::SpellChecker &m_checker;
    SpellOptions m_options;
    int m_position = 0; // where the walk goes on
    QString m_previousWord;
    std::optional<Problem> m_current;
    QSet<QString> m_ignored;
    QHash<QString, QString> m_changeAll;
    int m_changes = 0;
};

} // namespace kv::authoring
