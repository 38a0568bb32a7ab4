#pragma once

// The field picker as KvConfig's pages run it: over the data module's
// database and its current contact-manager link. The list itself and its
// dialog are shared with the client (cmlinks/pickfield, pickfieldwidgets).

#include <pickfield/fieldpickermodel.h>

#include <core/result.h>

#include <QString>

#include <optional>

namespace kv::config {

class TKelvaroData;

using cmlinks::FieldPickerDialog;
using cmlinks::FieldPickerModel;
using cmlinks::PickerRow;
using cmlinks::TFieldSource;
using cmlinks::fieldPickerDialog;
using cmlinks::setFieldPickerDialog;

// Fills a picker for `mode` over the data module's database (the
// contact-manager source from its link, logged in) and shows the installed
// dialog. The chosen row, with both parts empty when OK was pressed on no
// row; nullopt when cancelled or when no dialog is installed; the link's or
// the database's error otherwise.
Result<std::optional<PickerRow>> runFieldPicker(TKelvaroData &data, TFieldSource mode);
// A contact-manager field as the mappings store it: the table name, "." and
// the field name, or empty when the user chose neither; none when the
// picker was cancelled. The current link is loaded (and logged in) first.
Result<std::optional<QString>> pickContactField(TKelvaroData &data);

} // namespace kv::config
