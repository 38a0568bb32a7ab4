/*
 * Runs the shared picker dialog and passes its outcome on in three forms: a failure, an empty
 * optional when nothing was picked, or the picked row, which pickContactField then joins into one
 * string.
 */
#include "fieldpicker.h"

#include <config/core/kelvarodata.h>

namespace kv::config {

Result<std::optional<PickerRow>> runFieldPicker(TKelvaroData &data, TFieldSource mode)
{
    FieldPickerModel model(data.KelvaroDB());
    // Only this source needs a link, so other modes reach the list without loading one.
    if (mode == TFieldSource::fsContactManager) {
        auto link = data.LoadCurrentCMLink(true);
        if (!link)
            return link.failure();
        if (auto set = model.setLink(link.value()); !set)
            return set.failure();
    }
    if (auto filled = model.fill(mode); !filled)
        return filled.failure();
    const FieldPickerDialog &dialog = fieldPickerDialog();
    if (!dialog || !dialog(model, mode))
        return std::optional<PickerRow>();
    return std::optional<PickerRow>(PickerRow{model.Caption(), model.FieldName(), model.TableName()});
}

Result<std::optional<QString>> pickContactField(TKelvaroData &data)
{
    auto row = runFieldPicker(data, TFieldSource::fsContactManager);
    if (!row)
        return row.failure();
    if (!*row)
        return std::optional<QString>();
    const PickerRow &picked = **row;
    // Without this test, OK on no row would give "." instead of an empty mapping.
    if (picked.tableName.isEmpty() && picked.fieldName.isEmpty())
        return std::optional<QString>(QString());
    return std::optional<QString>(picked.tableName + QLatin1Char('.') + picked.fieldName);
}

} // namespace kv::config
