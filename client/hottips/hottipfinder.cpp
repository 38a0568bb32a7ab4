/*
 * Turns the rows of a keyword search or a tip lookup into shared tip objects and serves them to a
 * view as a sortable table. Data runs from the query through loadResults(), which fills m_results,
 * to fillTree(), which copies the wanted tips to m_shown and sorts them. Row numbers passed in or
 * out refer to m_shown, so they go stale after each sort, filter change or load. The context's
 * tagged list carries tips from one result set to the next, which is why releaseResults() must run
 * before new rows are grouped.
 */
#include "hottipfinder.h"

#include "hottiproles.h"

#include <db/connection.h>
#include <db/recordset.h>

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kv::hottips {

HotTipFinder::HotTipFinder(HotTipContext context, QObject *parent) : QAbstractTableModel(parent), m_context(std::move(context)) {}

HotTipFinder::~HotTipFinder() { releaseResults(); }

// A failed query returns before loadResults(), so the previous results and their tags stay on
// screen.
Result<void> HotTipFinder::search(const QString &searchText)
{
    const FindQuery q = buildFindQuery(BuildSearchTerms(searchText));
    auto rows = m_context.connection->query(q.sql, q.params);
    if (!rows)
        return rows.failure();
    loadResults(**rows);
    fillTree(false);
    return {};
}

Result<bool> HotTipFinder::loadByTipId(const QString &tipId)
{
    const FindQuery q = buildTipIdQuery(tipId);
    auto rows = m_context.connection->query(q.sql, q.params);
    if (!rows)
        return rows.failure();
    if ((*rows)->isEmpty())
        return false;
    loadResults(**rows);
    fillTree(false);
    return true;
}

void HotTipFinder::loadResults(db::RecordSet &rows)
{
    // The old results must reach the tagged list before the lookups below. Otherwise a tip tagged
    // in the last search would not be found there and would come back as a new, untagged object.
    releaseResults();
    TaggedHotTips &tagged = m_context.taggedList();
    QHash<QString, std::shared_ptr<THotTip>> byId; // upper-case TIPID
    for (; !rows.eof(); rows.next()) {
        const QString tipId = rows.value(QStringLiteral("TIPID")).toString();
        // The reference points into the hash, so assigning to it below also registers the tip for
        // later rows. Keys are upper case: rows with "ht12" and "HT12" share one tip, which keeps
        // the spelling it was created with.
        std::shared_ptr<THotTip> &tip = byId[tipId.toUpper()];
        if (!tip) {
            tip = tagged.find(tipId);
            if (tip) {
                // A tip taken from the tagged list keeps the fields it was first loaded with. Just
                // its keywords are cleared, because they belong to the earlier search.
                tip->MatchedKeywords.clear();
            } else {
                tip = std::make_shared<THotTip>();
                tip->AllowEmail = rows.value(QStringLiteral("TIP_EMAIL")).toBool();
                tip->AllowPrint = rows.value(QStringLiteral("TIP_PRINT")).toBool();
                tip->TipId = tipId;
                tip->HotTipsId = rows.value(QStringLiteral("HOTTIPS_ID")).toLongLong();
                tip->Description = rows.value(QStringLiteral("TIPDESC")).toString();
                const QVariant date = rows.value(QStringLiteral("TIPDATE"));
                tip->TipDate = date.isNull() ? QDateTime() : date.toDateTime();
                tip->SetMemo(rows.value(QStringLiteral("TIPMEMO")).toString());
                tip->SetAttachments(rows.value(QStringLiteral("TIPATTACH")).toString());
            }
            m_results << tip;
        }
        const QString keyword = rows.value(QStringLiteral("KEYWORD")).toString();
        // Rows with the keywords PRINT and PRINTER give "PRINT,PRINTER". The Hits column is
        // counted from this string, so the separator matters beyond display.
        tip->MatchedKeywords = tip->MatchedKeywords.isEmpty() ? keyword : tip->MatchedKeywords + QLatin1Char(',') + keyword;
    }
}

// Also run by the destructor, so the tagged list has to outlive the finder. The lists are emptied
// inside a model reset because views may still hold indexes to the rows.
void HotTipFinder::releaseResults()
{
    TaggedHotTips &tagged = m_context.taggedList();
    beginResetModel();
    for (const auto &tip : std::as_const(m_results)) {
        if (tip->IsTagged())
            tagged.put(tip);
        else
            tagged.remove(tip->TipId);
    }
    m_results.clear();
    m_shown.clear();
    endResetModel();
}

// The filter is applied once, here: a tip untagged while just tagged tips are shown keeps its row
// until the next call. The sort comes after the reset has ended, since it sends layout signals of
// its own, and it replaces the column the user had chosen.
void HotTipFinder::fillTree(bool taggedOnly)
{
    beginResetModel();
    m_taggedOnly = taggedOnly;
    m_shown.clear();
    for (const auto &tip : std::as_const(m_results))
        if (!taggedOnly || tip->IsTagged())
            m_shown << tip;
    endResetModel();
    sort(ColHits, Qt::DescendingOrder);
}

// Gives -1 also for a tip that was found but is filtered out of the shown rows.
int HotTipFinder::rowOf(const QString &tipId) const
{
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_shown.at(i)->TipId.compare(tipId, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Views refresh from dataChanged; tagsChanged tells other listeners that the tags of this row
// differ.
void HotTipFinder::rowChanged(int row)
{
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    Q_EMIT tagsChanged(row);
}

void HotTipFinder::tagTip(int row)
{
    // value() yields a null pointer for a row out of range, so a stale row number is ignored. When
    // SetTagged() refuses, no signal goes out. The tagged list is not touched here; the tip enters
    // it in releaseResults().
    auto tip = m_shown.value(row);
    if (!tip || !tip->SetTagged(true))
        return;
    rowChanged(row);
}

void HotTipFinder::untagTip(int row)
{
    auto tip = m_shown.value(row);
    if (!tip)
        return;
    tip->SetTagged(false);
    rowChanged(row);
}

void HotTipFinder::setMemoTagged(int row, bool tagged)
{
    auto tip = m_shown.value(row);
    // AllowEmail is needed to set a tag but not to clear one, so a tag can be taken off whatever
    // the permission.
    if (!tip || (tagged && !tip->AllowEmail))
        return;
    tip->MemoTagged = tagged;
    rowChanged(row);
}

void HotTipFinder::setAttachmentTagged(int row, int attachment, bool tagged)
{
    auto tip = m_shown.value(row);
    if (!tip || attachment < 0 || attachment >= tip->Attachments.size() || (tagged && !tip->AllowEmail))
        return;
    tip->Attachments[attachment]->Tagged = tagged;
    rowChanged(row);
}

// After a search the table is sorted by Hits, descending. A click on Title sorts ascending, a
// second click descending, and further clicks stay descending.
void HotTipFinder::headerClicked(int column)
{
    if (column == m_sortColumn) {
        sort(column, Qt::DescendingOrder);
    } else {
        sort(column, Qt::AscendingOrder);
    }
}

void HotTipFinder::setTaggingHidden(bool hidden)
{
    m_taggingHidden = hidden;
    // With no rows the last index would be invalid, so nothing is sent.
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0, ColTag), index(int(m_shown.size()) - 1, ColTag));
}

int HotTipFinder::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

int HotTipFinder::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant HotTipFinder::data(const QModelIndex &index, int role) const
{
    const auto tip = m_shown.value(index.row());
    if (!tip)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColTitle: return tip->TipId;
        // The X follows the body's tag alone, while the check box asks IsTagged(), so the two can
        // differ.
        case ColTag: return tip->MemoTagged ? QStringLiteral("X") : QStringLiteral(" ");
        case ColHits: return CountHits(tip->MatchedKeywords);
        case ColDescription: return tip->Description;
        case ColDate: return tip->TipDate.isValid() ? QLocale().toString(tip->TipDate.date(), QLocale::ShortFormat) : QString();
        case ColKeyWords: return tip->MatchedKeywords;
        }
        return {};
    case Qt::CheckStateRole:
        // An empty value for this role makes Qt views draw no check box at all, unlike Unchecked,
        // which draws an empty one. flags() uses the same condition and has to stay in step.
        if (index.column() == ColTag && tip->AllowEmail && !m_taggingHidden)
            return tip->IsTagged() ? Qt::Checked : Qt::Unchecked;
        return {};
    case HotTipsIdRole: return tip->HotTipsId;
    case TipIdRole: return tip->TipId;
    case HitsRole: return CountHits(tip->MatchedKeywords);
    case TaggedRole: return tip->IsTagged();
    case CanTagRole: return tip->AllowEmail;
    case CanPrintRole: return tip->AllowPrint;
    case TipDateRole: return tip->TipDate;
    }
    return {};
}

