#pragma once

// The new-inquiry window's tables as item models: the contacts a search found
// (columns as the model's result captions) and the chosen contact's current
// and finished inquiries.

#include "newinquirymodel.h"
#include "newinquiryroles.h"

#include <itemmodels/rowtablemodel.h>

namespace kv::db {
class RecordSet;
}

namespace kv::inquiry {

class ContactResultsModel : public models::RowTableModel<NewInquiryModel::Row> {
    Q_OBJECT
public:
    explicit ContactResultsModel(const NewInquiryModel &model, QObject *parent = nullptr);
    // After a search: the model's rows again.
    void reload();

protected:
    QVariant cell(const NewInquiryModel::Row &row, int column, int role) const override;

private:
    const NewInquiryModel &m_model;
};

// Inquiry rows of a ViewInquiry record set; each column is "Caption=FIELD".
// Dates show as yyyy-MM-dd.
struct InquiryListRow {
    int inquiryId = 0;
    QList<QVariant> values;
};

class InquiryListModel : public models::RowTableModel<InquiryListRow> {
    Q_OBJECT
public:
    explicit InquiryListModel(const QStringList &columns, QObject *parent = nullptr);

    // The columns of the current and of the history list.
    static QStringList currentColumns();
    static QStringList historyColumns();

    // Reads every row of `rows` (null: none).
    void load(db::RecordSet *rows);
    // A header click: dates as dates, other texts without regard to case.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    QVariant cell(const InquiryListRow &row, int column, int role) const override;

private:
    QStringList m_fields;
};

} // namespace kv::inquiry
