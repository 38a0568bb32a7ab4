#pragma once

// The look of the RMA grids: the title of the sorted column in bold, read
// from the models' Sorted role.

class QAbstractItemModel;
class QObject;

namespace kv::rma {

// A view-side proxy over `model` (owned by `parent`) that draws the sorted
// column's title bold.
QAbstractItemModel *sortedHeadersBold(QAbstractItemModel *model, QObject *parent);

} // namespace kv::rma
