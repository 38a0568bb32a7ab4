/*
 * Keeps a board's posts in an in-memory list, formats and sorts it for display, and writes edited
 * entries back. LoadState fills m_entries; applyEdit and markDeleted change entries there and set
 * their modified flag, by which NextPageEvent later picks the rows to write. Rows are addressed by
 * current position, so an index holds only until the next load, sort or purge. Each change to the
 * list ends in changed(), which tells the views to read it again.
 */
#include "bbspostmaint.h"

#include <data/boards/bbsdb.h>
#include <core/exception.h>
#include <db/connection.h>
#include <framework/orvdmframework.h>

#include <QLocale>

#include <algorithm>

namespace kv::config {

namespace {

bool isDeleted(const PostEntry &e) { return boards::isDeletedExpiry(e.expires); }
// The deleted mark is itself a valid date kept in expires, so it is excluded here; otherwise a
// deleted post would pass for one with a real expiry.
bool hasExpiry(const PostEntry &e) { return e.expires.isValid() && !isDeleted(e); }

} // namespace

QStringList TBBSPostMaintForm::columns()
{
    return {QStringLiteral("Post Name"), QStringLiteral("Posted By"), QStringLiteral("Posted On"), QStringLiteral("Priority"),
            QStringLiteral("Status")};
}

void TBBSPostMaintForm::SetWizardManager(WizardManager &manager)
{
    WizardPage::SetWizardManager(manager);
    manager.SetBackButton(QStringLiteral("Cancel"), images::Cancel);
    manager.SetNextButton(QStringLiteral("Return"), images::Main);
}

void TBBSPostMaintForm::LoadState()
{
    // Loading starts from an empty list, so edits not yet written are dropped.
    m_entries.clear();
    guarded([this] {
        boards::TBBSPostDBO posts(bbs().connection());
        for (const auto &row : posts.AllPosts(bbs().boardId())) {
            PostEntry e;
            e.postId = row->BBSPost_Id().AsInteger();
            e.postedBy = row->PostedBy().AsString();
            e.postedOn = data::fromTDateTime(row->PostedOn().AsDateTime());
            e.subject = row->PostSubject().AsString();
            e.priority = row->PostPriority().AsInteger();
            e.message = row->PostMessage().AsString();
            e.color = row->PostColor().AsInteger();
            // Null, unassigned and 0 all leave expires invalid, which means no expiry. The deleted
            // mark, noon of day zero, is 0.5 as a TDateTime, so it passes this test and is kept.
            if (!row->PostExpires().IsNull() && !row->PostExpires().IsUnassigned() && row->PostExpires().AsDateTime() != 0)
                e.expires = data::fromTDateTime(row->PostExpires().AsDateTime());
            m_entries.push_back(e);
        }
    });
    Q_EMIT changed();
}

QString TBBSPostMaintForm::text(int row, int column) const
{
    const PostEntry &e = m_entries[size_t(row)];
    switch (column) {
    case PostName: return e.subject;
    case PostedBy: return e.postedBy;
    case PostedOn: return QLocale().toString(e.postedOn.date(), QLocale::ShortFormat);
    case Priority: {
        static const char *const names[] = {"Low", "Normal", "High", "Alert"};
        // A priority outside 0 to 3 gives an empty text instead of reading past the names.
        return e.priority >= 0 && e.priority <= 3 ? QString::fromLatin1(names[e.priority]) : QString();
    }
    case Status:
        if (isDeleted(e))
            return QStringLiteral("Deleted");
        return hasExpiry(e) ? QLocale().toString(e.expires.date(), QLocale::ShortFormat) : QStringLiteral("Active");
    }
    return {};
}

int TBBSPostMaintForm::statusImage(int row) const
{
    const PostEntry &e = m_entries[size_t(row)];
    // Deleted has to be tested first: hasExpiry is false for a deleted post too, so the next test
    // would report it as NoExpiry.
    if (isDeleted(e))
        return Deleted;
    if (!hasExpiry(e))
        return NoExpiry;
    return now() >= e.expires ? Expired : WillExpire;
}

// Compares exactly, case included. With duplicate subjects the first one in the current sort order
// wins; -1 means no match.
int TBBSPostMaintForm::findRow(const QString &subject) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].subject == subject)
            return int(i);
    }
    return -1;
}

PostEditValues TBBSPostMaintForm::editValues(int row) const
{
    const PostEntry &e = m_entries[size_t(row)];
    PostEditValues v;
    v.subject = e.subject;
    v.priority = e.priority;
    v.color = e.color;
    // A deleted post gives a null date and the deleted flag, so the internal mark never reaches
    // the date field.
    if (hasExpiry(e))
        v.expires = e.expires.date();
    v.deleted = isDeleted(e);
    v.message = e.message;
    return v;
}

