#pragma once

#include <Qt>

namespace kv::authoring {

// The roles of the template manager's list model beyond Qt's own.
enum class DocumentListRole {
    // The document's key.
    Id = Qt::UserRole + 1,
    // The document's name (the Description column's text).
    Name,
};

} // namespace kv::authoring

namespace kv::authoring {

// The roles of the designer's merge field tree (MergeTreeModel).
enum class MergeTreeRole {
    // True on a keyword group, false on a keyword.
    IsGroup = Qt::UserRole + 1,
    // What a double click inserts: "[Keyword]" on a keyword, nothing on a group.
    InsertText,
    // The bare keyword; the group's name on a group.
    Keyword,
    // The keyword's table and field; empty on a group.
    Table,
    Field,
    // The keyword's key; 0 on a group.
    KeywordId,
};

} // namespace kv::authoring
