#pragma once

// The product's name and version, named once for every program, window and
// report that shows them.

#include <QString>

namespace kv::product {

constexpr int kMajorVersion = 5;

inline QString name() { return QStringLiteral("Quenlix Kelvaro"); }
// "5.0.0": the version as windows show it.
inline QString version() { return QString::number(kMajorVersion) + QStringLiteral(".0.0"); }
// "5.0.0.0": the four-part form of program files, for a program that has no
// build number of its own.
inline QString fileVersion() { return version() + QStringLiteral(".0"); }

} // namespace kv::product
