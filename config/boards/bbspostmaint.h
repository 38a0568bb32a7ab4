#pragma once

// TBBSPostMaintForm: the posts of one board in a sortable list. Edits and
// delete marks stay in the list until "Return" writes them (a post another
// user removed meanwhile is skipped); a purge deletes rows at once.

#include "bbspages.h"

#include <QDateTime>

#include <vector>

namespace kv::config {

struct PostEntry {
    int postId = 0;
    QString postedBy;
    QDateTime postedOn;
    QString subject;
    int priority = 1;
    QString message;
    int color = 0;
    QDateTime expires; // invalid: never expires; the day-zero noon: deleted
    bool modified = false;
    bool deleteMark = false;
};

// What the post dialog (TBBSPostEditDlg) shows and gives back.
struct PostEditValues {
    QString subject;
    int priority = 1;
    int color = 0;
    QDate expires; // null: no expiry
    bool deleted = false;
    QString message;
};

class TBBSPostMaintForm : public BoardPage {
    Q_OBJECT
public:
    enum Column { PostName = 0, PostedBy = 1, PostedOn = 2, Priority = 3, Status = 4 };
    // Status pictures.
    enum StatusImage { WillExpire = 4, Expired = 5, Deleted = 6, NoExpiry = 7 };

    explicit TBBSPostMaintForm(const PageContext &context) : BoardPage(bbspages::postMaint(), context) {}
    bool hasNextPage() const override { return true; }
    bool hasState() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void LoadState() override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  Maintain posts for ") + quotedBoardName(); }

    static QStringList columns();
    const std::vector<PostEntry> &entries() const { return m_entries; }
    QString text(int row, int column) const;
    int statusImage(int row) const;
    int findRow(const QString &subject) const;

    PostEditValues editValues(int row) const;
    // The dialog's result for the entry: the entry is marked modified.
    void applyEdit(int row, const PostEditValues &values);
    // The Delete key and "Delete Post".
    void markDeleted(int row);
    // Deletes rows at once; the list loses them too.
    void purge(bool deleted, bool expired);
    // A new column sorts ascending, the same column again toggles.
    void sortBy(int column);
    int sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }
    // The clock of the expiry checks (tests); empty: now.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void applySort();

    std::vector<PostEntry> m_entries;
    int m_sortColumn = -1;
    bool m_ascending = true;
    std::function<QDateTime()> m_clock;
};

} // namespace kv::config
