#pragma once

// The issue window's lists as item models: the linked inquiries with their
// e-mail check, and the attachments in the order the page sorts them. Roles
// in bugsroles.h.

#include "bugattachments.h"
#include "buglinks.h"

#include <itemmodels/rowtablemodel.h>

#include <functional>

namespace kv::bugs {

// The linked inquiries. The "Email" column carries a check for a link whose
// inquiry has an address (while the window may change the issue); a check the
// user changes goes to `emailed` (row, on).
class LinkedInquiriesModel : public models::RowTableModel<LinkedInquiry> {
    Q_OBJECT
public:
    enum Column { InqNo, Company, Contact, Description, Email, LinkedOn, LinkedBy };
    explicit LinkedInquiriesModel(std::function<void(int row, bool emailed)> emailed, QObject *parent = nullptr);
    void setLinks(const QList<LinkedInquiry> &links, bool editable);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

protected:
    QVariant cell(const LinkedInquiry &row, int column, int role) const override;

private:
    bool checkable(const LinkedInquiry &row) const { return m_editable && row.hasEmail(); }
    std::function<void(int, bool)> m_emailed;
    bool m_editable = false;
};

// One attachment as the page lists it: its place in the list and
// its type's description.
struct AttachmentRow {
    int attachment = -1;
    BugAttachment values;
    QString type;
};

// The attachments sorted by a column (ties by date, then key), each row
// telling its attachment by BugAttachmentRole.
class BugAttachmentsModel : public models::RowTableModel<AttachmentRow> {
    Q_OBJECT
public:
    explicit BugAttachmentsModel(QObject *parent = nullptr);
    void setAttachments(const QList<BugAttachment> &all, const QList<LaunchType> &types, AttachmentColumn column, Qt::SortOrder order);
    // The row of an attachment; -1 when it is not listed.
    int rowOf(int attachment) const;

protected:
    QVariant cell(const AttachmentRow &row, int column, int role) const override;
};

} // namespace kv::bugs
