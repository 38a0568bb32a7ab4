#pragma once

#include <Qt>

namespace kv::inquiry {

// The roles of the new-inquiry window's models beyond Qt's own.
enum class ContactResultRole {
    // The contact id of the found row.
    ContactId = Qt::UserRole + 1,
};

enum class InquiryListRole {
    // The INQUIRY_ID of the row.
    InquiryId = Qt::UserRole + 1,
    // The cell's stored value (a date as a date), for sorting and reading back.
    Value,
};

} // namespace kv::inquiry
