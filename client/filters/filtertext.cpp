/*
 * Turns filter criteria into an SQL condition in two passes. BuildFilterString joins the criteria,
 * with criterionText writing each according to its field group, and leaves dates as tags that
 * carry their settings as attributes. ExpandFilterString then walks the text, copies quoted
 * literals unchanged and hands each complete tag to expandTag, which writes SQL for the given
 * engine and moment. FilterCondition runs both passes in a row. The attribute names written in the
 * first pass must match those expandTag reads.
 */
#include "filtertext.h"

#include "filtertypes.h"

#include <foundation/booltext.h>
#include <foundation/dateconvert.h>
#include <foundation/pageproducer.h>
#include <settings/sqltools.h>

#include <QRegularExpression>

namespace kv::filters {

namespace {

// A tag attribute is written between double quotes and the tag ends at ">";
// a value (a date as the date editor shows it) never needs those characters
// or a single quote, and leaving them out keeps the tag one tag.
QString attributeValue(const QString &value)
{
    QString out = value;
    out.remove(QLatin1Char('"'));
    out.remove(QLatin1Char('<'));
    out.remove(QLatin1Char('>'));
    out.remove(QLatin1Char('\''));
    return out;
}

QString flag(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

// Writes index and value whatever the flag says; expandTag chooses between them by IsVariable.
// Variable date 2 without a value gives IsVariable="-1" Index="2" Value="".
QString dateAttributes(const TCriteriaItem &c)
{
    return QStringLiteral(" IsVariable=\"") + flag(c.UseValueIndex) + QStringLiteral("\" Index=\"") +
           QString::number(c.ValueIndex) + QStringLiteral("\" Value=\"") + attributeValue(c.ValueString) +
           QStringLiteral("\"");
}

// A condition that is false for each row, yet valid SQL, so the joins around it still work.
const QString NoRows = QStringLiteral("1 = 0");

QString criterionText(const TCriteriaItem &c)
{
    if (!isPlainColumnName(c.FieldName))
        return NoRows;
    const FieldGroup group = fieldGroup(c.FieldType);
    // Equality with a day becomes a range that needs the field name twice, so the tag stands for
    // the whole condition and carries the name itself. Other date comparisons need a tag for the
    // right-hand side alone.
    if (c.Operation == op::Equals && group == FieldGroup::Date)
        return QStringLiteral("<#DATEEQUALS Fieldname=\"") + c.FieldName + QStringLiteral("\"") + dateAttributes(c) +
               QStringLiteral(">");
    QString out;
    // The two empty tests write the field name themselves, twice, so it must not be put in front
    // as well.
    if (c.Operation != op::IsEmpty && c.Operation != op::IsNotEmpty)
        out += c.FieldName;
    out += operationSql(c.Operation);
    const QString &v = c.ValueString;
    switch (group) {
    case FieldGroup::Numeric:
        // A value such as " 42 " goes in as 42, while "4x" becomes a quoted literal and cannot act
        // as SQL.
        out += isPlainNumber(v) ? v.trimmed() : db::SqlDialect::quoteString(v);
        break;
    case FieldGroup::Date:
        out += QStringLiteral(" <#DATEFUNC") + dateAttributes(c) + QStringLiteral(">");
        break;
    case FieldGroup::Text:
        switch (c.Operation) {
        // The wildcard is added before quoting so that it ends up inside the literal: Contains
        // with abc quotes %abc%.
        case op::BeginsWith: out += db::SqlDialect::quoteString(v + QLatin1Char('%')); break;
        case op::EndsWith: out += db::SqlDialect::quoteString(QLatin1Char('%') + v); break;
        case op::Contains: out += db::SqlDialect::quoteString(QLatin1Char('%') + v + QLatin1Char('%')); break;
        case op::IsEmpty:
            out += QStringLiteral("(") + c.FieldName + QStringLiteral(" is null) or (") + c.FieldName +
                   QStringLiteral(" = '')");
            break;
        case op::IsNotEmpty:
            out += QStringLiteral("(") + c.FieldName + QStringLiteral(" is not null) and (") + c.FieldName +
                   QStringLiteral(" <> '')");
            break;
        default: out += db::SqlDialect::quoteString(v);
        }
        break;
    }
    return out;
}

using Params = PageProducer::Params;

QString expandTag(const QString &tag, const Params &params, db::SqlMode mode, const QDateTime &now,
                  const FormatSettings &fs)
{
    // A missing or unreadable flag counts as false, so the tag falls back to its fixed value.
    const bool isVariable = StrToBoolDef(PageProducer::param(params, QStringLiteral("IsVariable")), false);
    bool indexOk = false;
    const int index = PageProducer::param(params, QStringLiteral("Index")).trimmed().toInt(&indexOk);
    const QString value = PageProducer::param(params, QStringLiteral("Value"));
    // A fixed date that cannot be read becomes the moment of applying the filter, so a literal can
    // still be written.
    const auto fixed = [&]() {
        const auto read = TryLocaleStrToDateTime(value, fs, now);
        return read ? *read : now;
    };
    if (tag.compare(QLatin1String("DATEFUNC"), Qt::CaseInsensitive) == 0) {
        if (isVariable) {
            const QDate start = indexOk ? variableDateStart(index, now.date()) : QDate();
            if (!start.isValid())
                return {};
            // The engines of this platform compare a date-only literal with a
            // stored date and time as text (SQLite) or as midnight
            // (PostgreSQL); midnight written out means the same on both.
            if (mode == db::SqlMode::SQLite || mode == db::SqlMode::PostgreSQL)
                return DateTimeToSQL(mode, QDateTime(start, QTime(0, 0)), fs);
            return DateToSQL(mode, QDateTime(start, QTime(0, 0)), fs);
        }
        return DateTimeToSQL(mode, fixed(), fs);
    }
    if (tag.compare(QLatin1String("DATEEQUALS"), Qt::CaseInsensitive) == 0) {
        const QString field = PageProducer::param(params, QStringLiteral("Fieldname"));
        // Checked again although criterionText checks it too, because ExpandFilterString accepts
        // text from any caller and the name goes into the SQL unquoted.
        if (!isPlainColumnName(field))
            return QStringLiteral("(") + NoRows + QStringLiteral(")");
        QDate day;
        if (isVariable) {
            day = indexOk ? variableDateStart(index, now.date()) : QDate();
            // An unusable index still has to give a complete condition here, so day zero is used
            // in place of an invalid date.
            if (!day.isValid())
                day = DateSystemDayZero();
        } else {
            day = fixed().date();
        }
        return QStringLiteral("(") + field + QStringLiteral(" >= ") + DateTimeToSQL(mode, QDateTime(day, QTime(0, 0)), fs) +
               QStringLiteral(") and (") + field + QStringLiteral(" <= ") +
               DateTimeToSQL(mode, QDateTime(day, QTime(23, 59, 59, 99)), fs) + QStringLiteral(")");
    }
    return {};
}

// Where the tag that starts at `start` ("<#") ends: the index of its ">"
// (a ">" inside a double-quoted attribute does not count); -1 when it never ends.
qsizetype tagEnd(const QString &text, qsizetype start)
{
    // Toggling is enough because attributeValue removes double quotes from values, which keeps the
    // quotes of a built tag in pairs.
    bool quoted = false;
    for (qsizetype i = start + 2; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('>') && !quoted)
            return i;
    }
    return -1;
}

} // namespace

bool isPlainColumnName(const QString &name)
{
    // Anchored at both ends, so spaces, quotes and operators are refused: T.STATUS passes, 1A and
    // A.B.C do not.
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return plain.match(name).hasMatch();
}

bool isPlainNumber(const QString &text)
{
    // 5, -5., and .5 pass; 1e3, 1,5 and an empty text do not and are quoted by criterionText.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return number.match(text.trimmed()).hasMatch();
}

QString BuildFilterString(const QList<TCriteriaItem> &criteria)
{
    QString out;
    for (qsizetype i = 0; i < criteria.size(); ++i) {
        const TCriteriaItem &c = criteria.at(i);
        if (c.OpenParen)
            out += QLatin1Char('(');
        // Each criterion gets its own parentheses, apart from the user's, so the "or" inside an Is
        // Empty test cannot mix with the joins around it.
        out += QLatin1Char('(') + criterionText(c) + QLatin1Char(')');
        if (c.CloseParen)
            out += QLatin1Char(')');
        // The join of the last criterion is ignored, as nothing follows it. Two criteria joined by
        // 1 give ((A = 1) OR (B = 2)).
        if (i + 1 < criteria.size())
            out += c.JoinType != 0 ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    }
    // The outer pair lets a caller combine the whole filter with other conditions without changing
    // its meaning.
    if (!out.isEmpty())
        out = QLatin1Char('(') + out + QLatin1Char(')');
    return out;
}

QString ExpandFilterString(const QString &text, db::SqlMode mode, const QDateTime &now, const FormatSettings &fs)
{
    QString out;
    out.reserve(text.size() + 64);
    const auto handler = [&](const QString &tag, const Params &params) { return expandTag(tag, params, mode, now, fs); };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        // Literals must be recognised before tags; otherwise a typed value that contains a tag
        // would be expanded.
        if (c == QLatin1Char('\'')) {
            // A quoted literal is copied as it stands ('' inside it is a quote).
            qsizetype j = i + 1;
            while (j < n) {
                if (text.at(j) == QLatin1Char('\'')) {
                    // A doubled quote stays within the literal: in 'O''Neil' the scan steps over
                    // the pair and stops at the last quote.
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A literal that never closes is copied to the end of the text.
            const qsizetype end = j < n ? j + 1 : n;
            out += QStringView(text).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('<') && i + 1 < n && text.at(i + 1) == QLatin1Char('#')) {
            const qsizetype end = tagEnd(text, i);
            // Without an end there is no tag to expand, so the rest is copied as it stands.
            if (end < 0) {
                out += QStringView(text).mid(i);
                break;
            }
            // The producer is given this one tag as its template, so it never sees the surrounding
            // text or its literals.
            PageProducer producer;
            producer.setTemplate(text.mid(i, end - i + 1));
            out += producer.render(handler);
            i = end + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString FilterCondition(const TFilterItem &filter, db::SqlMode mode, const QDateTime &now, const FormatSettings &fs)
{
    return ExpandFilterString(BuildFilterString(filter.Criteria()), mode, now, fs);
}

} // namespace kv::filters
