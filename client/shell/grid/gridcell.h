#pragma once

// One prepared cell of a grid row: tGridItem and tGridImageItem in one value
// type (isImage marks image cells).

#include <QString>

namespace kv::grid {

struct TGridCell {
    QString value;
    QString sortValue;
    int imageIndex = -1;
    bool isImage = false;
};

} // namespace kv::grid
