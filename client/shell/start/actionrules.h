#pragma once

// Which inquiry actions of the main window are enabled: they act on the
// focused row of the current queue or the history, and some need a right.

#include <QHash>
#include <QString>

namespace kv::client {

struct InquiryActionInput {
    bool currentRow = false; // the "Current" page is active and its grid has a focused row
    bool historyRow = false; // the "History" page is active and its grid has a focused row
    bool mayDelete = false;  // SEC_DELETE_INQUIRY
    bool mayRefer = false;   // SEC_REFER_INQUIRY
    bool mayAdd = false;     // SEC_ADD_INQUIRY
};

// Enabled by action name: act_OpenInquiry, act_Links, act_TimeLog, actPrint,
// act_DeleteInquiry, act_Refer, actSchedule and the menu item "P&hone Line".
QHash<QString, bool> inquiryActionsEnabled(const InquiryActionInput &input);

} // namespace kv::client
