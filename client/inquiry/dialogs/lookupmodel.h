#pragma once

// The "Find Inquiry" dialog (Tfrm_InquiryLookup) without its window:
// inquiries whose chosen field contains a text, started within a date range,
// open, finished or both, and for a user without the view-all right only
// those of his own queues. The searched text and dates are bound parameters;
// the column comes only from the dialog's own field list.

#include "dialogservices.h"

#include <db/recordset.h>

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kv::inquiry {

struct LookupField {
    QString caption;
    QString column; // an INQUIRY column, or a USERFLD_TEXT column of INQDATA
};

class InquiryLookupModel {
public:
    enum class DateRange { Today, Yesterday, PastWeek, PastMonth, PastYear, AllTime };
    enum class LookIn { All, Current, History };

    // Builds the field list; the dates run from a week ago to today.
    explicit InquiryLookupModel(DialogServices services);

    const QList<LookupField> &fields() const { return m_fields; }
    // The position of "Company" (selected at creation).
    int defaultFieldIndex() const;
    static QStringList gridColumns();

    // The date pickers' display format: the operator's short date form.
    QString dateDisplayFormat() const { return QtDisplayFormat(m_services.formatSettings.shortDateFormat, m_services.formatSettings); }

    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    void chooseDates(DateRange range);

    // Runs the search. False (and no search) when both dates are set and the
    // end is before the start, after the error box. Database errors raise.
    bool search(const QString &fieldCaption, const QString &text, LookIn lookIn);
    const db::RecordSet *results() const { return m_results.get(); }
    int rowCount() const { return m_results ? m_results->rowCount() : 0; }
    // Column `name` of result row `row`; invalid outside the rows.
    QVariant value(int row, const QString &name) const;
    // The OK button after a search: enabled; "&Open" when there are rows.
    QString okCaption() const { return rowCount() > 0 ? QStringLiteral("&Open") : QStringLiteral("&OK"); }

    // INQUIRY_ID of result row `row` as decimal text; empty for no row.
    QString GetSelectedInquiryId(int row) const;
    // INQNO of that row's inquiry, loaded by its key; empty for none.
    QString GetSelectedInqNo(int row) const;

private:
    DialogServices m_services;
    QList<LookupField> m_fields;
    std::unique_ptr<db::RecordSet> m_results;
};

} // namespace kv::inquiry
