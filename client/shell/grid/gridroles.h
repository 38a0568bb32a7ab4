#pragma once

#include <Qt>

namespace kv::grid {

// The roles of the grid models (the list grid and the view decorator's
// model). Cells are prepared at load time; these roles hand them out without
// formatting anything.
enum GridRole {
    // Index in the grid's image list of the cell's picture (-1: none), on image cells.
    ImageIndexRole = Qt::UserRole + 1,
    // The row's key (0 on group rows).
    KeyRole,
    // True on group rows.
    IsGroupRole,
    // 1 for the outermost group level, 0 on data rows.
    GroupLevelRole,
    // The sort text of the cell (compared with ASCII letters folded).
    SortKeyRole,
    // Row colours (colour numbers as stored: 0x00BBGGRR, system colours
    // 0xFF0000nn), present only when the grid is colourised.
    NormalTextColorRole,
    NormalBackColorRole,
    SelectedTextColorRole,
    SelectedBackColorRole,
    // Header: image index of an image-only header (absent for text headers).
    HeaderImageRole,
    // Header: True when the column may not be resized.
    HeaderFixedRole,
    // View decorator: the name of the renderer of the column.
    RendererNameRole,
};

} // namespace kv::grid
