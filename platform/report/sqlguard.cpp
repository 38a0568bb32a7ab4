#include "sqlguard.h"

#include <QSet>

namespace kv::report {

namespace {

// Both engines take every character beyond ASCII as part of a name.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80; }
bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }

// Whether the letters `w` right after digits belong to the number: an
// exponent ("e5"), a base ("x1F", "o17", "b101") or digit groups ("_000").
bool isNumberSuffix(const QString &w)
{
    const auto all = [&](auto fits) {
        for (qsizetype k = 1; k < w.size(); ++k)
            if (!fits(w[k]))
                return false;
        return true;
    };
    const auto isDigitOrGroup = [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'_'; };
    const auto isHexOrGroup = [&](QChar c) {
        return isDigitOrGroup(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    switch (w.isEmpty() ? u'\0' : w[0].unicode()) {
    case u'e': case u'E':
        return all([](QChar c) { return c >= u'0' && c <= u'9'; });
    case u'x': case u'X': case u'o': case u'O': case u'b': case u'B':
        return all(isHexOrGroup);
    case u'_':
        return all(isDigitOrGroup);
    default:
        return false;
    }
}

// Where a "$tag$" opening a dollar-quoted text ends (the index after its
// second "$"), or -1 when none starts at `i`. A "$" before a digit ("$1", a
// positional parameter) opens nothing; one inside a name is never reached.
qsizetype dollarTagEnd(const QString &sql, qsizetype i)
{
    if (sql[i] != u'$')
        return -1;
    qsizetype j = i + 1;
    if (j < sql.size() && sql[j].isDigit())
        return -1;
    while (j < sql.size() && (isWordStart(sql[j]) || sql[j].isDigit()))
        ++j;
    return j < sql.size() && sql[j] == u'$' ? j + 1 : -1;
}

// What the scanner saw that makes a text unfit to judge.
enum class Flaw { None, Unterminated, NestedComment, UnicodeEscape, GluedToNumber };

// The two ways of reading a text where the engines differ: PostgreSQL takes
// "[" and "`" as symbols (array subscripts, an operator character), ends a
// "--" comment at a carriage return as well as at a line feed and nests
// block comments; SQLite takes [...] and `...` as quoted names, ends "--"
// comments at line feeds only and ends a block comment at its first "*/".
enum class Dialect { PostgreSQL, SQLite };

// Calls `word(text, position)` for every bare word outside quotes and
// comments, `quotedName(text, position)` for every quoted identifier,
// `symbol('\'', position)` for every quoted text and `symbol(ch, position)`
// for every other character there, as `dialect`
// reads the text. Quoting common to both engines: '...' with doubled quotes,
// E'...' with backslash escapes, $$...$$ and $tag$...$tag$, "...", -- and
// /* */ comments. Whatever it cannot read the same way as the engine (a quote
// or comment left open, a comment inside a comment, U& escapes, a quote
// glued to a number) is returned as a flaw, and the text is refused rather
// than guessed at.
template <typename Word, typename QuotedName, typename Symbol>
Flaw scan(const QString &sql, Dialect dialect, Word word, QuotedName quotedName, Symbol symbol)
{
    const bool pg = dialect == Dialect::PostgreSQL;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Where the number or $n marker read last ends. A quote, a "$" or letters
    // glued to one are read differently by the server's versions (older ones
    // end the number there and read "E'", "$$" or a keyword after it, newer
    // ones refuse the text).
    qsizetype numberEnd = -1;
    while (i < n) {
        const QChar c = sql[i];
        // Words are read whole below, so a letter reached here starts one
        // unless it is glued to a number ("$" alone is a symbol: "$E'...'"
        // is "$" and an E-string).
        const bool wordStart = numberEnd != i;
        if ((c == u'\'' || c == u'$') && numberEnd == i) {
            return Flaw::GluedToNumber;
        } else if ((c == u'E' || c == u'e') && wordStart && i + 1 < n && sql[i + 1] == u'\'') {
            // E'...': a backslash takes the next character, quote included.
            const qsizetype start = i;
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
            symbol(u'\'', start);
            ++i;
        } else if ((c == u'U' || c == u'u') && wordStart && i + 2 < n && sql[i + 1] == u'&'
                   && (sql[i + 2] == u'\'' || sql[i + 2] == u'"')) {
            return Flaw::UnicodeEscape;
        } else if (c == u'\'' || c == u'"' || (c == u'`' && !pg)) {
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
            if (close == u'\'')
                symbol(close, start - 1);
            else
                quotedName(sql.mid(start, i - start).replace(QString(2, close), QString(close)), start - 1);
            ++i;
        } else if (const qsizetype tagEnd = dollarTagEnd(sql, i); tagEnd > 0) {
            const QString tag = sql.mid(i, tagEnd - i);
            const qsizetype close = sql.indexOf(tag, tagEnd);
            if (close < 0)
                return Flaw::Unterminated;
            symbol(u'\'', i);
            i = close + tag.size();
        } else if (c == u'[' && !pg) {
            const qsizetype close = sql.indexOf(u']', i + 1);
            if (close < 0)
                return Flaw::Unterminated;
            quotedName(sql.mid(i + 1, close - i - 1), i);
            i = close + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n' && !(pg && sql[i] == u'\r'))
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // PostgreSQL nests block comments, SQLite does not: a comment
            // inside a comment would end in different places.
            i += 2;
            for (;;) {
                if (i + 1 >= n)
                    return Flaw::Unterminated;
                if (sql[i] == u'*' && sql[i + 1] == u'/')
                    break;
                if (pg && sql[i] == u'/' && sql[i + 1] == u'*')
                    return Flaw::NestedComment;
                ++i;
            }
            i += 2;
        } else if (isWordStart(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            // Letters glued to a number end it on older servers ("1e5$$" is a
            // number and a dollar quote there, "1rollback" a number and a
            // keyword); only the letters of a number's own spelling pass.
            if (numberEnd == start) {
                if (!isNumberSuffix(sql.mid(start, i - start)))
                    return Flaw::GluedToNumber;
                numberEnd = i;
            }
            word(sql.mid(start, i - start), start);
        } else {
            symbol(c, i);
            ++i;
            if (c.isDigit())
                numberEnd = i;
        }
    }
    return Flaw::None;
}

template <typename Word, typename Symbol>
Flaw scan(const QString &sql, Dialect dialect, Word word, Symbol symbol)
{
    return scan(sql, dialect, word, [](const QString &, qsizetype) {}, symbol);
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

// Whitespace as both engines read it between tokens.
bool isSqlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

Result<void> checkSelectOnly(const QString &sql, Dialect dialect)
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
        if (!isSqlSpace(c))
            pendingName.clear();
    };
    const Flaw flaw = scan(
        sql, dialect,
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
            else if (semicolon >= 0 && !isSqlSpace(c))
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
    case Flaw::GluedToNumber:
        return makeError(ErrorKind::Refused, QStringLiteral("a report's SELECT statement may not write letters, a "
                                                            "quote or a \"$\" right after a number or a $n marker"));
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

} // namespace

Result<void> checkSelectOnly(const QString &sql)
{
    // Both engines end a statement text at its first NUL, which the reading
    // below would go past.
    if (sql.contains(QChar(0)))
        return makeError(ErrorKind::Refused,
                         QStringLiteral("a report's SELECT statement may not hold a NUL character"));
    // The same design runs on either engine: it must pass as both read it.
    if (auto pg = checkSelectOnly(sql, Dialect::PostgreSQL); !pg)
        return pg;
    return checkSelectOnly(sql, Dialect::SQLite);
}

QStringList sqlParameterNames(const QString &sql)
{
    QStringList names;
    bool colon = false;
    qsizetype colonAt = -2;
    // Brackets and backticks are names here, as on SQLite (where they are
    // most likely meant); a name never holds a parameter.
    (void)scan(
        sql, Dialect::SQLite,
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
