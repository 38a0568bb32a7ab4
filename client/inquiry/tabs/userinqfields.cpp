/*
 * Reads the inquiry's UserInqFields row and updates it by column name. A read collects the column
 * names from the result set, then the values of the first record. A write starts with such a read,
 * inserts a row if none came back, and then sends a single UPDATE. column() links the two: it
 * turns a caller's name into the table's own spelling, so the SQL text is built from names the
 * read accepted while the values travel as parameters.
 */
#include "userinqfields.h"

#include <db/connection.h>
#include <db/recordset.h>

#include <QRegularExpression>

namespace kv::inquiry {

QString UserInqFieldsRow::column(const QString &name) const
{
    for (const QString &c : columns)
        if (c.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    return QString();
}

Result<UserInqFieldsRow> ReadUserInqFields(db::Connection &connection, int inquiryId)
{
    auto rows = connection.query(QStringLiteral("SELECT * FROM UserInqFields WHERE Inquiry_ID = :id ORDER BY UserInqFields_ID"),
                                 {{QStringLiteral(":id"), inquiryId}});
    if (!rows)
        return rows.failure();
    UserInqFieldsRow row;
    db::RecordSet &set = **rows;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (int i = 0; i < set.fieldCount(); ++i) {
        QString name = set.fieldName(i);
        // Drops a table prefix, so "UserInqFields.City" is kept as "City".
        if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
            name = name.mid(dot + 1);
        // WriteUserInqFields joins these names into its UPDATE unquoted, so a name that is not a
        // plain identifier is left out and counts as unknown.
        if (plain.match(name).hasMatch())
            row.columns << name;
    }
    // Without a record the column list is still filled, which the insert needs to match its names;
    // the unset key tells the writer to insert.
    if (set.isEmpty())
        return row;
    set.first();
    for (const QString &c : row.columns)
        row.values.insert(c.toUpper(), set.value(c));
    row.key = row.values.value(QStringLiteral("USERINQFIELDS_ID")).toLongLong();
    return row;
}

Result<void> WriteUserInqFields(db::Connection &connection, int inquiryId, const QMap<QString, QVariant> &values,
                                const QMap<QString, QVariant> &insertValues)
{
    auto row = ReadUserInqFields(connection, inquiryId);
    if (!row)
        return row.failure();
    if (!row->key) {
        db::Params columns{{QStringLiteral("Inquiry_ID"), inquiryId}};
        // Names the table lacks are skipped here, whereas an unknown name in `values` below ends
        // the call with an error.
        for (auto it = insertValues.begin(); it != insertValues.end(); ++it)
            if (const QString c = row->column(it.key()); !c.isEmpty())
                columns.append({c, it.value()});
        auto key = connection.insert(QStringLiteral("UserInqFields"), QStringLiteral("UserInqFields_ID"), columns);
        if (!key)
            return key.failure();
        row->key = *key;
    }
    QStringList sets;
    db::Params params{{QStringLiteral(":key"), *row->key}};
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString c = row->column(it.key());
        if (c.isEmpty())
            return makeError(ErrorKind::InvalidInput, QStringLiteral("The table UserInqFields has no column %1.").arg(it.key()));
        // params already holds :key, so the markers run :v1, :v2 and so on, and stay distinct
        // because each pass appends one entry.
        const QString marker = QStringLiteral(":v%1").arg(params.size());
        sets << c + QStringLiteral(" = ") + marker;
        params.append({marker, it.value()});
    }
    if (sets.isEmpty())
        return {};
    auto done = connection.execute(QStringLiteral("UPDATE UserInqFields SET %1 WHERE UserInqFields_ID = :key").arg(sets.join(QStringLiteral(", "))),
                                   params);
    if (!done)
        return done.failure();
    return {};
}

} // namespace kv::inquiry
