#pragma once
// The roles of the knowledge-base models (finder results, attachment lists,
// choice lists, category and product tree); one enum for the family.
#include <Qt>

namespace kv::hottips {

enum HotTipRole : int {
    HotTipsIdRole = Qt::UserRole + 1, // qint64: HOTTIPS_ID of the row's tip
    TipIdRole,                        // QString: TIPID
    HitsRole,                         // int: keywords that matched
    TaggedRole,                       // bool: THotTip::IsTagged
    CanTagRole,                       // bool: the tip may be tagged (TIP_EMAIL)
    CanPrintRole,                     // bool: TIP_PRINT
    TipDateRole,                      // QDateTime: TIPDATE (invalid when null)
    AttachmentTitleRole,              // QString
    AttachmentLocationRole,           // QString
    AttachmentIsWebRole,              // bool: an address rather than a file
    NodeKindRole,                     // int: 0 category, 1 product
    RecordIdRole,                     // qint64: CATEGORY_ID or PROD_ID
    ProtectedRole,                    // bool: the "<None>" product (no delete, no drag)
    ChoiceValueRole,                  // QVariant: the key behind a listed choice (a template's id)
};

} // namespace kv::hottips
