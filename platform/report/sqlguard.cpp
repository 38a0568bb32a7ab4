#include "sqlguard.h"

#include <QSet>

namespace kv::report {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Where a "$tag$" opening a dollar-quoted text ends (the index after its
// second "$"), or -1 when none starts at `i`. A "$" inside a word ("a$b") or
// before a digit ("$1", a positional parameter) opens nothing.
qsizetype dollarTagEnd(const QString &sql, qsizetype i)
{
    if (sql[i] != u'$' || (i > 0 && isWordChar(sql[i - 1])))
        return -1;
    qsizetype j = i + 1;
    if (j < sql.size() && sql[j].isDigit())
        return -1;
    while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
        ++j;
    return j < sql.size() && sql[j] == u'$' ? j + 1 : -1;
}

// What the scanner saw that makes a text unfit to judge.
enum class Flaw { None, Unterminated, NestedComment, UnicodeEscape };

// Calls `word(text, position)` for every bare word outside quotes and
// comments, `quotedName(text, position)` for every "quoted" identifier and
// `symbol(ch, position)` for every other character there. It knows the
// quoting of both engines: '...' with doubled quotes, E'...' with backslash
// escapes, $$...$$ and $tag$...$tag$, "...", [...] and `...` names, -- and
// /* */ comments. Whatever it cannot read the same way as both engines (a
// quote or comment left open, a comment inside a comment, U& escapes) is
// returned as a flaw, and the text is refused rather than guessed at.
template <typename Word, typename QuotedName, typename Symbol>
Flaw scan(const QString &sql, Word word, QuotedName quotedName, Symbol symbol)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const bool wordStart = i == 0 || !isWordChar(sql[i - 1]);
        if ((c == u'E' || c == u'e') && wordStart && i + 1 < n && sql[i + 1] == u'\'') {
            // E'...': a backslash takes the next character, quote included.
            i += 2;
            for (;;) {
                if (i >= n)
                    return Flaw::Unterminated;
                if (sql[i] == u'\\') {
                    i += 2;
                    continue;
                }
                if (sql[i] == u'\'') {
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if ((c == u'U' || c == u'u') && wordStart && i + 2 < n && sql[i + 1] == u'&'
                   && (sql[i + 2] == u'\'' || sql[i + 2] == u'"')) {
            return Flaw::UnicodeEscape;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            const QChar close = c;
            const qsizetype start = i + 1;
            ++i;
            for (;;) {
                if (i >= n)
                    return Flaw::Unterminated;
                if (sql[i] == close) {
                    if (i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            if (close == u'"')
                quotedName(sql.mid(start, i - start).replace(QStringLiteral("\"\""), QStringLiteral("\"")), start - 1);
            ++i;
        } else if (const qsizetype tagEnd = dollarTagEnd(sql, i); tagEnd > 0) {
            const QString tag = sql.mid(i, tagEnd - i);
            const qsizetype close = sql.indexOf(tag, tagEnd);
            if (close < 0)
                return Flaw::Unterminated;
            i = close + tag.size();
        } else if (c == u'[') {
            const qsizetype close = sql.indexOf(u']', i + 1);
            if (close < 0)
                return Flaw::Unterminated;
            i = close + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // PostgreSQL nests block comments, SQLite does not: a comment
            // inside a comment would end in different places.
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0)
                return Flaw::Unterminated;
            if (sql.indexOf(QStringLiteral("/*"), i + 2) >= 0 && sql.indexOf(QStringLiteral("/*"), i + 2) < close)
                return Flaw::NestedComment;
            i = close + 2;
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            word(sql.mid(start, i - start), start);
        } else {
            symbol(c, i);
            ++i;
        }
    }
    return Flaw::None;
}

template <typename Word, typename Symbol>
Flaw scan(const QString &sql, Word word, Symbol symbol)
{
    return scan(sql, word, [](const QString &, qsizetype) {}, symbol);
}

// Functions that act outside the statement's transaction or outside the
// database: they escape a read-only transaction that is rolled back (locks
// held by the session, other sessions ended, files read, statements run from
// text, sequences moved, settings changed, waiting).
bool isRefusedFunction(const QString &name)
{
    static const QSet<QString> exact = {
        QStringLiteral("setval"),          QStringLiteral("nextval"),        QStringLiteral("set_config"),
        QStringLiteral("pg_sleep"),        QStringLiteral("pg_sleep_for"),   QStringLiteral("pg_sleep_until"),
        QStringLiteral("pg_notify"),       QStringLiteral("pg_reload_conf"), QStringLiteral("pg_rotate_logfile"),
        QStringLiteral("pg_promote"),      QStringLiteral("txid_current"),   QStringLiteral("pg_current_xact_id"),
        QStringLiteral("load_extension"),  QStringLiteral("readfile"),       QStringLiteral("writefile"),
        QStringLiteral("fts3_tokenizer"),  QStringLiteral("edit"),
    };
    static const QStringList prefixes = {
        QStringLiteral("pg_advisory"),  QStringLiteral("pg_try_advisory"), QStringLiteral("pg_terminate"),
        QStringLiteral("pg_cancel"),    QStringLiteral("pg_read"),         QStringLiteral("pg_ls_"),
        QStringLiteral("pg_stat_file"), QStringLiteral("pg_file"),         QStringLiteral("pg_stat_reset"),
        QStringLiteral("pg_switch"),    QStringLiteral("pg_create"),       QStringLiteral("pg_drop"),
        QStringLiteral("pg_replication"), QStringLiteral("pg_logical"),    QStringLiteral("pg_backup"),
        QStringLiteral("pg_start_backup"), QStringLiteral("pg_stop_backup"), QStringLiteral("pg_wal_replay"),
        QStringLiteral("pg_log_"),      QStringLiteral("pg_import"),       QStringLiteral("lo_"),
        QStringLiteral("dblink"),
    };
    const QString lower = name.toLower();
    if (exact.contains(lower))
        return true;
    for (const QString &prefix : prefixes)
        if (lower.startsWith(prefix))
            return true;
    // query_to_xml and its kin run a statement given as text.
    return lower.contains(QLatin1String("_to_xml"));
}

} // namespace

Result<void> checkSelectOnly(const QString &sql)
{
    static const QSet<QString> refused = {
        QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"),
        QStringLiteral("REPLACE"),
        QStringLiteral("MERGE"),
        QStringLiteral("UPSERT"),
        QStringLiteral("CREATE"),
        QStringLiteral("DROP"),
        QStringLiteral("ALTER"),
        QStringLiteral("TRUNCATE"),
        QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"),
        QStringLiteral("PRAGMA"),
        QStringLiteral("VACUUM"),
        QStringLiteral("REINDEX"),
        QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),
        QStringLiteral("COPY"),
        QStringLiteral("EXEC"),
        QStringLiteral("EXECUTE"),
        QStringLiteral("CALL"),
        QStringLiteral("INTO"),
        QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"),
        QStringLiteral("SAVEPOINT"),
        QStringLiteral("RELEASE"),
        QStringLiteral("BEGIN"),
        QStringLiteral("LOCK"),
        QStringLiteral("LISTEN"),
        QStringLiteral("NOTIFY"),
    };
    QString first;
    QString bad;
    QString badFunction;
    qsizetype semicolon = -1;
    bool afterSemicolon = false;
    // A name followed by "(" (spaces and comments between do not count) is a call.
    QString pendingName;
    const auto call = [&](QChar c) {
        if (c == u'(' && !pendingName.isEmpty() && badFunction.isEmpty() && isRefusedFunction(pendingName))
            badFunction = pendingName;
        if (!c.isSpace())
            pendingName.clear();
    };
    const Flaw flaw = scan(
        sql,
        [&](const QString &w, qsizetype) {
            if (semicolon >= 0)
                afterSemicolon = true;
            if (first.isEmpty())
                first = w.toUpper();
            if (bad.isEmpty() && refused.contains(w.toUpper()))
                bad = w;
            pendingName = w;
        },
        [&](const QString &name, qsizetype) {
            if (semicolon >= 0)
                afterSemicolon = true;
            pendingName = name;
        },
        [&](QChar c, qsizetype pos) {
            call(c);
            if (c == u';' && semicolon < 0)
                semicolon = pos;
            else if (semicolon >= 0 && !c.isSpace())
                afterSemicolon = true;
        });
    switch (flaw) {
    case Flaw::None:
        break;
    case Flaw::Unterminated:
        return makeError(ErrorKind::Refused,
                         QStringLiteral("a report's SELECT statement leaves a quoted text, a name or a comment open"));
    case Flaw::NestedComment:
        return makeError(ErrorKind::Refused, QStringLiteral("a report's SELECT statement may not hold a comment inside "
                                                            "a comment"));
    case Flaw::UnicodeEscape:
        return makeError(ErrorKind::Refused,
                         QStringLiteral("a report's SELECT statement may not write texts or names with U& escapes"));
    }
    if (first != QLatin1String("SELECT"))
        return makeError(ErrorKind::Refused, QStringLiteral("only a SELECT statement may run in a report"));
    if (afterSemicolon)
        return makeError(ErrorKind::Refused, QStringLiteral("a report dataset may hold only one statement"));
    if (!bad.isEmpty())
        return makeError(ErrorKind::Refused,
                         QStringLiteral("\"%1\" may not appear in a report's SELECT statement").arg(bad));
    if (!badFunction.isEmpty())
        return makeError(ErrorKind::Refused,
                         QStringLiteral("the function \"%1\" may not be called in a report's SELECT statement")
                             .arg(badFunction));
    return {};
}

QStringList sqlParameterNames(const QString &sql)
{
    QStringList names;
    bool colon = false;
    qsizetype colonAt = -2;
    (void)scan(
        sql,
        [&](const QString &w, qsizetype pos) {
            if (colon && colonAt == pos - 1) {
                bool seen = false;
                for (const QString &n : std::as_const(names))
                    seen = seen || n.compare(w, Qt::CaseInsensitive) == 0;
                if (!seen)
                    names.append(w);
            }
            colon = false;
        },
        [&](QChar c, qsizetype pos) {
            if (c == u':') {
                // "::" is a cast, not a parameter.
                if (colon && colonAt == pos - 1) {
                    colon = false;
                    colonAt = -2;
                    return;
                }
                colon = true;
                colonAt = pos;
            } else {
                colon = false;
            }
        });
    return names;
}

} // namespace kv::report
