#pragma once

// The field picker's rows as an item model: "Field Prompt", "Field Name",
// "Table Name", in the picker model's order.

#include "fieldpickermodel.h"
#include "fieldpickerroles.h"

#include <itemmodels/rowtablemodel.h>

namespace kv::cmlinks {

class FieldPickerListModel : public models::RowTableModel<PickerRow> {
    Q_OBJECT
public:
    explicit FieldPickerListModel(QObject *parent = nullptr);
    void reload(const FieldPickerModel &picker) { setRows(picker.rows()); }
    // The first row whose field name is `fieldName` (without regard to case); -1 for none.
    int rowOfField(const QString &fieldName) const;

protected:
    QVariant cell(const PickerRow &row, int column, int role) const override;
};

} // namespace kv::cmlinks
