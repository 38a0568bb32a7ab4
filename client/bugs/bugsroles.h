#pragma once

#include <Qt>

namespace kv::bugs {

// The roles of the known-issue item models beside Qt::DisplayRole.
enum InfoBaseRole {
    // The info base tree (InfoBaseTreeModel): the node's InfoBaseNode::Kind
    // and its key (CATEGORY_ID, PROD_ID, TIPID or BUGS_ID as text).
    InfoBaseKindRole = Qt::UserRole + 1,
    InfoBaseKeyRole,
};

// The known-issue list's grid (BugListTreeModel): a row's BUGS_ID, and true
// on a category or product group node.
enum BugListRole {
    BugKeyRole = Qt::UserRole + 10,
    BugGroupRole,
};

// The issue window's attachments (BugAttachmentsModel): the attachment's
// place in the list.
constexpr int BugAttachmentRole = Qt::UserRole + 20;

} // namespace kv::bugs