void TBBSPostMaintForm::applyEdit(int row, const PostEditValues &values)
{
    PostEntry &e = m_entries[size_t(row)];
    e.subject = values.subject;
    e.priority = values.priority;
    e.color = values.color;
    // The deleted flag wins over any date. A chosen date is stored as its midnight, so a post set
    // to expire on 10 June shows as expired from the start of that day.
    if (values.deleted)
        e.expires = boards::deletedExpiry();
    else
        e.expires = values.expires.isNull() ? QDateTime() : QDateTime(values.expires, QTime(0, 0));
    e.message = values.message;
    e.modified = true;
    Q_EMIT changed();
}

void TBBSPostMaintForm::markDeleted(int row)
{
    // Callers pass -1 when no row is current, so a row out of range is ignored.
    if (row < 0 || row >= int(m_entries.size()))
        return;
    PostEntry &e = m_entries[size_t(row)];
    e.expires = boards::deletedExpiry();
    e.deleteMark = true;
    e.modified = true;
    Q_EMIT changed();
}

void TBBSPostMaintForm::purge(bool deleted, bool expired)
{
    const int id = bbs().boardId();
    // Each database purge runs before the matching erase, so if it throws, the list keeps its
    // entries.
    guarded([&] {
        if (deleted) {
            bbs().PurgeDeletedPosts(id);
            std::erase_if(m_entries, [](const PostEntry &e) { return isDeleted(e); });
        }
        if (expired) {
            // The time is read once, so the database and the list are cut at the same instant.
            const QDateTime at = now();
            bbs().PurgeExpiredPosts(id, at);
            std::erase_if(m_entries, [&](const PostEntry &e) { return hasExpiry(e) && e.expires < at; });
        }
    });
    Q_EMIT changed();
}

void TBBSPostMaintForm::sortBy(int column)
{
    if (column == m_sortColumn)
        m_ascending = !m_ascending;
    else {
        m_sortColumn = column;
        m_ascending = true;
    }
    applySort();
    Q_EMIT changed();
}

void TBBSPostMaintForm::applySort()
{
    auto newestFirst = [](const PostEntry &a, const PostEntry &b) { return a.postedOn > b.postedOn; };
    // Posts without an expiry get a key in year 1, earlier than any real date or the deleted mark.
    // Status compares keys latest first, so ascending order gives 1 July, 1 June, deleted, then no
    // expiry.
    auto key = [](const PostEntry &e) { return e.expires.isValid() ? e.expires : QDateTime(QDate(1, 1, 1), QTime(0, 0)); };
    auto less = [&](const PostEntry &a, const PostEntry &b) {
        switch (m_sortColumn) {
        case PostName: return QString::compare(a.subject, b.subject, Qt::CaseInsensitive) < 0;
        case PostedBy: {
            const int c = QString::compare(a.postedBy, b.postedBy, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : newestFirst(a, b);
        }
        case PostedOn: return newestFirst(a, b);
        case Priority: return a.priority != b.priority ? a.priority < b.priority : newestFirst(a, b);
        case Status: return key(a) != key(b) ? key(a) > key(b) : newestFirst(a, b);
        }
        return false;
    };
    // Descending swaps the arguments rather than negating the result, because a negated comparison
    // is true both ways for equal posts and breaks the strict ordering std::stable_sort requires.
    // The swap also reverses the tie-break: equal priorities then run oldest first.
    if (m_ascending)
        std::stable_sort(m_entries.begin(), m_entries.end(), less);
    else
        std::stable_sort(m_entries.begin(), m_entries.end(), [&](const PostEntry &a, const PostEntry &b) { return less(b, a); });
}

void TBBSPostMaintForm::NextPageEvent()
{
    const bool saved = guarded([this] {
        boards::TBBSPostDBO posts(bbs().connection());
        for (PostEntry &e : m_entries) {
            if (!e.modified)
                continue;
            auto row = posts.OpenPost(e.postId);
            if (!row)
                continue; // removed by someone else meanwhile
            row->PostSubject().SetAsString(e.subject);
            row->PostPriority().SetAsInteger(e.priority);
            row->PostMessage().SetAsString(e.message);
            row->PostColor().SetAsInteger(e.color);
            if (e.expires.isValid())
                row->PostExpires().SetAsDateTime(data::toTDateTime(e.expires));
            else
                row->PostExpires().SetValue(data::nullVariant());
            posts.Post(row);
            // Cleared only once Post has returned, so a later pass skips this entry but still
            // finds those not yet written.
            e.modified = false;
        }
    });
    // The page is left only after a successful save; otherwise it stays open with the list intact.
    if (saved)
        manager().BackToPage(bbspages::boardEdit());
}

} // namespace kv::config
