/*
 * Keeps a tree of access rights whose nodes are checked, unchecked or partial, and converts it to
 * and from rows of rights columns. The tree is built once from a fixed table, and its nodes refer
 * to parent and children by index. Checking a node sets its whole subtree, after which the states
 * of its ancestors are worked out again from their children. Two readers fill the tree from a row;
 * the two writers differ in how they treat partial nodes and columns shared by several nodes.
 */
#include "rightstree.h"

namespace kv::config {

namespace {
struct NodeRow {
    // 0 for a root. A row's parent is the nearest earlier row one level up, so the order of the
    // table is part of its meaning.
    int level;
    const char *caption;
    // Empty for a heading without a right of its own. Rows may share a column, as "Edit Time Log"
    // and "Reopen Time Log for Editing" do with SEC_EDIT_TIME.
    const char *column;
};
// Captions, levels and columns of the tree, in display order.
const NodeRow kNodes[] = {
    {0, "Inquiry", ""},
    {1, "Create New Inquiry", "SEC_ADD_INQUIRY"},
    {1, "Edit Inquiry", ""},
    {2, "Reopen Inquiry for Editing", "SEC_EDIT_INQUIRY"},
    {2, "Edit Contact Notes", "SEC_CONOTE_INQ"},
    {2, "Edit Kelvaro Notes", "SEC_NOTE_EDIT_INQ"},
    {2, "Change Inquiry Priority", "SEC_ESC_INQUIRY"},
    {2, "Change Inquiry Billable Status", "SEC_BILL_INQUIRY"},
    {2, "Refer Inquiry", "SEC_REFER_INQUIRY"},
    {2, "Finish Inquiry", "SEC_FINISH_INQUIRY"},
    {1, "Delete Inquiry", "SEC_DELETE_INQUIRY"},
    {1, "View inquiries outside of users department", "SEC_VIEW_ALL"},
    {1, "View Inquiry Statistics", "SEC_VIEW_INQSTATS"},
    {1, "Relink Inquiry", "SEC_INQ_RELINK"},
    {0, "Inquiry Time Logs", ""},
    {1, "Create Time Log", "SEC_ADD_TIME"},
    {1, "Edit Time Log", "SEC_EDIT_TIME"},
    {2, "Reopen Time Log for Editing", "SEC_EDIT_TIME"},
    {2, "Edit Time Values", "SEC_TIME_VALUE"},
    {2, "Allow \"No Time Entry\"", "SEC_OPTION_TIME"},
    {2, "View Billable Time / Status", "SEC_VIEW_BILLING"},
    {2, "Edit Billable Status", "SEC_BILL_TIME"},
    {1, "Delete Time Log", "SEC_DEL_TIME"},
    {0, "Inquiry Time and Materials Billing", ""},
    {1, "View Inquiry Billing Tab", "SEC_VIEW_TMBILL"},
    {1, "Create Time or Material Record", "SEC_ADD_TMBILL"},
    {1, "Edit Time or Material Record", "SEC_EDIT_TMBILL"},
    {2, "Reopen Time or Material Record for Editing", "SEC_EDIT_TMBILL"},
    {2, "Edit Selected Rate", "SEC_TMBILL_RATESELECT"},
    {2, "Edit Rate Value", "SEC_TMBILL_RATEVALUE"},
    {2, "Edit Billable Status", "SEC_TMBILL_BILLABLE"},
    {1, "Delete Time or Material Record", "SEC_DEL_TMBILL"},
    {0, "Inquiry Links", ""},
    {1, "Create New Link", "SEC_ADD_LINK"},
    {1, "Edit Existing Link", "SEC_EDIT_LINK"},
    {1, "Delete Existing Link", "SEC_DEL_LINK"},
    {0, "Known Issues", "SEC_FEA_KISS"},
    {1, "Access Known Issues Feature", "SEC_FEA_KISS"},
    {1, "Create New Known Issue", "SEC_ADD_KISS"},
    {1, "Edit Existing Known Issue", "SEC_EDIT_KISS"},
    {1, "Delete Existing Known Issue", "SEC_DEL_KISS"},
    {1, "Attachments", ""},
    {2, "Add Attachment", "SEC_KIA_NEW"},
    {2, "Edit Attachment", "SEC_KIA_EDIT"},
    {2, "Delete Attachment", "SEC_KIA_DELETE"},
    {1, "Linked Inquiries", ""},
    {2, "Send Notification EMail Messages", "SEC_KI_NOTIFY"},
    {2, "Link/Unlink Inquiry to Known Issue", "SEC_KI_INQADD"},
    {0, "List Box Edits", ""},
    {1, "Add New Items", "SEC_ADD_LISTITEM"},
    {1, "Edit Existing Items", "SEC_EDIT_LISTITEM"},
    {1, "Configure List Box Edits", "SEC_EDIT_LIST"},
    {0, "Reports", ""},
    {1, "Run Standard Reports", "SEC_REPORT_RUN"},
    {1, "Run Confidential Reports", "SEC_REPORT_CONF"},
    {1, "Change Report Configuration", "SEC_REPORT_EDIT"},
    {0, "Stand Alone Contacts", ""},
    {1, "Show Contacts Tab", "SEC_TAB_CONTACTS"},
    {1, "Add New Contact", "SEC_ADD_CONTACT"},
    {1, "Edit Existing Contact", "SEC_EDIT_CONTACT"},
    {1, "Delete Existing Contact", "SEC_DEL_CONTACT"},
    {0, "Post Office", ""},
    {1, "Display EMail Tab", "SEC_PO_ACCESS"},
    {1, "Delete Messages from Inbox", "SEC_PO_DELETE"},
    {1, "Reply to Messages from Inbox", "SEC_PO_REPLY"},
    {1, "Forward Messages from Inbox", "SEC_PO_FORWARD"},
    {1, "Send Unlinked EMail", "SEC_PO_SENDMAIL"},
    {1, "Manage problem EMail messages", "SEC_PO_MANAGE"},
    {0, "RMA Module", "SEC_FEA_RMA"},
    {1, "Access RMA Feature", "SEC_FEA_RMA"},
    {1, "Create New RMA", "SEC_RMA_Add"},
    {1, "Edit Existing RMA", "SEC_RMA_EDIT"},
    {1, "Delete Existing RMA", "SEC_RMA_DELETE"},
    {0, "Tasks Feature", ""},
    {1, "Add New Tasks", "SEC_ADD_TASK"},
    {1, "Edit Others Tasks", "SEC_EDIT_TASK"},
    {1, "Edit Task Notes", "SEC_NOTE_TASK"},
    {1, "Delete Tasks", "SEC_DEL_TASK"},
    {1, "Refer Tasks", "SEC_REFER_TASK"},
    {1, "View All Tasks", "SEC_VIEW_TASKS"},
    {0, "HotTips Maintenance", ""},
    {1, "Access All HotTips", "SEC_FEA_HOTTIPS"},
    {1, "Access My Pending HotTips", "SEC_HT_MYPENDING"},
    {1, "Access All Pending HotTips", "SEC_HT_PENDING"},
    {1, "View Inactive HotTips", "SEC_HT_INACTIVE"},
    {1, "View Templates", "SEC_HT_TEMPLATES"},
    {0, "Optional Features", ""},
    {1, "Show My Kelvaro Tab", "SEC_TAB_MKV"},
    {1, "Show Current Inquiry Tab", "SEC_TAB_CURRENT"},
    {1, "Show History Inquiry Tab", "SEC_TAB_HISTORY"},
    {1, "Access Email Template Manager", "SEC_EMAIL_TEMPLATE"},
    {1, "Access InfoBase", "SEC_FEA_INFOBASE"},
    {1, "Kelvaro Viewer for ACT! 2007+", "SEC_REMOTE_VIEW"},
};
} // namespace

RightsTree::RightsTree()
{
    std::vector<int> lastAtLevel(4, -1);
    for (const NodeRow &row : kNodes) {
        Node n;
        n.level = row.level;
        n.caption = QString::fromUtf8(row.caption);
        // "SEC_RMA_Add" becomes SEC_RMA_ADD; columns() converts in the same way, so the names
        // agree.
        n.column = QString::fromLatin1(row.column).toUpper();
        // The fourth row, "Reopen Inquiry for Editing", has level 2 and takes the last level 1
        // node, index 2, "Edit Inquiry". Entries are not cleared when a new root begins, so a
        // level 2 row directly under a root would join the group before.
        n.parent = row.level > 0 ? lastAtLevel[size_t(row.level - 1)] : -1;
        const int index = int(m_nodes.size());
        if (n.parent >= 0)
            m_nodes[size_t(n.parent)].children.push_back(index);
        lastAtLevel[size_t(row.level)] = index;
        m_nodes.push_back(std::move(n));
    }
}

// Captions are not unique: "Edit Billable Status" occurs twice, and the first in display order is
// returned. -1 means no match.
int RightsTree::find(const QString &caption) const
{
    for (int i = 0; i < count(); ++i)
        if (m_nodes[size_t(i)].caption == caption)
            return i;
    return -1;
}

QStringList RightsTree::columns()
{
    QStringList result;
    for (const NodeRow &row : kNodes) {
        const QString column = QString::fromLatin1(row.column).toUpper();
        if (!column.isEmpty() && !result.contains(column))
            result << column;
    }
    return result;
}

// Leaves the ancestors as they were; the caller must run updateAncestors afterwards.
void RightsTree::setSubtree(int node, State state)
{
    m_nodes[size_t(node)].state = state;
    for (int child : m_nodes[size_t(node)].children)
        setSubtree(child, state);
}

void RightsTree::updateAncestors(int node)
{
    for (int p = m_nodes[size_t(node)].parent; p >= 0; p = m_nodes[size_t(p)].parent) {
        // A partial child clears both flags, so its parent becomes partial too. The walk goes
        // upwards because each parent needs its children's final states: with one of the three
        // nodes under "Attachments" checked, "Attachments" and then "Known Issues" become partial.
        bool all = true, none = true;
        for (int child : m_nodes[size_t(p)].children) {
            const State s = m_nodes[size_t(child)].state;
            all = all && s == State::Checked;
            none = none && s == State::Unchecked;
        }
        m_nodes[size_t(p)].state = all ? State::Checked : none ? State::Unchecked : State::Partial;
    }
}

void RightsTree::setChecked(int node, bool checked)
{
    if (node < 0 || node >= count())
        return;
    setSubtree(node, checked ? State::Checked : State::Unchecked);
    updateAncestors(node);
}

void RightsTree::toggle(int node)
{
    if (node < 0 || node >= count())
        return;
    // A partial node becomes checked, not unchecked.
    setChecked(node, m_nodes[size_t(node)].state != State::Checked);
}

void RightsTree::checkAll(bool checked)
{
    for (Node &n : m_nodes)
        n.state = checked ? State::Checked : State::Unchecked;
}

void RightsTree::readLeaves(const RightsRow &row)
{
    checkAll(false);
    for (int i = 0; i < count(); ++i) {
        const Node &n = m_nodes[size_t(i)];
        // A branch's own column is passed over; its state follows from its leaves. A column the
        // row lacks counts as false.
        if (n.children.empty() && !n.column.isEmpty())
            setChecked(i, row.value(n.column, false));
    }
}

void RightsTree::readFull(const RightsRow &row)
{
    checkAll(false);
    for (int i = 0; i < count(); ++i) {
        const Node &n = m_nodes[size_t(i)];
        // Parents come before children, so a branch first sets its whole subtree and the nodes
        // below then apply their own columns. With SEC_EDIT_TIME true and SEC_TIME_VALUE false,
        // "Edit Time Values" is cleared again and "Edit Time Log" ends as partial.
        if (!n.column.isEmpty())
            setChecked(i, row.value(n.column, false));
    }
}

RightsRow RightsTree::writeUser() const
{
    RightsRow row;
    // Backwards, so that for a shared column the row higher in the tree is inserted last and wins.
    // With only "Edit Time Values" checked, "Reopen Time Log for Editing" writes SEC_EDIT_TIME as
    // false, and the partial "Edit Time Log" then replaces it with true.
    for (int i = count() - 1; i >= 0; --i) {
        const Node &n = m_nodes[size_t(i)];
        if (!n.column.isEmpty())
            row.insert(n.column, n.state != State::Unchecked);
    }
    return row;
}

RightsRow RightsTree::writeTemplate() const
{
    RightsRow row;
    // Forwards, so that the later row wins a shared column, and a partial node counts as false.
    // With only "Reopen Time Log for Editing" checked, "Edit Time Log" writes SEC_EDIT_TIME as
    // false and the leaf then writes true.
    for (int i = 0; i < count(); ++i) {
        const Node &n = m_nodes[size_t(i)];
        if (!n.column.isEmpty())
            row.insert(n.column, n.state == State::Checked);
    }
    return row;
}

} // namespace kv::config
