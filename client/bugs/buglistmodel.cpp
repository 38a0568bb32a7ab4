/*
 * Turns the flat list of issue rows into tree nodes and answers the view's questions about them.
 * setRows builds two lists in step, the nodes and the index of each node's parent, and passes them
 * on through resetNodes; nodeData, bugAt and indexOfBug then look nodes up by that same index. An
 * empty group caption is what marks a node as an issue row, so a group node must always carry some
 * text.
 */
#include "buglistmodel.h"

#include "bugsroles.h"

#include <QDate>
#include <QLocale>

#include <algorithm>

namespace kv::bugs {

namespace {
QStringList captions()
{
    QStringList out;
    for (const auto &c : BugListTreeModel::columns())
        out << QLatin1String(c.caption);
    return out;
}

// Types and flags are stored as numbers and shown by name, a flag outside 1 to 7 as blank. Dates
// lose their time of day and follow the user's locale.
QString cellText(const BugRow &r, const QString &column)
{
    const QVariant v = r.value(column);
    if (column == QLatin1String("ISSUETYPE"))
        return issueTypeName(v.toInt());
    if (column == QLatin1String("USERFLAG"))
        return flagName(v.toInt());
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    return v.toString();
}
} // namespace

// A column's position in this list is its number in the model, for the captions as well as for
// nodeData. The list is static, so the constructor can take the captions from it before the base
// class exists.
const QList<BugListTreeModel::Column> &BugListTreeModel::columns()
{
    static const QList<Column> list = {
        {"ISSUETYPE", "Type", 80},        {"USERFLAG", "Flag", 50},         {"BUGNAME", "Issue #", 75},
        {"ESCDESC", "Priority", 75},      {"DESCR", "Description", 162},    {"LOGBY", "Logged By", 75},
        {"LOGDATE", "Logged On", 75},     {"OWNER", "Owner", 75},           {"STATUS", "Status", 75},
        {"CATNAME", "Category", 75},      {"PRODDESC", "Product", 75},      {"EFFORT", "Effort", 75},
        {"ESTCOMP", "Est.Comp", 75},      {"FIXEDBY", "Fixed By", 75},      {"FIXEDDATE", "Fixed Date", 75},
        {"LOGVERSION", "LOGVERSION", 75}, {"FIXEDVERSION", "FIXEDVERSION", 75}};
    return list;
}

BugListTreeModel::BugListTreeModel(QObject *parent) : NodeTreeModel(captions(), parent) {}

QList<BugRow> BugListTreeModel::setRows(const QList<BugRow> &rows, bool grouped)
{
    QList<int> parents;
    QList<Node> nodes;
    QList<BugRow> shown = rows;
    if (!grouped) {
        for (const BugRow &r : rows) {
            // In the flat form an issue hangs directly on the root, which is parent -1.
            nodes.append({QString(), r});
            parents.append(-1);
        }
    } else {
        const QString cat = QStringLiteral("CATNAME"), prod = QStringLiteral("PRODDESC");
        // The sort is stable, so issues of the same category and product keep their query order.
        // It must ignore case just as the comparisons in the loop below do, or a group could be
        // opened twice.
        std::stable_sort(shown.begin(), shown.end(), [&](const BugRow &a, const BugRow &b) {
            const int c = QString::compare(a.value(cat).toString(), b.value(cat).toString(), Qt::CaseInsensitive);
            if (c != 0)
                return c < 0;
            return QString::compare(a.value(prod).toString(), b.value(prod).toString(), Qt::CaseInsensitive) < 0;
        });
        int category = -1, product = -1;
        QString catName, prodDesc;
        for (const BugRow &r : shown) {
            const QString c = r.value(cat).toString();
            const QString p = r.value(prod).toString();
            // The test for -1 opens a group for the first row even when its category is empty and
            // so equals the initial catName. Rows A/X, A/Y, B/Y give the nodes A, X, row, Y, row,
            // B, Y, row with the parents -1, 0, 1, 0, 3, -1, 5, 6.
            if (category < 0 || c.compare(catName, Qt::CaseInsensitive) != 0) {
                category = int(nodes.size());
                nodes.append({c.isEmpty() ? QStringLiteral("(no category)") : c, {}});
                parents.append(-1);
                catName = c;
                // Forces a new product node, so that a product name occurring in two categories is
                // not left under the first.
                product = -1;
            }
            if (product < 0 || p.compare(prodDesc, Qt::CaseInsensitive) != 0) {
                product = int(nodes.size());
                nodes.append({p.isEmpty() ? QStringLiteral("(no product)") : p, {}});
                parents.append(category);
                prodDesc = p;
            }
            nodes.append({QString(), r});
            parents.append(product);
        }
    }
    m_grouped = grouped;
    // The nodes are replaced inside the callback, so that they change together with the parents
    // that index them.
    resetNodes(parents, [&] { m_nodes = std::move(nodes); });
    return shown;
}

qint64 BugListTreeModel::bugAt(const QModelIndex &index) const
{
    const int node = nodeOf(index);
    if (node < 0 || !m_nodes.at(node).group.isEmpty())
        return 0;
    return m_nodes.at(node).row.value(QStringLiteral("BUGS_ID")).toLongLong();
}

QModelIndex BugListTreeModel::indexOfBug(qint64 bugsId, int column) const
{
    // Group nodes are passed over because their empty row would read as key 0. The search is
    // linear and ends at the first match; without one the index is invalid.
    for (int n = 0; n < m_nodes.size(); ++n)
        if (m_nodes.at(n).group.isEmpty() && m_nodes.at(n).row.value(QStringLiteral("BUGS_ID")).toLongLong() == bugsId)
            return indexOfNode(n, column);
    return {};
}

QVariant BugListTreeModel::nodeData(int node, int column, int role) const
{
    const Node &n = m_nodes.at(node);
    const bool group = !n.group.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        // A group shows its caption in the first column and leaves the others blank.
        if (group)
            return column == 0 ? QVariant(n.group) : QVariant();
        return column >= 0 && column < columns().size() ? cellText(n.row, QLatin1String(columns().at(column).name)) : QVariant();
    case BugKeyRole:
        return group ? QVariant() : n.row.value(QStringLiteral("BUGS_ID"));
    case BugGroupRole:
        return group;
    default:
        return {};
    }
}

} // namespace kv::bugs
