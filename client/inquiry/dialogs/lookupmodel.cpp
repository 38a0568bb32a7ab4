/*
 * Builds and runs the inquiry search and hands out its rows. The constructor merges the fixed
 * fields with the user fields found in the database, and search() accepts only captions from that
 * list. Column names therefore reach the SQL from the list, while a searched text and the range
 * dates are bound. A successful search replaces m_results; a refused or failed one leaves the
 * earlier rows in place. The row getters all go through value(), which moves the position of that
 * one record set.
 */
#include "lookupmodel.h"

#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <db/sqldialect.h>
#include <foundation/dateconvert.h>
#include <framework/framework.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

namespace {

// The captions are the keys search() looks up. "Company" has to stay, because defaultFieldIndex()
// looks for it and the constructor throws without it.
const std::pair<const char *, const char *> fixedFields[] = {
    {"Created On", "Creation_Date"}, {"Inquiry Number", "InqNo"}, {"Name", "ConName"},
    {"Phone", "ConPhone"},           {"Fax", "ConFax"},           {"E-mail", "ConEmail"},
    {"City", "ConCity"},             {"State", "ConState"},       {"Zip", "ConZip"},
    {"Country", "ConCountry"},       {"Address 1", "ConAddr1"},   {"Address 2", "ConAddr2"},
    {"Started On", "SDate"},         {"Started By(User name)", "SOper"}, {"Current Operator", "NOper"},
    {"Description", "Descr"},        {"Finished On", "LDate"},    {"Finished By", "LOper"},
    {"Company", "ConCom"},           {"Contact Field(1)", "ConUsrFld1"}, {"Contact Field(2)", "ConUsrFld2"},
};

// The prefix decides the table: USERFLD_ columns are searched in INQDATA, the rest, ConUsrFld1
// included, in INQUIRY.
bool isInqDataColumn(const QString &column) { return column.startsWith(QLatin1String("USERFLD_"), Qt::CaseInsensitive); }

// The fields that hold a moment: a typed date finds that whole day.
bool isDateColumn(const QString &column)
{
    for (const char *c : {"Creation_Date", "SDate", "LDate"})
        if (column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

InquiryLookupModel::InquiryLookupModel(DialogServices services) : m_services(std::move(services))
{
    for (const auto &[caption, column] : fixedFields)
        m_fields.append({QLatin1String(caption), QLatin1String(column)});
    auto rows = m_services.mainData->Connection()->query(
        QStringLiteral("SELECT FIELD_NAME, PROMPT FROM FIELDS WHERE FIELD_NAME LIKE 'USERFLD_TEXT%' ORDER BY FIELD_NAME"));
    if (!rows)
        throw Exception(rows.error());
    for (auto &r = *rows.value(); !r.eof(); r.next()) {
        const QString column = r.value(0).toString();
        const QString caption = r.value(1).toString();
        // A user field whose prompt equals an existing caption takes over that entry's column and
        // keeps its position, so captions stay unique and search() finds one column for each. A
        // prompt "Fax" on USERFLD_TEXT01 would make "Fax" search that column instead of ConFax.
        auto same = std::find_if(m_fields.begin(), m_fields.end(), [&](const LookupField &f) { return f.caption == caption; });
        if (same != m_fields.end())
            same->column = column;
        else
            m_fields.append({caption, column});
    }
    if (defaultFieldIndex() < 0)
        throw EFrameworkAssertion(QStringLiteral("The \"Company\" field is missing from the field list"));
    chooseDates(DateRange::PastWeek);
}

int InquiryLookupModel::defaultFieldIndex() const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).caption == QLatin1String("Company"))
            return i;
    return -1;
}

