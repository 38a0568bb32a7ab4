#pragma once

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
