#pragma once

// The items of one pick list as a read-only table: value and description,
// with the default item marked where the list shows its default.

#include "picklistdata.h"
#include "picklistroles.h"

#include <itemmodels/rowtablemodel.h>

namespace kv::picklist {

class PickListItemsModel : public models::RowTableModel<PickListItem> {
    Q_OBJECT
public:
    // The look-up dialog says "Item Value"/"Item Description", the registry's
    // editor "Value"/"Description".
    PickListItemsModel(const QString &valueHeader, const QString &descriptionHeader, QObject *parent = nullptr);

    void setItems(const QList<PickListItem> &items, bool markDefault = false);

protected:
    QVariant cell(const PickListItem &item, int column, int role) const override;

private:
    bool m_markDefault = false;
};

} // namespace kv::picklist
