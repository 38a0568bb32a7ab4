#pragma once

// Where desktop windows keep their position and size between openings: one
// key a window under the user's settings path, with the values "Left",
// "Top", "Width", "Height" and "State" (0 normal, 2 maximized).

#include "registry.h"

#include <core/result.h>

#include <QString>

#include <optional>

namespace kv::registry {

inline QString formStatePath() { return QStringLiteral("Software\\Orvanel\\ZOZI32\\Settings"); }

struct FormPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    friend bool operator==(const FormPlacement &, const FormPlacement &) = default;
};

// None when the section holds no complete placement, or a size that is not
// positive.
std::optional<FormPlacement> readFormPlacement(const Registry &registry, const QString &section);
Result<void> writeFormPlacement(Registry &registry, const QString &section, const FormPlacement &placement);

} // namespace kv::registry
