/*
 * Turns the linked inquiries and the attachments of one known issue into table rows for item
 * views. Both models hold copies handed over by a set call, and views read them through cell().
 * The inquiry table also takes input: a changed e-mail check goes through setData into the row
 * copy and then out through the callback. The attachment table adds no editing of its own, and
 * each of its rows remembers its place in the unsorted list.
 */
#include "bugdetailsmodels.h"

#include "bugsroles.h"

#include <QLocale>

#include <algorithm>

namespace kv::bugs {

LinkedInquiriesModel::LinkedInquiriesModel(std::function<void(int, bool)> emailed, QObject *parent)
    : RowTableModel({QStringLiteral("Inquiry #"), QStringLiteral("Company"), QStringLiteral("Contact"), QStringLiteral("Description"),
                     QStringLiteral("Email"), QStringLiteral("Linked On"), QStringLiteral("Linked By")},
                    parent),
      m_emailed(std::move(emailed))
{
}

void LinkedInquiriesModel::setLinks(const QList<LinkedInquiry> &links, bool editable)
{
    // Set before the rows, so whatever reads flags or checks in response to the new rows already
    // sees the matching state.
    m_editable = editable;
    setRows(links);
}

QVariant LinkedInquiriesModel::cell(const LinkedInquiry &l, int column, int role) const
{
    // The stored flag is the opposite of the check: doNotEmail true shows as unchecked. The empty
    // variant, unlike Unchecked, leaves the cell without a box.
    if (role == Qt::CheckStateRole)
        return column == Email && checkable(l) ? QVariant(l.doNotEmail ? Qt::Unchecked : Qt::Checked) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case InqNo:
        return l.inqNo;
    case Company:
        return l.company;
    case Contact:
        return l.contact;
    case Description:
        return l.descr;
    case LinkedOn:
        return QLocale().toString(l.addedOn, QLocale::ShortFormat);
    case LinkedBy:
        return l.addedBy;
    default:
        return {};
    }
}

Qt::ItemFlags LinkedInquiriesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = RowTableModel::flags(index);
    if (index.isValid() && index.column() == Email && checkable(row(index.row())))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool LinkedInquiriesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The index is checked first because row() needs a valid row number; the last test applies the
    // same condition that flags() uses to offer the check.
    if (role != Qt::CheckStateRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || index.column() != Email || !checkable(row(index.row())))
        return false;
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    LinkedInquiry changed = row(index.row());
    changed.doNotEmail = !on;
    setRow(index.row(), changed);
    if (m_emailed)
        m_emailed(index.row(), on);
    return true;
}

BugAttachmentsModel::BugAttachmentsModel(QObject *parent)
    : RowTableModel({QStringLiteral("Description"), QStringLiteral("Type"), QStringLiteral("Created By"), QStringLiteral("Date")}, parent)
{
}

void BugAttachmentsModel::setAttachments(const QList<BugAttachment> &all, const QList<LaunchType> &types, AttachmentColumn column,
                                         Qt::SortOrder order)
{
    QList<int> sorted;
    for (int i = 0; i < all.size(); ++i)
        sorted << i;
    // Positions are sorted instead of attachments, so each row can still name its entry in the
    // caller's list. When the second of two entries sorts first, the positions become 1, 0 and row
    // 0 reports attachment 1. They go stale when the list changes, so it must then be set again.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? attachmentLess(all[a], all[b], column) : attachmentLess(all[b], all[a], column);
    });
    QList<AttachmentRow> rows;
    for (int index : sorted) {
        const LaunchType *type = findLaunchType(types, all[index].linkType);
        rows.append({index, all[index], type ? type->description : unknownAttachmentType()});
    }
    setRows(rows);
}

int BugAttachmentsModel::rowOf(int attachment) const
{
    for (int r = 0; r < rows().size(); ++r)
        if (rows().at(r).attachment == attachment)
            return r;
    return -1;
}

QVariant BugAttachmentsModel::cell(const AttachmentRow &r, int column, int role) const
{
    if (role == BugAttachmentRole)
        return r.attachment;
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0:
        return r.values.descr;
    case 1:
        return r.type;
    case 2:
        return r.values.addedBy;
    case 3:
        return QLocale().toString(r.values.addedOn, QLocale::ShortFormat);
    default:
        return {};
    }
}

} // namespace kv::bugs
