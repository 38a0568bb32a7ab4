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
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->header()->setSectionsClickable(true);
    auto show = [&page, rows, look, tree] {
        QSignalBlocker block(tree->selectionModel());
        for (int i = 0; i < page.rows().size(); ++i)
            if (page.rows().at(i).expanded)
                tree->expand(look->mapFromSource(rows->indexOfRow(i)));
        const QModelIndex current = look->mapFromSource(rows->indexOfRow(page.selected()));
        if (current.isValid()) {
            tree->expand(current.parent());
            tree->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            tree->selectionModel()->clearSelection();
        }
    };
    QObject::connect(&page, &WizardPage::changed, tree, show);
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &page,
                     [&page, rows, look](const QModelIndex &current) { page.select(rows->pageRow(look->mapToSource(current))); });
    QObject::connect(tree, &QAbstractItemView::doubleClicked, &page,
                     [&page, rows, look](const QModelIndex &index) { page.activate(rows->pageRow(look->mapToSource(index))); });
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, &page, [&page](int column) { page.sortBy(column); });
    show();
    return tree;
}

} // namespace kv::config
