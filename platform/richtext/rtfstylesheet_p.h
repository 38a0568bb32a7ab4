#pragma once

#include "richtextstyles.h"
#include "rtfreaderstate_p.h"

namespace kv::richtext::detail {

// The named styles of a document's stylesheet, in stylesheet order. Only
// the properties a style sets become part of its format, so that applying
// it in an editor leaves the others alone.
StyleSheet styleSheetFrom(const ReaderTables &tables);

} // namespace kv::richtext::detail
