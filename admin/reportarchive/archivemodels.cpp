/*
 * Presents the exporter's nodes as a two-level tree and the importer's items as a checkable list.
 * Both models read the live lists by reference, so reload() has to follow a change of the
 * underlying list before a view reads the model again. Check marks also travel the other way:
 * setData() writes them straight into the importer's items.
 */
#include "archivemodels.h"

namespace kv::reportarchive {

ExportTreeModel::ExportTreeModel(const ReportExporter &exporter, QObject *parent)
    : NodeTreeModel({}, parent), m_exporter(exporter)
{
    reload();
}

void ExportTreeModel::reload()
{
    // The flat list becomes a list of parent indexes: folder, report, report, folder, report gives
    // -1, 0, 0, -1, 3.
    QList<int> parents;
    int folder = -1;
    for (int i = 0; i < m_exporter.nodes().size(); ++i) {
        const bool isFolder = m_exporter.nodes()[i].folder;
        parents.append(isFolder ? -1 : folder);
        if (isFolder)
            folder = i;
    }
    resetNodes(parents);
}

QVariant ExportTreeModel::nodeData(int node, int column, int role) const
{
    if (column != 0 || node >= m_exporter.nodes().size())
        return {};
    const ExportNode &n = m_exporter.nodes()[node];
    switch (role) {
    case Qt::DisplayRole:
        return n.text;
    case int(ExportTreeRole::IsFolder):
        return n.folder;
    case int(ExportTreeRole::Node):
        return node;
    default:
        return {};
    }
}

ImportListModel::ImportListModel(ReportImporter &importer, QObject *parent)
    : QAbstractListModel(parent), m_importer(importer)
{
}

void ImportListModel::reload()
{
    // The model stores no rows of its own, so an empty reset is enough to make the views ask
    // again.
    beginResetModel();
    endResetModel();
}

int ImportListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_importer.items().size());
}

QVariant ImportListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ImportItem &item = m_importer.items().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.text;
    case Qt::CheckStateRole:
        // A heading answers with an invalid QVariant, so the view draws no check box for it.
        return item.heading ? QVariant() : QVariant(item.checked ? Qt::Checked : Qt::Unchecked);
    case int(ImportListRole::IsHeading):
        return item.heading;
    default:
        return {};
    }
}

bool ImportListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    ImportItem &item = m_importer.items()[index.row()];
    // flags() already leaves a heading uncheckable; this also refuses a direct call.
    if (item.heading)
        return false;
    item.checked = value.value<Qt::CheckState>() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ImportListModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return m_importer.items().at(index.row()).heading ? Qt::ItemIsEnabled
                                                      : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace kv::reportarchive
