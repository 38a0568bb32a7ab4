#include "sqlguard.h"

#include <QSet>

namespace kv::report {

namespace {

// Calls `word(text, position)` for every bare word outside quotes and
// comments and `symbol(ch, position)` for every other character there.
template <typename Word, typename Symbol>
void scan(const QString &sql, Word word, Symbol symbol)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            const QChar close = c;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    if (i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == u'[') {
            while (i < n && sql[i] != u']')
                ++i;
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            i += 2;
            while (i + 1 < n && !(sql[i] == u'*' && sql[i + 1] == u'/'))
                ++i;
            i += 2;
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'$'))
                ++i;
            word(sql.mid(start, i - start), start);
        } else {
            symbol(c, i);
            ++i;
        }
    }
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
    };
    QString first;
    QString bad;
    qsizetype semicolon = -1;
    bool afterSemicolon = false;
    scan(
        sql,
        [&](const QString &w, qsizetype) {
            if (semicolon >= 0)
                afterSemicolon = true;
            if (first.isEmpty())
                first = w.toUpper();
            if (bad.isEmpty() && refused.contains(w.toUpper()))
                bad = w;
        },
        [&](QChar c, qsizetype pos) {
            if (c == u';' && semicolon < 0)
                semicolon = pos;
            else if (semicolon >= 0 && !c.isSpace())
                afterSemicolon = true;
        });
    if (first != QLatin1String("SELECT"))
        return makeError(ErrorKind::Refused, QStringLiteral("only a SELECT statement may run in a report"));
    if (afterSemicolon)
        return makeError(ErrorKind::Refused, QStringLiteral("a report dataset may hold only one statement"));
    if (!bad.isEmpty())
        return makeError(ErrorKind::Refused,
                         QStringLiteral("\"%1\" may not appear in a report's SELECT statement").arg(bad));
    return {};
}

QStringList sqlParameterNames(const QString &sql)
{
    QStringList names;
    bool colon = false;
    qsizetype colonAt = -2;
    scan(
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
