/*
 * Turns typed search text into keyword prefixes and builds the statements that look up active
 * tips. The text goes through BuildSearchTerms(), which rewrites separators as commas and has
 * splitCommaText() cut the list; buildFindQuery() then makes one bound LIKE condition per term. A
 * search by tip number skips the terms and uses buildTipIdQuery(). Nothing here runs SQL or keeps
 * state: callers get the text together with its parameters.
 */
#include "findterms.h"

#include "hottipcontext.h"

namespace kv::hottips {

QString messageCaption() { return QStringLiteral("Kelvaro"); }

QStringList splitCommaText(const QString &text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isSeparator = [](QChar c) { return c == QLatin1Char(',') || c.unicode() <= 0x20; };
    // Leading blanks and control characters are skipped, as the string list does.
    while (i < n && text.at(i).unicode() <= 0x20)
        ++i;
    // Each pass yields one item and starts on a non-blank character, so a comma met here means an
    // empty item: A,,B gives A, an empty item and B.
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
            // Text directly after the closing quote still belongs to the item: "A B"C gives A BC.
            while (i < n && !isSeparator(text.at(i)))
                item += text.at(i++);
        } else {
            while (i < n && !isSeparator(text.at(i)))
                item += text.at(i++);
        }
        items << item;
        while (i < n && text.at(i).unicode() <= 0x20)
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            // A comma at the very end still ends an (empty) item.
            if (i == n)
                items << QString();
            while (i < n && text.at(i).unicode() <= 0x20)
                ++i;
        }
    }
    return items;
}

QStringList BuildSearchTerms(const QString &searchText)
{
    const QString upper = searchText.toUpper();
    QString out;
    out.reserve(upper.size());
    for (const QChar c : upper) {
        switch (c.unicode()) {
        case ' ': case '(': case ')': case '.': case '/': case ';': case '[': case '\\': case ']':
            // (ab) cd becomes AB,,CD, so the split yields an empty item between the two terms.
            if (!out.isEmpty())
                out += QLatin1Char(',');
            break;
        default:
            out += c;
        }
    }
    return splitCommaText(out);
}

namespace {
// Ends in WHERE, so a condition must follow at once, including the HOTTIPS_ID comparison that
// joins the two tables.
const QString kSelect = QStringLiteral("SELECT HOTTIPS.*, HTKEYS.KEYWORD FROM HTKEYS, HOTTIPS WHERE ");
} // namespace

FindQuery buildFindQuery(const QStringList &terms)
{
    FindQuery q;
    q.sql = kSelect + QStringLiteral("( (HTKEYS.HOTTIPS_ID = HOTTIPS.HOTTIPS_ID AND HOTTIPS.TIPSTATUS = :status)\r\n )\r\n");
    q.params << std::pair{QStringLiteral(":status"), QVariant(statusActive())};
    int n = 0;
    for (const QString &term : terms) {
        // An empty term would bind a bare % and match any keyword.
        if (term.isEmpty())
            continue;
        q.sql += n == 0 ? QStringLiteral("AND (\r\n") : QStringLiteral("OR\r\n");
        // n counts only the terms used, so the names have no gaps: FOO, an empty term and BAR give
        // :k0 = FOO% and :k1 = BAR%.
        const QString name = QStringLiteral(":k%1").arg(n++);
        q.sql += QStringLiteral("KEYWORD LIKE %1\r\n").arg(name);
        q.params << std::pair{name, QVariant(term + QLatin1Char('%'))};
    }
    // The first used term opened the bracket; without one there is nothing to close.
    if (n > 0)
        q.sql += QStringLiteral(")\r\n");
    return q;
}

FindQuery buildTipIdQuery(const QString &tipId)
{
    FindQuery q;
    q.sql = kSelect + QStringLiteral("(HTKEYS.HOTTIPS_ID = HOTTIPS.HOTTIPS_ID) AND HOTTIPS.TIPSTATUS = :status AND HOTTIPS.TIPID = :TipID");
    q.params << std::pair{QStringLiteral(":status"), QVariant(statusActive())}
             << std::pair{QStringLiteral(":TipID"), QVariant(tipId)};
    return q;
}

int CountHits(const QString &matchedKeywords)
{
    if (matchedKeywords.isEmpty())
        return 0;
    return 1 + int(matchedKeywords.count(QLatin1Char(',')));
}

} // namespace kv::hottips
