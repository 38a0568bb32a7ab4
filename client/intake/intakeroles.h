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

// The question editor's category and product tree (CategoryProductTreeModel):
// the node's CATEGORY_ID (0 for "< General >") and PROD_ID (0 for a category).
enum CategoryProductRole {
    CategoryIdRole = Qt::UserRole + 20,
    ProductIdRole,
};

// The designer's question bank (QuestionBankTreeModel): the node's
// INTAKEQUESTION_ID, 0 for a category or product node. The palette
// (PaletteListModel): the entry's PaletteKind.
enum IntakeBankRole {
    BankQuestionIdRole = Qt::UserRole + 30,
    PaletteKindRole,
};

// The intake tab's grid (IntakeTabGridModel), Alert column: true when key
// questions of the filled-in form are unanswered.
constexpr int AlertRole = Qt::UserRole;

} // namespace kv::intake
