#pragma once

#include <QString>

namespace kv {

// The version of the product, the one every program shows (title bars, about
// boxes, status bars, version files). The build checks that it starts with the
// project's version (CMakeLists.txt).
inline QString productVersion() { return QStringLiteral("5.0.0.0"); }
// The major and minor version as the window titles show it ("5.0").
inline QString productVersionShort() { return QStringLiteral("5.0"); }

} // namespace kv
