/*
 * Turns the listing filter into one SELECT with bound values and passes it to the built-in RMA
 * report. The field table drives both the text conditions and the preset taken over from the list
 * window. The statement is built anew from the current filter on each call, so a change to
 * Filter() takes effect with the next Report().
 */
#include "rmalisting.h"

#include <maindata/globaldata.h>

#include <client/reports/reportsinternal.h>

#include <foundation/dateconvert.h>

namespace kv::rma {

const std::array<ListingFieldInfo, kListingFields> &listingFields()
{
    // Each entry carries its own ListingField, which picks its text in the filter; the order here
    // decides only how conditions and parameters are numbered.
    static const std::array<ListingFieldInfo, kListingFields> fields{{
        {ListingField::Product, "Produc&t", "PRODUCT", "edProduct"},
        {ListingField::RmaNo, "&RMA #", "RMANO", "edRmaNo"},
        {ListingField::Owner, "&Owner", "RMAUSER", "edOwner"},
        {ListingField::Company, "Compan&y", "CUSTCOM", "edCompany"},
        {ListingField::Status, "&Status", "STATUS", "edStatus"},
        {ListingField::User1, "User Defined &1", "USERFLD01", "edUser1"},
        {ListingField::User2, "User Defined &2", "USERFLD02", "edUser2"},
    }};
    return fields;
}

const QList<OrderByItem> &orderByItems()
{
    static const QList<OrderByItem> items{{"RMA No.", "RMANO"},
                                          {"Company", "CUSTCOM"},
                                          {"Owner", "RMAUSER"},
                                          {"Product", "PRODUCT"},
                                          {"Status", "STATUS"}};
    return items;
}

Statement listingStatement(const ListingFilter &filter, const FormatSettings &fs, const QDateTime &now)
{
    Statement s;
    QStringList conditions;
    int n = 0;
    for (const ListingFieldInfo &f : listingFields()) {
        const QString &text = filter.text(f.field);
        if (text.isEmpty())
            continue;
        // Only filled fields are counted, so the names have no gaps: with Product and Status
        // filled they are :f1 and :f2.
        const QString name = QStringLiteral("f%1").arg(++n);
        // The prefix R must be the alias that the base statement gives the RMA table.
        // containsPattern() escapes with the backslash named here, so the two have to stay in
        // step.
        conditions << QStringLiteral("UPPER(R.%1) LIKE UPPER(:%2) ESCAPE '\\'").arg(QLatin1String(f.column), name);
        s.params.append({QLatin1Char(':') + name, containsPattern(text)});
    }
    // Covers the day as a half-open range, so times within it match: 5 March becomes >= 5 March
    // 00:00 and < 6 March 00:00. A text of blanks adds no condition.
    auto dateCondition = [&](const QString &text, const char *column, const char *name) {
        if (text.trimmed().isEmpty())
            return;
        const QDate day = TryLocaleStrToDate(text.trimmed(), fs, now).value_or(now.date());
        conditions << QStringLiteral("R.%1 >= :%2From AND R.%1 < :%2To").arg(QLatin1String(column), QLatin1String(name));
        s.params.append({QStringLiteral(":%1From").arg(QLatin1String(name)), day.startOfDay()});
        s.params.append({QStringLiteral(":%1To").arg(QLatin1String(name)), day.addDays(1).startOfDay()});
    };
    dateCondition(filter.shipDate, "SHIPDATE", "shipped");
    dateCondition(filter.dateReceived, "RMADATE", "created");
    if (filter.type == RmaType::Open)
        conditions << QStringLiteral("R.COMPLETE = 0");
    else if (filter.type == RmaType::Closed)
        conditions << QStringLiteral("R.COMPLETE <> 0");
    const auto &order = orderByItems();
    // The columns of the built-in RMA listing.
    s.sql = client::reports::TdmReportsInternal::defaultRmaSql();
    // The conditions are appended as text, so the base statement must end before any WHERE or
    // ORDER BY of its own.
    if (!conditions.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // An index out of range orders by the first item, RMANO; RMA_ID keeps ties in a fixed order.
    s.sql += QStringLiteral(" ORDER BY R.%1, R.RMA_ID").arg(QLatin1String(order.value(filter.orderBy, order.first()).column));
    return s;
}

RmaListingModel::RmaListingModel(const RmaServices &services) : m_services(services)
{
    m_userLabels[0] = rmaSetting(*services.mainData, QStringLiteral("RMA_STRING1"));
    m_userLabels[1] = rmaSetting(*services.mainData, QStringLiteral("RMA_STRING2"));
}

// The clock of the services, when set, replaces the system time both for the date fallback and for
// the report.
QDateTime RmaListingModel::now() const { return m_services.clock ? m_services.clock() : QDateTime::currentDateTime(); }

QString RmaListingModel::UserCaption(int field) const
{
    // Fields count from 1, the label array from 0.
    if (field < 1 || field > 2)
        return {};
    const QString label = m_userLabels[field - 1];
    return label.isEmpty() ? QStringLiteral("User Defined &%1").arg(field) : label;
}

void RmaListingModel::Preset(const QString &column, const QString &text, RmaType type)
{
    // Texts of other fields stay as they were. A column the listing does not have, such as
    // INQUIRY.INQNO, sets no text, but the type is still taken over.
    for (const ListingFieldInfo &f : listingFields())
        if (column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
            m_filter.text(f.field) = text;
    m_filter.type = type;
}

Statement RmaListingModel::CurrentStatement() const { return listingStatement(m_filter, m_services.formatSettings, now()); }

Result<report::PageModel> RmaListingModel::Report() const
{
    const Statement s = CurrentStatement();
    client::reports::TdmReportsInternal reports(m_services.mainData->Connection(), m_services.formatSettings);
    // Set before preparing, so the report works with the same time source as the statement.
    reports.setNow(now());
    return reports.prepareRmaList(s.sql, s.params);
}

} // namespace kv::rma
