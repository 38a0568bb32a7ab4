/*
 * Runs the SQL that the users pages share, over the USERS, INQUIRY, PRIORITY and RATES tables. No
 * state is kept between calls: each public function takes the data object, and the first failed
 * statement ends it and goes back as its Result. Rights travel as a map from column name to bool.
 * The check made before a delete and the rename both read PRIORITY.EMAIL through one line
 * splitter, so they agree on what counts as a recipient.
 */
#include "userrows.h"

#include <config/core/kelvarodata.h>

namespace kv::config {

Result<RightsRow> readRights(TKelvaroData &data, qint64 usersId)
{
    auto rows = data.query(QStringLiteral("SELECT * FROM USERS WHERE USERS_ID = :id"), {{QStringLiteral(":id"), usersId}});
    if (!rows)
        return rows.failure();
    RightsRow row;
    auto &rs = **rows;
    if (rs.isEmpty())
        return row;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        // Upper case here lets the prefix test and the map keys work whatever case the database
        // reports.
        const QString name = rs.fieldName(i).toUpper();
        if (name.startsWith(QLatin1String("SEC_"))) {
            const QVariant v = rs.value(i);
            // NULL means not granted, and a nonzero number such as 1 or -1 means granted.
            row.insert(name, !v.isNull() && v.toInt() != 0);
        }
    }
    return row;
}

// Builds one UPDATE from RightsTree::columns(). A column missing from `rights` is written as
// false, so a partial row clears the rights it leaves out.
Result<void> writeRights(TKelvaroData &data, qint64 usersId, const RightsRow &rights)
{
    QStringList sets;
    db::Params params;
    const QStringList columns = RightsTree::columns();
    for (int i = 0; i < columns.size(); ++i) {
        // The index keeps the placeholders distinct: the first column is set from :r0, the second
        // from :r1, and none can clash with :id.
        const QString p = QStringLiteral(":r%1").arg(i);
        sets << columns.at(i) + QStringLiteral(" = ") + p;
        params.append({p, rights.value(columns.at(i), false)});
    }
    params.append({QStringLiteral(":id"), usersId});
    auto done = data.execute(QStringLiteral("UPDATE USERS SET ") + sets.join(QStringLiteral(", ")) +
                                 QStringLiteral(" WHERE USERS_ID = :id"),
                             params);
    if (!done)
        return done.failure();
    return {};
}

namespace {
// Accepts both CRLF and LF line ends. Blank lines are kept, so joining the result again gives the
// same number of lines.
QStringList recipientLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'));
}
} // namespace

// `rateColumn` goes into the SQL text because a column name cannot be bound, so pass only a fixed
// name. `ownerId` is matched against inquiries and priorities, `key` against rates.
Result<OwnerReferences> ownerReferences(TKelvaroData &data, const QString &ownerId, bool openInquiriesOnly,
                                        const QString &rateColumn, qint64 key)
{
    OwnerReferences refs;
    auto inquiries = data.CountSql(openInquiriesOnly
                                       ? QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE NOPER = :id AND FINISHED = 0")
                                       : QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE NOPER = :id"),
                                   {{QStringLiteral(":id"), ownerId}});
    if (!inquiries)
        return inquiries.failure();
    refs.inquiries = inquiries.value();
    auto priorities = data.query(QStringLiteral("SELECT ESCDESC, ESCUSER, EMAIL FROM PRIORITY ORDER BY PRIORITY_ID"));
    if (!priorities)
        return priorities.failure();
    for (auto &rs = **priorities; !rs.eof(); rs.next()) {
        bool names = rs.value(1).toString().compare(ownerId, Qt::CaseInsensitive) == 0;
        // Whole lines are compared, so OPS does not match OPS2. One hit is enough, and a priority
        // is listed once even if it names the id twice.
        for (const QString &line : recipientLines(rs.value(2).toString()))
            names = names || line.trimmed().compare(ownerId, Qt::CaseInsensitive) == 0;
        if (names)
            refs.priorities << rs.value(0).toString();
    }
    auto rates = data.CountSql(QStringLiteral("SELECT COUNT(*) FROM RATES WHERE %1 = :key").arg(rateColumn),
                               {{QStringLiteral(":key"), key}});
    if (!rates)
        return rates.failure();
    refs.rates = rates.value();
    return refs;
}

// Stops at the first failure with earlier updates already made, which is why the caller's
// transaction is needed. RATES is not touched, since it refers to the key and not the id.
Result<void> renameOwner(TKelvaroData &data, const QString &oldId, const QString &newId)
{
    if (auto done = data.execute(QStringLiteral("UPDATE INQUIRY SET NOPER = :new WHERE NOPER = :old"),
                                 {{QStringLiteral(":new"), newId}, {QStringLiteral(":old"), oldId}});
        !done)
        return done.failure();
    if (auto done = data.execute(QStringLiteral("UPDATE PRIORITY SET ESCUSER = :new WHERE ESCUSER = :old"),
                                 {{QStringLiteral(":new"), newId}, {QStringLiteral(":old"), oldId}});
        !done)
        return done.failure();
    auto priorities = data.query(QStringLiteral("SELECT PRIORITY_ID, EMAIL FROM PRIORITY WHERE EMAIL IS NOT NULL"));
    if (!priorities)
        return priorities.failure();
    for (auto &rs = **priorities; !rs.eof(); rs.next()) {
        const QString text = rs.value(1).toString();
        QStringList lines = recipientLines(text);
        bool changed = false;
        for (QString &line : lines) {
            // Renaming OPS to DESK turns the lines OPS and OPS2 into DESK and OPS2. Only the
            // matching line loses its surrounding spaces.
            if (line.trimmed().compare(oldId, Qt::CaseInsensitive) == 0) {
                line = newId;
                changed = true;
            }
        }
        // Priorities that do not name the old id are not written, so their text keeps its stored
        // line ends.
        if (!changed)
            continue;
        if (auto done = data.execute(QStringLiteral("UPDATE PRIORITY SET EMAIL = :e WHERE PRIORITY_ID = :id"),
                                     {{QStringLiteral(":e"), lines.join(QStringLiteral("\r\n"))},
                                      {QStringLiteral(":id"), rs.value(0)}});
            !done)
            return done.failure();
    }
    return {};
}

} // namespace kv::config
