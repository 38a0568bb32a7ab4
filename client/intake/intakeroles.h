#pragma once

// The roles of the intake models beside Qt::DisplayRole.

#include <Qt>

namespace kv::intake {

// The designer's layout (IntakeFormDesignerModel).
enum IntakeLayoutRole {
    FontSizeRole = Qt::UserRole + 1, // int, points
    FontColorRole,                   // uint 0xRRGGBB, or invalid for none
    BoldRole,
    ItalicRole,
    UnderlineRole,
    RowKindRole, // "question", "header", "blank", "line"
};

// The intake tab's grid (IntakeTabGridModel), Alert column: true when key
// questions of the filled-in form are unanswered.
constexpr int AlertRole = Qt::UserRole;

} // namespace kv::intake
