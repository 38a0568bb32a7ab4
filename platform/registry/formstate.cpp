/*
 * Stores a window's placement as integers under one registry key per section and reads it back.
 * Both directions build the key with keyOf() and must agree on the value names and on 2 as the
 * maximized state.
 */
#include "formstate.h"

namespace kv::registry {

namespace {
QString keyOf(const QString &section)
{
    return formStatePath() + QLatin1Char('\\') + section;
}
} // namespace

std::optional<FormPlacement> readFormPlacement(const Registry &registry, const QString &section)
{
    const QString key = keyOf(section);
    const auto left = registry.readInteger(key, QStringLiteral("Left"));
    const auto top = registry.readInteger(key, QStringLiteral("Top"));
    const auto width = registry.readInteger(key, QStringLiteral("Width"));
    const auto height = registry.readInteger(key, QStringLiteral("Height"));
    // Left and top may be negative, as on a monitor left of the main one; only the size must be
    // positive.
    if (!left || !top || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    FormPlacement placement{*left, *top, *width, *height, false};
    // A missing or unreadable State does not void the placement: it counts as 0, and only 2 means
    // maximized.
    placement.maximized = registry.readInteger(key, QStringLiteral("State")).value_or(0) == 2;
    return placement;
}

Result<void> writeFormPlacement(Registry &registry, const QString &section, const FormPlacement &placement)
{
    const QString key = keyOf(section);
    const std::pair<const char *, int> values[] = {{"Left", placement.left},     {"Top", placement.top},
                                                   {"Width", placement.width},   {"Height", placement.height},
                                                   {"State", placement.maximized ? 2 : 0}};
    for (const auto &[name, value] : values) {
        // Stops at the first failure; values written before it stay, and the error names the
        // section.
        Result<void> written = registry.writeInteger(key, QString::fromLatin1(name), value);
        if (!written)
            return written.failure().withContext(QStringLiteral("Window position of %1: ").arg(section));
    }
    return {};
}

} // namespace kv::registry
