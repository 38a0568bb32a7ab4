#pragma once

// The product's name and version, named once for every program, window and
// report that shows them.

#include <QString>

namespace kv::product {

constexpr int kMajorVersion = 5;

inline QString name() { return QStringLiteral("Quenlix Kelvaro"); }
// "5.0.0.0": the four-part form of program files and version files, for a
// program that has no build number of its own. The build checks that it starts
// with the project's version (CMakeLists.txt).
inline QString fileVersion() { return QStringLiteral("5.0.0.0"); }
// "5.0.0": the version as windows show it.
inline QString version() { return fileVersion().section(QLatin1Char('.'), 0, 2); }
// "5.0": the major and minor version of window titles.
inline QString shortVersion() { return fileVersion().section(QLatin1Char('.'), 0, 1); }

} // namespace kv::product
