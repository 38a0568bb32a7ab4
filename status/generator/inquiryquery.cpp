/*
 * Turns the inquiry settings into one select statement with named parameters. buildInquiryQuery
 * gets the view's columns from the schema catalog, writes the filter rows as a condition, adds the
 * limit on closed inquiries and fixes the sort order. Names from the settings reach the statement
 * only in the catalog's spelling, through the view lookup and checkedColumn, while filter values
 * travel in params. An unknown view or column ends the build with an error.
 */
#include "inquiryquery.h"

#include <schema/catalog.h>
#include <status/settings/statussettings.h>
#include <xml/xmlparser.h>

#include <QDateTime>

namespace kv::status {

Result<QStringList> schemaColumns(const QString &tableOrView)
{
    QStringList names;
    if (const schema::View *view = schema::findView(tableOrView)) {
        for (const schema::Column &c : view->columns)
            names.append(QString::fromLatin1(c.name));
    } else if (const schema::Table *table = schema::findTable(tableOrView)) {
        for (const schema::Column &c : table->columns)
            names.append(QString::fromLatin1(c.name));
    } else {
        return makeError(ErrorKind::InvalidInput,
                         QStringLiteral("The inquiry view \"%1\" named in %2 is not a table or view of the database.")
                             .arg(tableOrView, fieldsFileName()));
    }
    if (names.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The columns of \"%1\" are not known.").arg(tableOrView));
    return names;
}

Result<QString> checkedColumn(const QStringList &columns, const QString &column, const QString &where)
{
    for (const QString &c : columns) {
        // The catalog's spelling is returned, not the caller's: " conid " gives "CONID" if the
        // catalog has it so.
        if (c.compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    }
    return makeError(ErrorKind::InvalidInput,
                     QStringLiteral("The column \"%1\" named in %2 is not a column of the inquiry view.").arg(column, where));
}

Result<InquiryQuery> buildInquiryQuery(const QString &view, const TXMLElement *inquiryFilter, const QDate &today)
{
    auto columns = schemaColumns(view);
    if (!columns)
        return columns.failure();
    InquiryQuery q;
    QString viewName = view;
    for (const QString &name : {view}) {
        if (const schema::View *v = schema::findView(name))
            viewName = QString::fromLatin1(v->name);
        else if (const schema::Table *t = schema::findTable(name))
            viewName = QString::fromLatin1(t->name);
    }
    QString fieldCondition;
    // In another mode the rows are ignored, though closeddays below still applies.
    if (inquiryFilter
        && attribute(inquiryFilter, QStringLiteral("filtermode")).compare(QLatin1String("SIMPLE"), Qt::CaseInsensitive) == 0) {
        // Collected first so that the loop can tell the last used row, which gets no join after
        // it, and so that the parameters are numbered :v0, :v1 without gaps.
        QList<const TXMLElement *> used;
        for (const TXMLElement *row : inquiryFilter->Elements()) {
            if (row->Name().compare(QLatin1String("item"), Qt::CaseInsensitive) == 0
                && attribute(row, QStringLiteral("userow")) == QLatin1String("1"))
                used.append(row);
        }
        for (qsizetype i = 0; i < used.size(); ++i) {
            const TXMLElement *row = used.at(i);
            if (attribute(row, QStringLiteral("openparen")) == QLatin1String("1"))
                fieldCondition += QStringLiteral(" ( ");
            QString column = attribute(row, QStringLiteral("fieldname"));
            if (column.isEmpty())
                column = attribute(row, QStringLiteral("inquiryfield"));
            auto checked = checkedColumn(*columns, column, QStringLiteral("the inquiry filter"));
            if (!checked)
                return checked.failure();
            const QString value = attribute(row, QStringLiteral("value"));
            const QString p = QStringLiteral(":v%1").arg(i);
            // Operators 0 to 7 number the same comparisons as in ContactFilterEvaluator::compare,
            // but here the database compares by its own rules. For the value "ab", 6 binds "%ab%"
            // and 7 binds "ab%".
            static const char *const ops[] = {" = ", " <> ", " > ", " >= ", " < ", " <= "};
            const int op = intAttribute(row, QStringLiteral("operator"), 0);
            fieldCondition += *checked;
            if (op >= 0 && op <= 5) {
                fieldCondition += QString::fromLatin1(ops[op]) + p;
                q.params.append({p, value});
            } else if (op == 6) {
                fieldCondition += QStringLiteral(" like ") + p;
                q.params.append({p, QLatin1Char('%') + value + QLatin1Char('%')});
            } else if (op == 7) {
                fieldCondition += QStringLiteral(" like ") + p;
                q.params.append({p, value + QLatin1Char('%')});
            }
            if (attribute(row, QStringLiteral("closeparen")) == QLatin1String("1"))
                fieldCondition += QStringLiteral(" ) ");
            if (i + 1 < used.size()) {
                // A missing join means And here, whereas the contact filter takes it as Or.
                const int join = intAttribute(row, QStringLiteral("join"), 0);
                if (join == -1 || join == 0)
                    fieldCondition += QStringLiteral(" and ");
                else if (join == 1)
                    fieldCondition += QStringLiteral(" or ");
            }
        }
    }
    QString condition;
    const QString closedDays = attribute(inquiryFilter, QStringLiteral("closeddays")).trimmed();
    if (!closedDays.isEmpty()) {
        bool ok = false;
        int days = closedDays.toInt(&ok);
        // Text that is no number counts as 0 days, which puts the cutoff at the start of today; 30
        // days on 31 March give 1 March.
        if (!ok)
            days = 0;
        const QDateTime cutoff(today.addDays(-days), QTime(0, 0));
        // The cutoff follows the row values in params but stands first in the statement, so values
        // must be bound by name, not by position.
        q.params.append({QStringLiteral(":cutoff"), cutoff});
        // An open inquiry may carry FINISHED as NULL as well as 0.
        condition = QStringLiteral("((LDATE >= :cutoff) or (FINISHED = 0) or (FINISHED is null))");
        // The parentheses hold an Or among the rows inside the date limit: without them, "limit
        // and A or B" would admit B alone.
        if (!fieldCondition.isEmpty())
            condition += QStringLiteral(" and (") + fieldCondition + QLatin1Char(')');
    } else if (!fieldCondition.isEmpty()) {
        condition = fieldCondition;
    }
    q.sql = QStringLiteral("select * from ") + viewName;
    if (!condition.isEmpty())
        q.sql += QStringLiteral(" where ") + condition;
    // CONID and INQNO, like LDATE and FINISHED above, are not checked against the column list, so
    // the view has to carry them. Rows with the same CONID come out together.
    q.sql += QStringLiteral(" order by CONID, INQNO");
    return q;
}

} // namespace kv::status
