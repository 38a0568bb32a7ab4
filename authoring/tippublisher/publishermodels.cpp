/*
 * Presents tips, attachments and the publishing report to Qt views. The two checkable models hold
 * a reference to one TipSelection, which must outlive them, and write ticks straight into it. The
 * tip list adds only an order of row numbers over the selection's rows, while the attachment list
 * works on its own copy of one tip's rows. The tree and the report take ReportRow data and do not
 * touch the selection.
 */
#include "publishermodels.h"

#include <QLocale>

#include <algorithm>

namespace kv::tippublisher {

namespace {
// Accepts an index only if it belongs to this model, lies within its rows and columns and has no
// parent, as these tables are flat. The callers rely on it before using at(), which requires a
// valid position.
bool validIndex(const QAbstractItemModel &model, const QModelIndex &index)
{
    return model.checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid
                                       | QAbstractItemModel::CheckIndexOption::ParentIsInvalid);
}
} // namespace

TipListModel::TipListModel(TipSelection &selection, QObject *parent) : QAbstractTableModel(parent), m_selection(selection)
{
    reload();
}

void TipListModel::reload()
{
    beginResetModel();
    m_order.clear();
    // Starts with the identity order, which drops an earlier sort. The entries are positions in
    // the selection's rows, so a change to those rows needs a reload before the next access.
    for (int i = 0; i < m_selection.rows().size(); ++i)
        m_order << i;
    endResetModel();
}

QString TipListModel::tipId(const QModelIndex &index) const
{
    return validIndex(*this, index) ? m_selection.rows().at(m_order.at(index.row())).tipId : QString();
}

// Works by tip id rather than by row, so it hits the right tip after sorting. An invalid index
// gives an empty id and changes nothing.
void TipListModel::toggle(const QModelIndex &index)
{
    const QString id = tipId(index);
    if (id.isEmpty())
        return;
    m_selection.toggleTip(id);
    Q_EMIT dataChanged(this->index(index.row(), Tag), this->index(index.row(), Tag), {Qt::CheckStateRole});
}

void TipListModel::sort(int column, Qt::SortOrder order)
{
    // Relies on Tip ID, Description and Product being neighbours in the Column enum.
    if (column < TipIdColumn || column > Product)
        return;
    beginResetModel();
    const QList<TipRow> &rows = m_selection.rows();
    // Only the row numbers move; the selection keeps its own order. Being stable, the sort lets
    // two combine: by Description and then by Product lists each product's tips by description.
    // Descending swaps the operands instead of reversing the result, so equal rows keep their
    // order there too. The comparison is by character code, so "Z" comes before "a".
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const QString left = text(rows.at(a), column);
        const QString right = text(rows.at(b), column);
        return order == Qt::AscendingOrder ? left < right : right < left;
    });
    endResetModel();
}

int TipListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int TipListModel::columnCount(const QModelIndex &parent) const
{
    // Hits is the last enumerator, so this gives 7; a column added after it must replace it here.
    return parent.isValid() ? 0 : Hits + 1;
}

// An invalid start date shows as blank, and so does Tag, which has a check mark instead of text.
QString TipListModel::text(const TipRow &row, int column) const
{
    switch (column) {
    case TipIdColumn: return row.tipId;
    case Description: return row.description;
    case Product: return row.product;
    case StartDate: return row.startDate.isValid() ? QLocale().toString(row.startDate, QLocale::ShortFormat) : QString();
    case Keywords: return row.keywords;
    case Hits: return QString::number(row.hits);
    default: return {};
    }
}

QVariant TipListModel::data(const QModelIndex &index, int role) const
{
    if (!validIndex(*this, index))
        return {};
    const TipRow &row = m_selection.rows().at(m_order.at(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return text(row, index.column());
    case Qt::CheckStateRole:
        return index.column() == Tag ? QVariant(m_selection.isTagged(row.tipId) ? Qt::Checked : Qt::Unchecked) : QVariant();
    case int(TipListRole::TipId):
        return row.tipId;
    case int(TipListRole::SortKey):
        // Dates and hits are handed out as typed values: as text, "10" would sort before "9", and
        // dates would follow their local spelling.
        return index.column() == StartDate ? QVariant(row.startDate)
               : index.column() == Hits    ? QVariant(row.hits)
                                           : QVariant(text(row, index.column()));
    default:
        return {};
    }
}

bool TipListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Tag || !validIndex(*this, index))
        return false;
    // Only a full check counts as tagged. Since toggle flips the state, it is called only when the
    // wanted state differs; asking for the present state still returns true.
    const bool tag = value.value<Qt::CheckState>() == Qt::Checked;
    if (tag != m_selection.isTagged(tipId(index)))
        toggle(index);
    return true;
}

