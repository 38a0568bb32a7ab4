#pragma once
// The finder's search: the search text turned into keyword prefixes, and the
// statement that finds the active tips having a keyword that begins with one
// of them. Terms reach the statement only as bound values.
#include <db/connection.h>

#include <QString>
#include <QStringList>

namespace kv::hottips {

// Upper-cases the text; blank ( ) . / ; [ \ ] become "," once something was
// written (so leading separators vanish); every other character, commas,
// hyphens, percent signs, underscores and apostrophes included, is copied.
// The result is split as comma-text: commas, blanks and control characters
// separate, a double-quoted item keeps them. Empty items are kept (callers
// skip them).
QStringList BuildSearchTerms(const QString &searchText);

// Splits comma-text as the Delphi string list does.
QStringList splitCommaText(const QString &text);

struct FindQuery {
    QString sql;
    db::Params params;
};

// Active tips joined to their keywords (one row per keyword), limited to
// keywords that begin with one of the non-empty terms; without any term every
// keyword of every active tip.
FindQuery buildFindQuery(const QStringList &terms);
// The rows of one active tip by its number (every keyword a hit).
FindQuery buildTipIdQuery(const QString &tipId);

// 0 for an empty text, else 1 + the number of commas.
int CountHits(const QString &matchedKeywords);

} // namespace kv::hottips