bool HotTipFinder::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != ColTag)
        return false;
    const auto tip = m_shown.value(index.row());
    if (!tip || !tip->AllowEmail)
        return false;
    if (value.toInt() == Qt::Checked) {
        tagTip(index.row());
    } else {
        untagTip(index.row());
        // Unchecking drops the tip from the tagged list at once, whereas untagTip() alone leaves
        // that to the next release. The local pointer keeps the tip alive meanwhile.
        m_context.taggedList().remove(tip->TipId);
    }
    return true;
}

Qt::ItemFlags HotTipFinder::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const auto tip = m_shown.value(index.row());
    if (tip && index.column() == ColTag && tip->AllowEmail && !m_taggingHidden)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant HotTipFinder::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must match the Column enum, whose values index this array.
    static const char *captions[] = {"Title", "Tag", "Hits", "Description", "Date", "KeyWords"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}

// Text columns are negated, so ascending runs from Z to A and descending from A to Z. Ascending
// also puts tagged tips and newer dates first, but the fewest hits first.
int HotTipFinder::compareTips(const THotTip &a, const THotTip &b, int column)
{
    switch (column) {
    case ColTitle:
        return -QString::compare(a.TipId, b.TipId, Qt::CaseInsensitive);
    case ColTag: {
        const QString ka = a.IsTagged() ? QStringLiteral("0") : QStringLiteral("9");
        const QString kb = b.IsTagged() ? QStringLiteral("0") : QStringLiteral("9");
        const int c = QString::compare(ka, kb);
        // Tips with the same tag state are ordered by title, so the tagged and untagged groups are
        // each sorted within themselves.
        return c != 0 ? c : compareTips(a, b, ColTitle);
    }
    case ColHits:
        return CountHits(a.MatchedKeywords) - CountHits(b.MatchedKeywords);
    case ColDescription:
        return -QString::compare(a.Description, b.Description, Qt::CaseInsensitive);
    case ColDate: {
        const auto days = [](const QDateTime &d) -> double {
            // Dates as day numbers with the time as a fraction; a null date is day 0.
            if (!d.isValid())
                return 0.0;
            const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
            return double(base.msecsTo(d)) / 86400000.0;
        };
        return int(std::lround(days(b.TipDate) - days(a.TipDate)));
    }
    case ColKeyWords:
        return -QString::compare(a.MatchedKeywords, b.MatchedKeywords, Qt::CaseInsensitive);
    }
    return 0;
}

void HotTipFinder::sort(int column, Qt::SortOrder order)
{
    // Qt uses column -1 for "no sorting"; such a call leaves order and sort column as they are.
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Persistent indexes know just row numbers, so the tip behind each is noted before the rows
    // move. Raw pointers are enough because m_shown keeps the tips alive throughout.
    QList<THotTip *> tipsBefore;
    for (const QModelIndex &i : before)
        tipsBefore << m_shown.value(i.row()).get();
    // Descending turns the comparison round instead of reversing the list, so tips that compare
    // equal keep their present order in both directions. After fillTree(), tips with equal hits
    // thus stay in order of first appearance.
    std::stable_sort(m_shown.begin(), m_shown.end(), [&](const auto &a, const auto &b) {
        const int c = compareTips(*a, *b, column);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // The focused tip stays focused wherever it moved.
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        int row = -1;
        for (int r = 0; r < m_shown.size(); ++r)
            if (m_shown.at(r).get() == tipsBefore.at(i))
                row = r;
        after << (row < 0 ? QModelIndex() : index(row, before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

} // namespace kv::hottips
