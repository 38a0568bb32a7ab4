#pragma once

// The roles of the status wizard's item models beyond Qt's own.
//
// The columns and roles of a filter grid's model (FilterRowsModel).
// Check columns answer Qt::CheckStateRole; choice columns answer EditRole
// with the chosen number (-1: none), DisplayRole with its text and
// ChoicesRole with every text offered; the value column answers Display and
// Edit with its text.

#include <Qt>

namespace kv::status::filterroles {

enum Column : int { Use, OpenParen, Field, Operation, Value, CloseParen, AndOr, ColumnCount };

enum Role : int {
    ChoicesRole = Qt::UserRole + 1, // QStringList; empty for other columns
    MaxLengthRole,                  // int: the longest value text kept
};

// The kind of editor a column wants.
enum class EditorKind { Check, Choice, Text };
inline EditorKind editorKind(int column)
{
    switch (column) {
    case Use:
    case OpenParen:
    case CloseParen:
        return EditorKind::Check;
    case Value:
        return EditorKind::Text;
    default:
        return EditorKind::Choice;
    }
}

} // namespace kv::status::filterroles

namespace kv::status {

// The overview page's lines (OverviewLinesModel).
enum class OverviewRole {
    // True on a section heading (shown bold).
    IsHeading = Qt::UserRole + 1,
};

// The theme's variables (TemplateFieldsModel).
enum class TemplateFieldRole {
    // The variable's name as stored, whatever the column.
    Name = Qt::UserRole + 1,
};

} // namespace kv::status
