#pragma once

#include <QString>

namespace kv::richtext::detail {

// The address of a HYPERLINK field instruction, or an empty string for any
// other field:
//   HYPERLINK "http://host/page" \\o "tip"   gives  http://host/page
//   HYPERLINK \\l "bookmark"                 gives  #bookmark
//   HYPERLINK "file.htm" \\l "part"          gives  file.htm#part
QString hyperlinkTarget(const QString &instruction);

} // namespace kv::richtext::detail
