/*
 * Shows the rows of a list page in a tree view and keeps the selection of the two in step. The
 * page's rows model passes through a proxy that turns stored colour numbers and marks into what
 * the view draws, so indexes are mapped between proxy and model on the way in and out. When the
 * page reports a change, its expanded rows and selection are put into the view; the user's
 * selections, double clicks and header clicks go back to the page as row or column numbers.
 */
#include "settingsviews.h"

#include <settingspages/listrowsmodel.h>
#include <settingspages/settingsform.h>
#include <settingspages/settingsroles.h>

#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTreeView>

namespace kv::config {

namespace {

// The rows' stored colours and marks as brushes and fonts.
class RowsLook : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // An invalid value leaves the view's normal colour or font in place, so a row without colours
    // of its own looks like any plain row.
    QVariant data(const QModelIndex &index, int role) const override
    {
        switch (role) {
        case Qt::BackgroundRole: {
            const QVariant c = QIdentityProxyModel::data(index, RowBackColorRole);
            return c.isValid() ? QVariant(storedColor(c.toInt())) : QVariant();
        }
        case Qt::ForegroundRole: {
            const QVariant c = QIdentityProxyModel::data(index, RowTextColorRole);
            return c.isValid() ? QVariant(storedColor(c.toInt())) : QVariant();
        }
        case Qt::FontRole: {
            if (!QIdentityProxyModel::data(index, RowMarkedRole).toBool())
                return {};
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

} // namespace

// The tree or column style and the selection mode are read once here, so the page must have
// declared them before its view is made. The header is hidden on trees, so sorting by a header
// click is for flat lists. The proxy belongs to the tree, the rows model to the page.
QTreeView *createRowsView(ListPage &page, QWidget *parent)
{
    auto *tree = new QTreeView(parent);
    tree->setObjectName(QStringLiteral("lvList"));
    ListRowsModel *rows = page.model();
    auto *look = new RowsLook(tree);
    look->setSourceModel(rows);
    tree->setModel(look);
    tree->setRootIsDecorated(page.isTree());
    tree->setHeaderHidden(page.isTree());
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(page.multiSelect() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->header()->setSectionsClickable(true);
    auto show = [&page, rows, look, tree] {
        // Without the block, showing the page's own selection would come back to the page as if
        // the user had made it.
        QSignalBlocker block(tree->selectionModel());
        // Rows are only expanded here, never collapsed, so a branch the user opened stays open.
        for (int i = 0; i < page.rows().size(); ++i)
            if (page.rows().at(i).expanded)
                tree->expand(look->mapFromSource(rows->indexOfRow(i)));
        const QModelIndex current = look->mapFromSource(rows->indexOfRow(page.selected()));
        if (page.multiSelect()) {
            QItemSelection chosen;
            for (int row : page.selectedRows()) {
                const QModelIndex at = look->mapFromSource(rows->indexOfRow(row));
                // Only the first column's cell is named; the Rows flag below widens the selection
                // to the whole row.
                chosen.select(at, at);
            }
            tree->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // NoUpdate moves the current row without touching the rows selected just before.
            if (current.isValid())
                tree->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        } else if (current.isValid()) {
            // Opens the parent so that a selected child row is not hidden in a closed branch; for
            // a top row the parent is invalid and nothing happens.
            tree->expand(current.parent());
            tree->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            tree->selectionModel()->clearSelection();
        }
    };
    QObject::connect(&page, &WizardPage::changed, tree, show);
    if (page.multiSelect()) {
        // Every change of the selection hands the page all selected rows.
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, &page, [&page, rows, look, tree] {
            QList<int> chosen;
            for (const QModelIndex &at : tree->selectionModel()->selectedRows())
                chosen << rows->pageRow(look->mapToSource(at));
            const QModelIndex current = tree->selectionModel()->currentIndex();
            // A Ctrl+click that deselects a row still leaves it current. It is then passed as -1,
            // so that the page does not get a current row outside the selection.
            const int currentRow = current.isValid() && tree->selectionModel()->isSelected(current)
                                       ? rows->pageRow(look->mapToSource(current.siblingAtColumn(0)))
                                       : -1;
            page.selectRows(chosen, currentRow);
        });
    } else {
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &page,
                         [&page, rows, look](const QModelIndex &current) { page.select(rows->pageRow(look->mapToSource(current))); });
    }
    QObject::connect(tree, &QAbstractItemView::doubleClicked, &page,
                     [&page, rows, look](const QModelIndex &index) { page.activate(rows->pageRow(look->mapToSource(index))); });
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, &page, [&page](int column) { page.sortBy(column); });
    show();
    return tree;
}

} // namespace kv::config
