#pragma once
// The finder's results: one THotTip per found TIPID (rows of one tip grouped,
// the matched keywords joined), shown as a six-column table (Title, Tag, Hits,
// Description, Date, KeyWords) whose Tag column carries the tip's check box.
// Tagging the check box tags the body and every attachment. When results are
// dropped (a new search, the end of the window) tagged tips move to the
// tagged list and untagged ones leave it; a tagged tip found again is the
// same object, so its tags show again.
#include "findterms.h"
#include "hottipcontext.h"

#include <core/result.h>

#include <QAbstractTableModel>
#include <QList>

#include <memory>

namespace kv::db {
class RecordSet;
}

namespace kv::hottips {

class HotTipFinder : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColTitle, ColTag, ColHits, ColDescription, ColDate, ColKeyWords, ColumnCount };

    explicit HotTipFinder(HotTipContext context, QObject *parent = nullptr);
    ~HotTipFinder() override; // drops the results into the tagged list

    // Searches (btnFindClick): the rows shown are every found tip, most hits first.
    [[nodiscard]] Result<void> search(const QString &searchText);
    // One active tip by number; false when there is none.
    [[nodiscard]] Result<bool> loadByTipId(const QString &tipId);
    // Groups the rows of a search (one per matching keyword) into the result list.
    void loadResults(db::RecordSet &rows);
    void releaseResults();
    // Shows all results, or only the tagged ones; sorted by Hits, descending.
    void fillTree(bool taggedOnly);
    bool taggedOnly() const { return m_taggedOnly; }

    int resultCount() const { return int(m_results.size()); }
    std::shared_ptr<THotTip> tipAt(int row) const { return m_shown.value(row); }
    int rowOf(const QString &tipId) const;

    // Tagging of the row's tip (TagTip / UntagTip): body and all attachments.
    void tagTip(int row);
    void untagTip(int row);
    // "Tag Memo" of the focused tip.
    void setMemoTagged(int row, bool tagged);
    // One attachment's check mark.
    void setAttachmentTagged(int row, int attachment, bool tagged);

    // Header click: the sort column again means descending; another column
    // becomes the sort column, ascending.
    void headerClicked(int column);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Hides the Tag column's check boxes (HideTagging).
    void setTaggingHidden(bool hidden);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // The comparison of the finder's sort rules (negative: a before b ascending).
    static int compareTips(const THotTip &a, const THotTip &b, int column);

Q_SIGNALS:
    void tagsChanged(int row);

private:
    void rowChanged(int row);

    HotTipContext m_context;
    QList<std::shared_ptr<THotTip>> m_results; // in order of first appearance
    QList<std::shared_ptr<THotTip>> m_shown;
    bool m_taggedOnly = false;
    bool m_taggingHidden = false;
    int m_sortColumn = ColHits;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};

} // namespace kv::hottips