QStringList InquiryLookupModel::gridColumns()
{
    // LookupResultsModel splits these into name, caption and width. The name is also passed to
    // value(), so it must be a column of the search's SELECT.
    return {QStringLiteral("FINISHED=Closed;50;imagebool[-1,0];1"),     QStringLiteral("INQNO=Inquiry Number;100;String;1"),
            QStringLiteral("CONNAME=Contact Name;125;String;1"),       QStringLiteral("CONCOM=Company Name;125;String;1"),
            QStringLiteral("DESCR=Description;125;String;1"),          QStringLiteral("CONPHONE=Phone;100;String;1"),
            QStringLiteral("NOPER=Assigned To;75;String;1"),           QStringLiteral("CREATION_DATE=Created;75;String;1"),
            QStringLiteral("LDATE=Last Date;75;String;1")};
}

void InquiryLookupModel::chooseDates(DateRange range)
{
    // One reading of the clock serves both ends. On the 10th, PastWeek runs from the 3rd to the
    // 10th, eight calendar days with today; AllTime clears both ends, and search() then adds no
    // range condition.
    const QDate today = m_services.now().date();
    switch (range) {
    case DateRange::Today: startDate = endDate = today; break;
    case DateRange::Yesterday: startDate = endDate = today.addDays(-1); break;
    case DateRange::PastWeek: startDate = today.addDays(-7), endDate = today; break;
    case DateRange::PastMonth: startDate = today.addDays(-31), endDate = today; break;
    case DateRange::PastYear: startDate = today.addDays(-366), endDate = today; break;
    case DateRange::AllTime: startDate.reset(), endDate.reset(); break;
    }
}

