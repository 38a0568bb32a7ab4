#pragma once

// The "Filter printed RMA's" dialog (TfrmRMAListingConfig) without widgets:
// its filter fields, Order By and Open/Closed/All, the listing statement
// (every typed value bound, never part of the SQL) and the listing report
// it previews and prints.

#include "rmalist.h"
#include "rmaservices.h"

#include <report/pagemodel.h>

#include <core/result.h>
#include <db/connection.h>

#include <QDate>
#include <QString>

#include <array>

namespace kv::rma {

// The "contains" fields, in the order their conditions are joined.
enum class ListingField { Product, RmaNo, Owner, Company, Status, User1, User2 };
constexpr int kListingFields = 7;

struct ListingFieldInfo {
    ListingField field;
    const char *caption;
    const char *column;
    const char *control;
};
const std::array<ListingFieldInfo, kListingFields> &listingFields();

struct OrderByItem {
    const char *caption;
    const char *column;
};
// "RMA No." (the default), "Company", "Owner", "Product", "Status".
const QList<OrderByItem> &orderByItems();

struct ListingFilter {
    std::array<QString, kListingFields> contains; // by ListingField
    QString shipDate, dateReceived;               // typed texts; empty: no condition
    int orderBy = 0;
    RmaType type = RmaType::Open;
    QString &text(ListingField f) { return contains[size_t(f)]; }
    const QString &text(ListingField f) const { return contains[size_t(f)]; }
};

// The statement of a filter. A date text that is no date counts as today;
// a date matches every moment of its day.
Statement listingStatement(const ListingFilter &filter, const FormatSettings &fs, const QDateTime &now);

class RmaListingModel {
public:
    explicit RmaListingModel(const RmaServices &services);

    ListingFilter &Filter() { return m_filter; }
    const ListingFilter &Filter() const { return m_filter; }
    // The labels of the two user fields ("User Defined &1" unless set).
    QString UserCaption(int field) const;

    // ShowRmaListing's preset: the field whose column is `column` (without
    // regard to case) gets the text; the type is taken over.
    void Preset(const QString &column, const QString &text, RmaType type);

    Statement CurrentStatement() const;
    // Runs the listing and lays it out in the built-in RMA listing.
    Result<report::PageModel> Report() const;

private:
    QDateTime now() const;
    RmaServices m_services;
    ListingFilter m_filter;
    QString m_userLabels[2];
};

} // namespace kv::rma
