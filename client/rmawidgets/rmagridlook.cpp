/*
 * Wraps a model so that the header of a sorted column is drawn bold, while all other data passes
 * through unchanged.
 */
#include "rmagridlook.h"

#include <rma/rmaroles.h>

#include <QFont>
#include <QIdentityProxyModel>

namespace kv::rma {

namespace {

class SortedHeaderBold : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::FontRole || orientation != Qt::Horizontal)
            return QIdentityProxyModel::headerData(section, orientation, role);
        QFont font;
        // The source model marks its sorted column through the Sorted role; a header without that
        // value converts to false and stays normal.
        font.setBold(QIdentityProxyModel::headerData(section, orientation, int(RmaGridRole::Sorted)).toBool());
        return font;
    }
};

} // namespace

QAbstractItemModel *sortedHeadersBold(QAbstractItemModel *model, QObject *parent)
{
    auto *proxy = new SortedHeaderBold(parent);
    // The proxy does not take ownership of the source model.
    proxy->setSourceModel(model);
    return proxy;
}

} // namespace kv::rma