bool InquiryLookupModel::search(const QString &fieldCaption, const QString &text, LookIn lookIn)
{
    HourglassScope hourglass(m_services);
    // A missing end leaves the range open on that side, and equal dates pass, which Today and
    // Yesterday rely on.
    if (startDate && endDate && *endDate < *startDate) {
        m_services.prompter->error(errorCaption(), QStringLiteral("The end date must be later than the start date"));
        return false;
    }
    auto field = std::find_if(m_fields.cbegin(), m_fields.cend(), [&](const LookupField &f) { return f.caption == fieldCaption; });
    if (field == m_fields.cend())
        throw EFrameworkAssertion(QStringLiteral("The field \"%1\" is not in the field list").arg(fieldCaption));
    const QString column = (isInqDataColumn(field->column) ? QStringLiteral("INQDATA.") : QStringLiteral("INQUIRY.")) + field->column;
    QStringList where;
    db::Params params;
    if (isDateColumn(field->column)) {
        // A moment is no text to match (PostgreSQL refuses LIKE on it): the
        // typed date, in the operator's form or as yyyy-mm-dd, selects its day
        // through the engine's date literals; no text selects every row.
        const QString typed = text.trimmed();
        if (!typed.isEmpty()) {
            // The operator's own date form is tried first; yyyy-mm-dd counts only when that fails,
            // so a text both could read follows the operator's settings.
            std::optional<QDate> day = TryLocaleStrToDate(typed, m_services.formatSettings, m_services.now());
            if (!day) {
                const QDate iso = QDate::fromString(typed, Qt::ISODate);
                if (iso.isValid())
                    day = iso;
            }
            if (!day) {
                m_services.prompter->error(errorCaption(), QStringLiteral("'%1' is not a valid date").arg(typed));
                return false;
            }
            // The upper bound is the next midnight and is excluded, so a typed 5 March covers
            // 00:00 on the 5th up to, but not including, 00:00 on the 6th.
            const db::SqlDialect dialect(m_services.mainData->Connection()->provider() == db::Provider::PostgreSQL
                                             ? db::SqlMode::PostgreSQL
                                             : db::SqlMode::SQLite);
            where << QStringLiteral("%1 >= %2 AND %1 < %3")
                         .arg(column, dialect.dateLiteral(day->startOfDay()), dialect.dateLiteral(day->addDays(1).startOfDay()));
        }
    } else {
        where << column + QStringLiteral(" LIKE :text");
        // The text is not trimmed here. An empty one gives "%%", which matches any value but not
        // null, so rows without a value in that column drop out.
        params.append({QStringLiteral(":text"), QLatin1Char('%') + text + QLatin1Char('%')});
    }
    // The range applies to SDATE whichever field is searched, on top of a typed day.
    if (startDate) {
        where << QStringLiteral("INQUIRY.SDATE >= :start");
        params.append({QStringLiteral(":start"), QDateTime(*startDate, QTime(0, 0))});
    }
    if (endDate) {
        where << QStringLiteral("INQUIRY.SDATE <= :end");
        params.append({QStringLiteral(":end"), QDateTime(endDate->addDays(1), QTime(0, 0))});
    }
    if (lookIn == LookIn::Current)
        where << QStringLiteral("INQUIRY.FINISHED = 0");
    else if (lookIn == LookIn::History)
        where << QStringLiteral("INQUIRY.FINISHED <> 0");
    // Only the view-all right lifts this restriction; with no user it still applies, with an empty
    // operator id and department 0. The rows left are those whose NOPER is the user's own id, the
    // id of a user with the same DEPTS_ID, or the DEPTID of that department.
    auto user = m_services.mainData->CurrentUser();
    if (!user || !user->SEC_VIEW_ALL().AsBoolean()) {
        const QString operId = user ? user->OPERID().AsString() : QString();
        const int deptsId = user ? user->DEPTS_ID().AsInteger() : 0;
        where << QStringLiteral("(INQUIRY.NOPER = :operId OR INQUIRY.NOPER IN (SELECT OPERID FROM USERS WHERE DEPTS_ID = :deptsId)"
                                " OR INQUIRY.NOPER IN (SELECT DEPTID FROM DEPTS WHERE DEPTS_ID = :deptsId2))");
        params.append({QStringLiteral(":operId"), operId});
        params.append({QStringLiteral(":deptsId"), deptsId});
        params.append({QStringLiteral(":deptsId2"), deptsId});
    }
    // The left join keeps inquiries that have no INQDATA row; their user fields come back null.
    const QString sql = QStringLiteral(
                            "SELECT INQUIRY.*, INQDATA.USERFLD_TEXT01, INQDATA.USERFLD_TEXT02, INQDATA.USERFLD_TEXT03, "
                            "INQDATA.USERFLD_TEXT04, INQDATA.USERFLD_TEXT05, INQDATA.USERFLD_TEXT06, INQDATA.USERFLD_TEXT07, "
                            "INQDATA.USERFLD_TEXT08, INQDATA.USERFLD_TEXT10 FROM INQUIRY LEFT JOIN INQDATA ON "
                            "INQDATA.INQUIRY_ID = INQUIRY.INQUIRY_ID")
                        + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
                        + QStringLiteral(" ORDER BY INQUIRY.INQNO");
    auto rows = m_services.mainData->Connection()->query(sql, params);
    if (!rows)
        throw Exception(rows.error());
    m_results = std::move(rows.value());
    return true;
}

QVariant InquiryLookupModel::value(int row, const QString &name) const
{
    if (!m_results || row < 0 || row >= m_results->rowCount())
        return QVariant();
    // Seeking on each call lets cells be asked for in any order, but it also moves the record set
    // that results() hands out.
    m_results->seek(row);
    return m_results->value(name);
}

QString InquiryLookupModel::GetSelectedInquiryId(int row) const
{
    const QVariant id = value(row, QStringLiteral("INQUIRY_ID"));
    return id.isValid() ? QString::number(id.toInt()) : QString();
}

QString InquiryLookupModel::GetSelectedInqNo(int row) const
{
    const QString id = GetSelectedInquiryId(row);
    if (id.isEmpty())
        return QString();
    // The number is read from the loaded object, not from the result row; a failed cast leaves a
    // null pointer and gives an empty text.
    auto inquiry = std::dynamic_pointer_cast<data::IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), id.toInt()));
    return inquiry ? inquiry->INQNO().AsString() : QString();
}

} // namespace kv::inquiry