QVariant TipListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The order must match the Column enum, because the section number indexes this list directly.
    static const QStringList headers{tr("Tag"), tr("Tip ID"), tr("Description"), tr("Product"),
                                     tr("Start Date"), tr("Keywords"), tr("Hits")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TipListModel::flags(const QModelIndex &index) const
{
    if (!validIndex(*this, index))
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == Tag ? base | Qt::ItemIsUserCheckable : base;
}

TipAttachmentsModel::TipAttachmentsModel(TipSelection &selection, QObject *parent)
    : QAbstractTableModel(parent), m_selection(selection)
{
}

// Takes the rows anew from the selection, so tags changed elsewhere show up only after another
// call.
void TipAttachmentsModel::showTip(const QString &tipId)
{
    beginResetModel();
    m_rows = tipId.isEmpty() ? QList<TipAttachment>() : m_selection.attachmentsOf(tipId);
    endResetModel();
}

int TipAttachmentsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TipAttachmentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TipAttachmentsModel::data(const QModelIndex &index, int role) const
{
    if (!validIndex(*this, index))
        return {};
    const TipAttachment &a = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? a.fileName : a.filePath;
    case Qt::CheckStateRole:
        return index.column() == 0 ? QVariant(a.tagged ? Qt::Checked : Qt::Unchecked) : QVariant();
    case int(TipAttachmentRole::FilePath):
        return a.filePath;
    default:
        return {};
    }
}

bool TipAttachmentsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 || !validIndex(*this, index))
        return false;
    // The row is the model's own copy, so the tag is written twice: here for data() and through
    // the selection for everyone else. Both are done before the signals go out, so listeners read
    // the new state.
    TipAttachment &a = m_rows[index.row()];
    a.tagged = value.value<Qt::CheckState>() == Qt::Checked;
    m_selection.setAttachmentTagged(a, a.tagged);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT tagChanged();
    return true;
}

QVariant TipAttachmentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1))
        return section == 0 ? tr("File Name") : tr("File Path");
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TipAttachmentsModel::flags(const QModelIndex &index) const
{
    if (!validIndex(*this, index))
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == 0 ? base | Qt::ItemIsUserCheckable : base;
}

PublishTreeModel::PublishTreeModel(QObject *parent) : NodeTreeModel({tr("Hot Tips and attachments")}, parent) {}

// Flattens the report into parallel lists with one entry per node, where a parent is given by its
// position and -1 marks a top node. Tip A with files x and y, followed by tip B, gives the parents
// -1, 0, 0, -1 and the texts A, x, y, B.
void PublishTreeModel::setReport(const QList<ReportRow> &report)
{
    QList<ReportRow> sorted = report;
    // Sorts a copy, so the caller's report keeps its order; rows with the same id stay in report
    // order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ReportRow &a, const ReportRow &b) { return a.tipId < b.tipId; });
    QList<int> parents;
    QStringList texts;
    QList<bool> tips;
    for (const ReportRow &row : sorted) {
        const int tip = int(parents.size());
        parents << -1;
        texts << row.tipId;
        tips << true;
        for (const QString &name : row.attachmentNames) {
            parents << tip;
            texts << name;
            tips << false;
        }
    }
    // The texts and flags are replaced in the callback given to resetNodes, because nodeData
    // indexes them by node number and they must match the new structure.
    resetNodes(parents, [&] {
        m_texts = texts;
        m_tips = tips;
    });
}

QVariant PublishTreeModel::nodeData(int node, int column, int role) const
{
    if (column != 0)
        return {};
    if (role == Qt::DisplayRole)
        return m_texts.at(node);
    if (role == int(PublishTreeRole::IsTip))
        return m_tips.at(node);
    return {};
}

PublishReportModel::PublishReportModel(QObject *parent)
    : RowTableModel({tr("Tip ID"), tr("Attachments"), tr("Count"), tr("Description")}, parent)
{
}

// The count comes from the row's own field, not from the length of the name list shown beside it.
QVariant PublishReportModel::cell(const ReportRow &row, int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0: return row.tipId;
    case 1: return row.attachmentNames.join(QLatin1Char('\n'));
    case 2: return QString::number(row.attachmentCount);
    case 3: return row.tipDesc;
    default: return {};
    }
}

} // namespace kv::tippublisher
