#pragma once

#include <Qt>

namespace kv::dbpatch {

// The roles of the patcher's lists beyond Qt's own (the mark is also the
// check state, which the user sees but cannot change).
enum class MarkedLineRole {
    // True once the step or statement is done.
    Done = Qt::UserRole + 1,
};

} // namespace kv::dbpatch
